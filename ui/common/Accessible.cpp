/*
 * Gives screen readers names, descriptions and label relations for wx controls by setting them on
 * the ATK objects of the GTK widgets behind each control. Parts expands a control into every
 * widget a reader may land on, and each setter applies to all of them. Message boxes get their
 * accessible name from their title through a show emission hook that is installed once.
 */
#include "ui/common/Accessible.h"

#include <gtk/gtk.h>
#include <wx/combobox.h>
#include <wx/pickerbase.h>
#include <wx/stattext.h>

#include <vector>

namespace {

AtkObject* AccessibleOf(GtkWidget* widget)
{
    return widget != nullptr ? gtk_widget_get_accessible(widget) : nullptr;
}

// The widgets a screen reader meets for the control: the widget that takes
// the focus and the input (a multi-line text's view rather than its scrolled
// window); an editable combo and its text entry, which AT-SPI shows as a
// field of its own; a picker's button and its text field.
std::vector<GtkWidget*> Parts(wxWindow* control)
{
    if (auto* picker = dynamic_cast<wxPickerBase*>(control)) {
        // A picker's parts are the parts of its picker control, followed by those of its text
        // field when it has one.
        std::vector<GtkWidget*> parts = Parts(picker->GetPickerCtrl());
        if (picker->HasTextCtrl()) {
            for (GtkWidget* part : Parts(picker->GetTextCtrl()))
                parts.push_back(part);
        }
        return parts;
    }
    GtkWidget* widget = static_cast<GtkWidget*>(control->GetHandle());
    // Only an editable combo yields two widgets: the combo itself and its entry child.
    if (dynamic_cast<wxComboBox*>(control) != nullptr && GTK_IS_COMBO_BOX(widget) &&
        gtk_combo_box_get_has_entry(GTK_COMBO_BOX(widget)))
        return {widget, gtk_bin_get_child(GTK_BIN(widget))};
    // Otherwise the part is the widget that receives input, or the control's own handle when there
    // is none.
    GtkWidget* input = control->GetConnectWidget();
    return {input != nullptr ? input : widget};
}

// Links the control's parts and the text both ways (label-for and
// labelled-by, description-for and described-by).
void Link(wxWindow* control, AtkRelationType toText, wxStaticText* text, AtkRelationType toControl, bool add)
{
    AtkObject* textObject = AccessibleOf(static_cast<GtkWidget*>(text->GetHandle()));
    for (GtkWidget* part : Parts(control)) {
        AtkObject* partObject = AccessibleOf(part);
        // A part or text without an accessible object is skipped, so no relation is set in one
        // direction only.
        if (partObject == nullptr || textObject == nullptr)
            continue;
        if (add) {
            atk_object_add_relationship(partObject, toText, textObject);
            atk_object_add_relationship(textObject, toControl, partObject);
        } else {
            atk_object_remove_relationship(partObject, toText, textObject);
            atk_object_remove_relationship(textObject, toControl, partObject);
        }
    }
}

void SetDescription(wxWindow* control, const wxString& description)
{
    for (GtkWidget* part : Parts(control)) {
        if (AtkObject* object = AccessibleOf(part))
            atk_object_set_description(object, description.utf8_str());
    }
}

gboolean NameMessageBoxOnShow(GSignalInvocationHint*, guint, const GValue* values, gpointer)
{
    // values[0] is the widget being shown.
    GObject* instance = static_cast<GObject*>(g_value_get_object(&values[0]));
    if (GTK_IS_MESSAGE_DIALOG(instance)) {
        const gchar* title = gtk_window_get_title(GTK_WINDOW(instance));
        // An empty or missing title leaves the dialog's name as it was.
        if (title != nullptr && *title != '\0')
            atk_object_set_name(gtk_widget_get_accessible(GTK_WIDGET(instance)), title);
    }
    return TRUE;  // stay installed
}

}  // namespace

void Accessible::Name(wxWindow* control, const wxString& name)
{
    for (GtkWidget* part : Parts(control)) {
        if (AtkObject* object = AccessibleOf(part))
            atk_object_set_name(object, name.utf8_str());
    }
}

void Accessible::Label(wxStaticText* label, wxWindow* control)
{
    // Mnemonics, surrounding spaces and one trailing colon are removed, so "&Email:" names the
    // control "Email".
    wxString name = wxStaticText::RemoveMnemonics(label->GetLabel()).Strip(wxString::both);
    if (name.EndsWith(wxS(":")))
        name.RemoveLast();
    Name(control, name);
    Link(control, ATK_RELATION_LABELLED_BY, label, ATK_RELATION_LABEL_FOR, true);
}

void Accessible::Describe(wxWindow* control, wxStaticText* text)
{
    SetDescription(control, text->GetLabel());
    Link(control, ATK_RELATION_DESCRIBED_BY, text, ATK_RELATION_DESCRIPTION_FOR, true);
}

void Accessible::ClearDescription(wxWindow* control, wxStaticText* text)
{
    // Setting an empty description and removing the relations undoes Describe for the same text.
    SetDescription(control, wxString());
    Link(control, ATK_RELATION_DESCRIBED_BY, text, ATK_RELATION_DESCRIPTION_FOR, false);
}

void Accessible::NameMessageBoxesByCaption()
{
    // Because the hook is held in a static, it is installed only once however often this is
    // called, and it is never removed.
    static const gulong hook =
        g_signal_add_emission_hook(g_signal_lookup("show", GTK_TYPE_WIDGET), 0, NameMessageBoxOnShow, nullptr, nullptr);
    (void)hook;
}
