#pragma once

#include "cli/ExitCode.h"
#include "ui/open/OpenUser.h"
#include "vault/VaultData.h"
#include "vault/VaultParser.h"

class Properties;
class ServiceLink;
class StdinLines;

// Answers the open flows from standard input, sends their requests through a
// ServiceLink, and turns what they showed into an exit code and one line for
// stderr. It stores nothing: credentials are never remembered.
class CliUser : public OpenUser {
public:
    CliUser(StdinLines& input, const Properties& properties, ServiceLink& service);

    void ShowMessage(const wxString& caption, const wxString& text, MessageIcon icon) override;
    SecondFactorAnswer AskSecondFactor(const SecondFactorRequest& request) override;
    void HandOverDocument(std::string document) override;
    void ShowProgress() override {}
    void CloseProgress() override {}
    void ShowFieldError(OpenField field, const wxString& text) override;
    void RememberCredentials() override {}
    void PostServerRequest(const wxString& command, const std::map<wxString, wxString>& fields) override;

    ExitCode Outcome() const;
    // Empty on success.
    wxString ErrorLine() const;

    const VaultData& Vault() const { return m_vault; }

private:
    enum class Factor { NotAsked, Missing, Given, Refused };

    bool ReadFactorLine(const SecondFactorRequest& request, wxString& text);
    static void FillGrid(const wxString& line, SecondFactorAnswer& answer);

    StdinLines& m_input;
    const Properties& m_properties;
    ServiceLink& m_service;
    wxString m_caption;
    wxString m_text;
    wxString m_fieldError;
    Factor m_factor = Factor::NotAsked;
    SecondFactorKind m_factorKind = SecondFactorKind::Ozmira;
    bool m_factorOffline = false;
    bool m_verificationSent = false;
    bool m_serviceAsked = false;
    bool m_documentReceived = false;
    ParseResult m_parse;
    VaultData m_vault;
};
