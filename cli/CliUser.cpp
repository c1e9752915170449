#include "cli/CliUser.h"

#include "cli/StdinLines.h"
#include "crypto/Codecs.h"
#include "crypto/SecureWipe.h"
#include "ui/open/LocalDataOpener.h"
#include "ui/open/OtpChecks.h"
#include "vault/VaultParser.h"

#include <wx/translation.h>

#include <utility>

namespace {

// A message box's text on one line: its line breaks become spaces.
wxString OneLine(const wxString& caption, const wxString& text)
{
    wxString joined = text;
    joined.Replace(wxS("\n\n"), wxS(" "));
    joined.Replace(wxS("\n"), wxS(" "));
    return caption + wxS(": ") + joined;
}

wxString MissingFactorLine(SecondFactorKind kind)
{
    if (kind == SecondFactorKind::YubiKey)
        return wxS("This data file is protected with a YubiKey: give a one-time password of that YubiKey "
                   "on the second line of standard input.");
    return wxS("This data file is protected with Ozmira: give the Ozmira Offline Password "
               "on the second line of standard input.");
}

}  // namespace

CliUser::CliUser(StdinLines& input, const Properties& properties) : m_input(input), m_properties(properties)
{
}

void CliUser::ShowMessage(const wxString& caption, const wxString& text, MessageIcon)
{
    m_caption = caption;
    m_text = text;
}

SecondFactorAnswer CliUser::AskSecondFactor(const SecondFactorRequest& request)
{
    SecondFactorAnswer answer;
    m_factorKind = request.kind;
    // Online factors are checked by the service, which this tool does not
    // reach: nothing typed here could open the file.
    if (!request.offline) {
        m_needsService = true;
        return answer;
    }
    const char* prompt = request.kind == SecondFactorKind::YubiKey ? "YubiKey one-time password: "
                                                                   : "Ozmira Offline Password: ";
    std::string line;
    if (!m_input.ReadSecretLine(prompt, line) || line.empty()) {
        SecureWipe(line);
        m_factor = Factor::Missing;
        return answer;
    }
    answer.accepted = true;
    answer.text = FromUtf8(line.data(), line.size());
    SecureWipe(line);

    const bool rightShape = request.kind == SecondFactorKind::YubiKey
                                ? OtpChecks::IsOtpValid(answer.text)
                                : answer.text.length() == OtpChecks::OzmiraOfflinePasswordLength;
    m_factor = rightShape ? Factor::Given : Factor::WrongShape;
    return answer;
}

void CliUser::HandOverDocument(std::string document)
{
    m_documentReceived = true;
    m_parsed = ParseXml(document.c_str(), m_vault, m_properties);
    SecureWipe(document);
}

void CliUser::RequestOtpVerification(const wxString&, const std::map<wxString, wxString>&)
{
    m_needsService = true;
}

ExitCode CliUser::Outcome() const
{
    if (m_needsService)
        return ExitNeedsService;
    if (m_documentReceived)
        return m_parsed ? ExitSuccess : ExitDocumentRejected;
    if (m_factor == Factor::Missing || m_factor == Factor::WrongShape)
        return ExitFactorInvalid;
    // The flow drops what a wrong offline factor decrypts to, without a box.
    if (m_factor == Factor::Given && m_caption.empty())
        return ExitDocumentRejected;
    if (m_caption == wxGetTranslation(LocalDataOpener::OpenFailedCaption))
        return ExitFileUnreadable;
    if (m_caption == wxGetTranslation(LocalDataOpener::InvalidOzmiraCaption))
        return ExitFactorInvalid;
    return ExitDecryptionFailed;
}

wxString CliUser::ErrorLine() const
{
    switch (Outcome()) {
    case ExitSuccess:
        return wxString();
    case ExitNeedsService:
        return wxS("This data file is protected with a one-time password that the Tessarin service must "
                   "verify; it cannot be opened offline.");
    case ExitDocumentRejected:
        if (!m_documentReceived)
            return wxS("The second factor given does not unlock this data file.");
        return wxS("The decrypted data holds no vault that could be read.");
    default:
        break;
    }
    if (m_factor == Factor::Missing)
        return MissingFactorLine(m_factorKind);
    if (m_caption.empty())
        return OneLine(wxGetTranslation(LocalDataOpener::DecryptionFailedCaption),
                       wxS("The data file could not be opened."));
    return OneLine(m_caption, m_text);
}
