#pragma once

#include <gtk/gtk-a11y.h>
#include <gtk/gtk.h>

class ListAccessible;

// A list as a screen reader sees it (ATK): a table of rows and columns with
// headings and a selection, whose cells are made when a reader asks for them.
// It stands for the widget that holds the rows and takes the keyboard focus.
struct ListTableAccessible {
    GtkWidgetAccessible parent;
    ListAccessible* owner;
};

struct ListTableAccessibleClass {
    GtkWidgetAccessibleClass parent_class;
};

GType list_table_accessible_get_type();

// Makes the table the accessible of widget (GTK then keeps it and lets go of
// it with the widget), answering from owner.
AtkObject* ListTableAccessibleInstall(GtkWidget* widget, ListAccessible* owner);
// The owner is gone: the table answers as an empty one.
void ListTableAccessibleForget(AtkObject* table);
