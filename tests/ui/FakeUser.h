/*
 * A test double for OpenUser. Each call the opening flow makes is recorded in a public vector,
 * counter or flag that tests read afterwards. Second-factor questions are answered from the
 * answers queue, front first. Tests reset it between cases by assigning a fresh FakeUser.
 */
#pragma once

#include "ui/open/OpenUser.h"

#include <deque>
#include <string>
#include <vector>

// Answers second-factor questions from a script and records everything the
// flow shows or hands over.
class FakeUser : public OpenUser {
public:
    struct Message {
        wxString caption;
        wxString text;
        MessageIcon icon;
    };
    struct ServerRequest {
        wxString command;
        std::map<wxString, wxString> fields;
    };
    struct FieldError {
        OpenField field;
        wxString text;
    };

    void ShowMessage(const wxString& caption, const wxString& text, MessageIcon icon) override
    {
        messages.push_back({caption, text, icon});
    }
    SecondFactorAnswer AskSecondFactor(const SecondFactorRequest& request) override
    {
        requests.push_back(request);
        // Once the scripted answers run out, a default-constructed SecondFactorAnswer is returned.
        // The question is still recorded in requests.
        if (answers.empty())
            return SecondFactorAnswer();
        SecondFactorAnswer answer = answers.front();
        answers.pop_front();
        return answer;
    }
    void HandOverDocument(std::string document) override { documents.push_back(std::move(document)); }
    void ShowProgress() override { progressShown = true; }
    // progressShown holds only the latest state, so a test can see whether progress was left open
    // when the flow returned.
    void CloseProgress() override { progressShown = false; }
    void ShowFieldError(OpenField field, const wxString& text) override { fieldErrors.push_back({field, text}); }
    void RememberCredentials() override { ++credentialsRemembered; }
    void PostServerRequest(const wxString& command, const std::map<wxString, wxString>& fields) override
    {
        serverRequests.push_back({command, fields});
    }

    std::deque<SecondFactorAnswer> answers;
    std::vector<SecondFactorRequest> requests;
    std::vector<Message> messages;
    std::vector<std::string> documents;
    std::vector<ServerRequest> serverRequests;
    std::vector<FieldError> fieldErrors;
    int credentialsRemembered = 0;
    bool progressShown = false;
};
