/*
 * Builds a bold, error-coloured line that is hidden when created; Reveal shows it and lays out its
 * parent again.
 */
#include "ui/open/RefusedAnswerText.h"

#include "ui/common/ThemeColours.h"

const wxString RefusedAnswerText::Text = wxS("Your previous answer was not accepted. Please try again.");

RefusedAnswerText::RefusedAnswerText(wxWindow* parent) : wxStaticText(parent, wxID_ANY, wxGetTranslation(Text))
{
    SetForegroundColour(ThemeColours::ErrorText());
    SetFont(GetFont().Bold());
    Hide();
}

void RefusedAnswerText::Reveal()
{
    Show();
    GetParent()->Layout();
}
