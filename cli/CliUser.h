#pragma once

#include "cli/ExitCode.h"
#include "ui/open/OpenUser.h"
#include "vault/VaultData.h"

class Properties;
class StdinLines;

// Answers the open flow from standard input and turns what the flow showed
// into an exit code and one line for stderr.
class CliUser : public OpenUser {
public:
    CliUser(StdinLines& input, const Properties& properties);

    void ShowMessage(const wxString& caption, const wxString& text, MessageIcon icon) override;
    SecondFactorAnswer AskSecondFactor(const SecondFactorRequest& request) override;
    void HandOverDocument(std::string document) override;
    void ShowProgress() override {}
    void CloseProgress() override {}
    void RequestOtpVerification(const wxString& command, const std::map<wxString, wxString>& fields) override;

    ExitCode Outcome() const;
    // Empty on success.
    wxString ErrorLine() const;

    const VaultData& Vault() const { return m_vault; }

private:
    enum class Factor { NotAsked, Missing, WrongShape, Given };

    StdinLines& m_input;
    const Properties& m_properties;
    wxString m_caption;
    wxString m_text;
    Factor m_factor = Factor::NotAsked;
    SecondFactorKind m_factorKind = SecondFactorKind::Ozmira;
    bool m_needsService = false;
    bool m_documentReceived = false;
    bool m_parsed = false;
    VaultData m_vault;
};
