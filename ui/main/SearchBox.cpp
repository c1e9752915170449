/*
 * Builds the toolbar's search control and ties its events to the search callback and the history.
 * The constructor creates the control, binds the handlers, and then loads the history into the
 * menu the control already shows. The destructor unbinds, since the handlers point at this object.
 */
#include "ui/main/SearchBox.h"

#include "ui/common/Accessible.h"

#include <wx/srchctrl.h>
#include <wx/toolbar.h>

#include <utility>

namespace {

// In device-independent pixels, scaled to the toolbar's screen by FromDIP.
constexpr int Width = 500;

}  // namespace

SearchBox::SearchBox(wxToolBar* toolbar, std::function<void()> search, std::function<bool()> passwordsShown)
    : m_search(std::move(search)), m_passwordsShown(std::move(passwordsShown)),
      m_ctrl(new wxSearchCtrl(toolbar, wxID_ANY, wxString(), wxDefaultPosition, wxSize(toolbar->FromDIP(Width), -1),
          wxTE_PROCESS_ENTER | wxBORDER_SUNKEN))
{
    m_ctrl->SetName(wxS("searchCtrl"));
    Accessible::Name(m_ctrl, _("Search"));
    m_ctrl->ShowSearchButton(true);
    m_ctrl->ShowCancelButton(true);
    // The control shows the history's own menu, so the items Load adds below appear in it.
    m_ctrl->SetMenu(m_history.Menu());
    Connect(true);
    toolbar->AddControl(m_ctrl);
    // Realize after AddControl, so the toolbar lays out the new control.
    toolbar->Realize();
    m_history.Load();
}

// The box outlives this object, as a child of the window.
SearchBox::~SearchBox()
{
    Connect(false);
}

void SearchBox::Clear()
{
    // ChangeValue sends no wxEVT_TEXT, so no search runs.
    m_ctrl->ChangeValue(wxString());
}

void SearchBox::Connect(bool connect)
{
    if (connect) {
        m_ctrl->Bind(wxEVT_TEXT, &SearchBox::OnTextChanged, this);
        m_ctrl->Bind(wxEVT_SEARCH, &SearchBox::OnEnter, this);
        m_ctrl->Bind(wxEVT_SEARCH_CANCEL, &SearchBox::OnCancel, this);
        m_ctrl->Bind(wxEVT_MENU, &SearchBox::OnHistoryChosen, this);
    } else {
        m_ctrl->Unbind(wxEVT_TEXT, &SearchBox::OnTextChanged, this);
        m_ctrl->Unbind(wxEVT_SEARCH, &SearchBox::OnEnter, this);
        m_ctrl->Unbind(wxEVT_SEARCH_CANCEL, &SearchBox::OnCancel, this);
        m_ctrl->Unbind(wxEVT_MENU, &SearchBox::OnHistoryChosen, this);
    }
}

void SearchBox::OnTextChanged(wxCommandEvent& event)
{
    // Skip lets the control's default handling go on as well.
    event.Skip();
    m_search();
}

void SearchBox::OnEnter(wxCommandEvent& event)
{
    event.Skip();
    const wxString text = m_ctrl->GetValue();
    if (text.empty())
        return;
    // The text is not recorded while passwords are shown.
    if (!m_passwordsShown())
        m_history.Record(text);
    m_search();
}

void SearchBox::OnCancel(wxCommandEvent& event)
{
    event.Skip();
    const wxString text = m_ctrl->GetValue();
    if (text.empty())
        return;
    m_history.Forget(text);
    // SetValue sends wxEVT_TEXT, so OnTextChanged searches again with the empty box.
    m_ctrl->SetValue(wxString());
}

void SearchBox::OnHistoryChosen(wxCommandEvent& event)
{
    const wxString* text = m_history.TextOfItem(event.GetId());
    // An id that is no history item is passed on to other handlers.
    if (!text) {
        event.Skip();
        return;
    }
    // The chosen text is not recorded again, so its place in the history stays.
    m_ctrl->SetValue(*text);
    m_search();
}
