#include "ui/main/NotesPane.h"

#include "ui/app/App.h"
#include "ui/main/SiteFacts.h"
#include "vault/VaultData.h"

#include <wx/panel.h>
#include <wx/textctrl.h>

#include <string_view>

namespace {

const wxColour Shown(0xf0, 0xf0, 0xf0);
const wxColour Hidden(0xfc, 0xe5, 0xe5);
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
    if (hidden) {
        TheApp().properties.SetString(HiddenNotesKey, ToWxString(notes));
        m_text->Clear();
        m_text->SetBackgroundColour(Hidden);
        m_repromptBar->Show();
    } else {
        // The colour first: wxGTK gives inserted text the background set at
        // that time.
        m_text->SetBackgroundColour(Shown);
        m_text->SetValue(ToWxString(notes));
        m_repromptBar->Hide();
    }
    m_text->Refresh();
    m_panel->Layout();
}

void NotesPane::Clear()
{
    m_text->Clear();
}

void NotesPane::Forget()
{
    m_text->Clear();
    m_repromptBar->Hide();
    TheApp().properties.Wipe(HiddenNotesKey);
    m_panel->Layout();
}

void NotesPane::RevealHidden()
{
    m_text->SetBackgroundColour(Shown);
    m_text->SetValue(TheApp().properties.GetString(HiddenNotesKey, NO_DEFAULT));
    m_text->Refresh();
    m_repromptBar->Hide();
    m_panel->Layout();
    m_panel->Refresh();
}
