/*
 * Adds keyboard behaviour through wxWidgets events and, for the combo arrow, by reaching into the
 * GTK widget tree.
 */
#include "ui/common/KeyboardNavigation.h"

#include <gtk/gtk.h>
#include <wx/combobox.h>
#include <wx/event.h>

#include <utility>

namespace {

// The arrow is an internal child of the combo box, which only forall sees.
void TakeButtonOutOfTabOrder(GtkWidget* child, gpointer)
{
    if (GTK_IS_TOGGLE_BUTTON(child))
        gtk_widget_set_can_focus(child, FALSE);
}

}  // namespace

void KeyboardNavigation::OnEscape(wxWindow* window, std::function<void()> action)
{
    // A char hook reaches the window before the focused control; Escape without modifiers is
    // consumed, so nothing else sees it, and any other key is skipped on to its usual handling.
    window->Bind(wxEVT_CHAR_HOOK, [action = std::move(action)](wxKeyEvent& event) {
        if (event.GetKeyCode() == WXK_ESCAPE && event.GetModifiers() == wxMOD_NONE) {
            action();
            return;
        }
        event.Skip();
    });
}

void KeyboardNavigation::SkipComboArrow(wxComboBox* combo)
{
    GtkWidget* widget = combo->GetHandle();
    if (GTK_IS_CONTAINER(widget))
        gtk_container_forall(GTK_CONTAINER(widget), TakeButtonOutOfTabOrder, nullptr);
}
