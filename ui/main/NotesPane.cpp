#include "ui/main/NotesPane.h"

#include "ui/app/App.h"
#include "ui/common/ThemeColours.h"
#include "ui/main/SiteFacts.h"
#include "ui/open/SecretText.h"
#include "vault/VaultData.h"

#include <wx/panel.h>
#include <wx/textctrl.h>

#include <string_view>

namespace {

// A light theme's pink for notes held back until the reveal.
const wxColour LightThemeHidden(0xfc, 0xe5, 0xe5);
// Where the notes held back wait for the reveal.
const wxString HiddenNotesKey = wxS("passwordprotectednotes");

}  // namespace

NotesPane::NotesPane(wxPanel* panel, wxTextCtrl* text, wxPanel* repromptBar)
    : m_panel(panel), m_text(text), m_repromptBar(repromptBar)
{
}

void NotesPane::Show(const Account& site, bool passwordsShown)
{
    const std::string_view notes = site.attributes.Get("extra");
    const bool hidden = SiteFacts::Protected(site) && !passwordsShown && !notes.empty();
    if (!hidden) {
        ShowOpen(ToWxString(notes));
        return;
    }
    TheApp().properties.SetString(HiddenNotesKey, ToWxString(notes));
    ShowHeldBack();
}

void NotesPane::Clear()
{
    ShowOpen(wxString());
}

bool NotesPane::HoldsHidden() const
{
    return TheApp().properties.HasString(HiddenNotesKey);
}

void NotesPane::RevealHidden()
{
    ShowOpen(TheApp().properties.GetString(HiddenNotesKey, NO_DEFAULT));
    m_panel->Refresh();
}

void NotesPane::ApplyThemeColours()
{
    if (HoldsHidden()) {
        ShowHeldBack();
        return;
    }
    // Text already in the field keeps the background it was inserted with,
    // so the notes are put in again.
    wxString notes = m_text->GetValue();
    m_text->Clear();
    ShowOpen(notes);
    WipeText(notes);
}

void NotesPane::ShowHeldBack()
{
    m_text->Clear();
    m_text->SetBackgroundColour(ThemeColours::Marked(LightThemeHidden));
    m_text->Refresh();
    m_repromptBar->Show();
    m_panel->Layout();
}

// Notes held back are wiped whenever others, or none, take their place.
void NotesPane::ShowOpen(const wxString& notes)
{
    TheApp().properties.Wipe(HiddenNotesKey);
    // The colour first: wxGTK gives inserted text the background set at
    // that time.
    m_text->SetBackgroundColour(ThemeColours::ReadOnlyBackground());
    m_text->SetValue(notes);
    m_text->Refresh();
    m_repromptBar->Hide();
    m_panel->Layout();
}
