#include "ui/open/RefusedAnswerText.h"

const wxString RefusedAnswerText::Text = wxS("Your previous answer was not accepted. Please try again.");

RefusedAnswerText::RefusedAnswerText(wxWindow* parent) : wxStaticText(parent, wxID_ANY, wxGetTranslation(Text))
{
    SetForegroundColour(wxColour(0xcc, 0x00, 0x00));
    SetFont(GetFont().Bold());
    Hide();
}

void RefusedAnswerText::Reveal()
{
    Show();
    GetParent()->Layout();
}
