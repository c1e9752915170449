#pragma once

#include <wx/string.h>

class wxStaticText;
class wxWindow;

// What a screen reader says about our controls. wxWidgets has no
// accessibility of its own on GTK; GTK exposes its widgets over AT-SPI, and
// this sets their names, labels and descriptions through ATK.
class Accessible {
public:
    // The name a screen reader reads for the control (a field, button,
    // picture...). A combo's text entry gets the same name, and so does the
    // button of a picker.
    static void Name(wxWindow* control, const wxString& name);

    // The label names the control: the two are linked (label-for,
    // labelled-by) and the control takes the label's text as its name, without
    // mnemonic marks and a closing colon. Call again after the label changes.
    static void Label(wxStaticText* label, wxWindow* control);

    // The text describes the control, as a field's error does: it is read
    // with the field. An empty or hidden text is no description.
    static void Describe(wxWindow* control, wxStaticText* text);
    static void ClearDescription(wxWindow* control, wxStaticText* text);

    // From now on every message box is named by its caption, not by its kind
    // ("Error", "Information"), which GTK gives it.
    static void NameMessageBoxesByCaption();
};
