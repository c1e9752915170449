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
    // keepEncryptedCopy: whether the command still needs the encrypted copy
    // of the vault ("encrypteddata") once the vault is here; when it does
    // not, that copy (as large as the data file) is let go before the parse.
    CliUser(StdinLines& input, Properties& properties, ServiceLink& service, bool keepEncryptedCopy);

    void ShowMessage(const wxString& caption, const wxString& text, MessageIcon icon) override;
    SecondFactorAnswer AskSecondFactor(const SecondFactorRequest& request) override;
    void HandOverDocument(std::string document) override;
    void ShowProgress() override {}
    void CloseProgress() override {}
    void ShowFieldError(OpenField field, const wxString& text) override;
    void RememberCredentials() override {}
    void PostServerRequest(const wxString& command, const std::map<wxString, wxString>& fields) override;
    bool KeepsEncryptedCopy() const override { return m_keepEncryptedCopy; }

    ExitCode Outcome() const;
    // Empty on success.
    wxString ErrorLine() const;

    const VaultData& Vault() const { return m_vault; }

private:
    enum class Factor { NotAsked, Missing, Given, Refused };

    bool ReadFactorLine(const SecondFactorRequest& request, wxString& text);
    static void FillGrid(const wxString& line, SecondFactorAnswer& answer);

    StdinLines& m_input;
    Properties& m_properties;
    bool m_keepEncryptedCopy;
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
