#pragma once

#include "ui/open/OpenUser.h"

#include <map>
#include <string>
#include <utility>

// An opener that keeps the document the open flow hands over and answers
// nothing else: for timing an open without a window.
class DocumentTaker : public OpenUser {
public:
    void ShowMessage(const wxString&, const wxString&, MessageIcon) override {}
    SecondFactorAnswer AskSecondFactor(const SecondFactorRequest&) override { return SecondFactorAnswer(); }
    void HandOverDocument(std::string text) override { document = std::move(text); }
    void ShowProgress() override {}
    void CloseProgress() override {}
    void ShowFieldError(OpenField, const wxString&) override {}
    void RememberCredentials() override {}
    void PostServerRequest(const wxString&, const std::map<wxString, wxString>&) override {}

    std::string document;
};
