/*
 * Stands in for the user of the open flows when they run without windows. Message boxes and field
 * errors are recorded rather than shown, second factors are read from standard input lines,
 * service requests are passed to ServiceLink, and a handed-over document is parsed into a vault.
 * After the flow has run, Outcome maps the recorded state to an exit code by checking cases in a
 * fixed order of priority. ErrorLine builds the matching stderr line by calling Outcome, so both
 * read the same state.
 */
#include "cli/CliUser.h"

#include "app/OpenHandOver.h"
#include "app/Properties.h"
#include "cli/CliOutput.h"
#include "cli/ServiceLink.h"
#include "cli/StdinLines.h"
#include "crypto/Codecs.h"
#include "crypto/SecureWipe.h"
#include "ui/open/LocalDataOpener.h"
#include "ui/open/SecretText.h"
#include "ui/open/ServerFetcher.h"
#include "vault/VaultParser.h"

#include <wx/tokenzr.h>
#include <wx/translation.h>

#include <string>
#include <utility>

namespace {

bool CaptionIs(const wxString& caption, const wxString& untranslated)
{
    // The comparison is against the active translation of the caption constant. An empty caption
    // never matches.
    return !caption.empty() && caption == wxGetTranslation(untranslated);
}

wxString KindName(SecondFactorKind kind)
{
    // The Ozmira case leaves the switch, so Ozmira and any value outside the enum get the name
    // "Ozmira".
    switch (kind) {
    case SecondFactorKind::Grid:
        return wxS("a grid");
    case SecondFactorKind::YubiKey:
        return wxS("a YubiKey");
    case SecondFactorKind::Ozmira:
        break;
    }
    return wxS("Ozmira");
}

wxString MissingFactorLine(SecondFactorKind kind, bool offline)
{
    if (offline && kind == SecondFactorKind::Ozmira)
        return wxS("This data file is protected with Ozmira: give the Ozmira Offline Password "
                   "on the second line of standard input.");
    // Every offline kind other than Ozmira, Grid included, gets the YubiKey wording.
    if (offline)
        return wxS("This data file is protected with a YubiKey: give a one-time password of that YubiKey "
                   "on the second line of standard input.");
    if (kind == SecondFactorKind::Grid)
        return wxS("The Tessarin service asks for the grid: give the four grid values, separated by single "
                   "spaces, on the second line of standard input.");
    // Example: a YubiKey request gives "...asks for a YubiKey one-time password: ...".
    return wxS("The Tessarin service asks for ") + KindName(kind) +
        wxS(" one-time password: give it on the second line of standard input.");
}

// The coordinates a grid challenge asks for, as the grid dialog labels them:
// its first four blank-separated pieces, "A0" to "D0" for any missing.
wxString GridCoordinates(const wxString& challenge)
{
    wxString labels[4] = {wxS("A0"), wxS("B0"), wxS("C0"), wxS("D0")};
    // wxTOKEN_STRTOK skips empty tokens, so repeated spaces do not shift the labels. For example,
    // "B3  C1" gives "B3 C1 C0 D0".
    wxStringTokenizer pieces(challenge, wxS(" "), wxTOKEN_STRTOK);
    for (int i = 0; i < 4 && pieces.HasMoreTokens(); ++i)
        labels[i] = pieces.GetNextToken();
    return labels[0] + wxS(" ") + labels[1] + wxS(" ") + labels[2] + wxS(" ") + labels[3];
}

std::string Prompt(const SecondFactorRequest& request)
{
    wxString prompt;
    switch (request.kind) {
    case SecondFactorKind::Grid:
        prompt = wxS("Grid values for ") + GridCoordinates(request.challenge) + wxS(" (separated by spaces): ");
        break;
    case SecondFactorKind::YubiKey:
        prompt = wxS("YubiKey one-time password: ");
        break;
    case SecondFactorKind::Ozmira:
        // An offline request reads the 64-character Offline Password. An online request reads a
        // one-time password.
        prompt = request.offline ? wxS("Ozmira Offline Password: ") : wxS("Ozmira one-time password: ");
        break;
    }
    return ToUtf8(prompt);
}

}  // namespace

CliUser::CliUser(StdinLines& input, Properties& properties, ServiceLink& service, bool keepEncryptedCopy)
    : m_input(input), m_properties(properties), m_keepEncryptedCopy(keepEncryptedCopy), m_service(service)
{
}

void CliUser::ShowMessage(const wxString& caption, const wxString& text, MessageIcon)
{
    // The icon is ignored, and a later message overwrites an earlier one, so Outcome sees only the
    // last box.
    m_caption = caption;
    m_text = text;
}

void CliUser::ShowFieldError(OpenField, const wxString& text)
{
    // Only the last field error is kept. Any non-empty one makes Outcome report a refusal.
    m_fieldError = text;
}

bool CliUser::ReadFactorLine(const SecondFactorRequest& request, wxString& text)
{
    std::string line;
    // An empty line counts as not given. Text that is not valid UTF-8 converts to empty and is
    // refused in the same way.
    const bool read = m_input.ReadSecretLine(Prompt(request).c_str(), line) && !line.empty();
    text = FromUtf8(line.data(), line.size());
    SecureWipe(line);
    return read && !text.empty();
}

// Exactly four values of one character each, as the grid dialog's four
// one-character cells take them. Anything else leaves the cells empty, which
// the flow finds incomplete.
void CliUser::FillGrid(const wxString& line, SecondFactorAnswer& answer)
{
    // wxTOKEN_RET_EMPTY_ALL keeps empty pieces, so a doubled or trailing space adds a piece and
    // the line fails the count. For example, "1 2 3 4 " gives five pieces.
    wxStringTokenizer pieces(line, wxS(" "), wxTOKEN_RET_EMPTY_ALL);
    std::array<wxString, 4> cells;
    size_t count = 0;
    bool oneCharacterEach = true;
    while (pieces.HasMoreTokens()) {
        wxString piece = pieces.GetNextToken();
        oneCharacterEach = oneCharacterEach && piece.length() == 1;
        if (count < cells.size())
            cells[count] = piece;
        // Each piece is wiped once it has been copied into its cell, so no extra copy of the grid
        // values stays in memory.
        WipeText(piece);
        ++count;
    }
    // On failure the cells are wiped and gridCells keeps its default value. accepted has already
    // been set by the caller, so the flow judges the answer as incomplete.
    if (count != cells.size() || !oneCharacterEach) {
        for (wxString& cell : cells)
            WipeText(cell);
        return;
    }
    answer.gridCells = std::move(cells);
}

// A demand that comes again after a factor was given means the service
// refused it; it is answered from the next line while there is one.
SecondFactorAnswer CliUser::AskSecondFactor(const SecondFactorRequest& request)
{
    SecondFactorAnswer answer;
    // A second demand arrives after a first answer has been given, so the state left by the
    // earlier call tells a refusal apart from a first request.
    const bool askedBefore = m_factor != Factor::NotAsked;
    m_factorKind = request.kind;
    m_factorOffline = request.offline;

    wxString text;
    if (!ReadFactorLine(request, text)) {
        // With no line to read, a repeated demand means the last factor was refused, while a first
        // demand means none was given.
        m_factor = askedBefore ? Factor::Refused : Factor::Missing;
        return answer;
    }
    // The line is passed on as typed: the flow judges its shape, as it does
    // for the dialogs.
    answer.accepted = true;
    if (request.kind == SecondFactorKind::Grid) {
        FillGrid(text, answer);
        // For a grid the typed line has been split into cells, so the whole line is wiped.
        WipeText(text);
    } else {
        answer.text = std::move(text);
    }
    m_factor = Factor::Given;
    return answer;
}

void CliUser::HandOverDocument(std::string document)
{
    m_documentReceived = true;
    // Stored as empty bytes before the parse and commit unless the encrypted copy is to be kept.
    if (!m_keepEncryptedCopy)
        m_properties.SetBytes(OpenHandOver::PendingEncryptedDataKey, std::string());
    // m_parse records success, whether the read was partial and where the document broke off.
    // Outcome and ErrorLine read it later.
    m_parse = ParseXml(std::move(document), m_vault, m_properties);
    // What the open staged belongs to the vault now read.
    if (m_parse)
        OpenHandOver(m_properties).Commit();
}

void CliUser::PostServerRequest(const wxString& command, const std::map<wxString, wxString>& fields)
{
    m_serviceAsked = true;
    // Any command other than fobbetgetdata counts as a verification. Outcome uses this to treat a
    // later decryption failure as the service refusing the factor.
    if (command != wxS("fobbetgetdata"))
        m_verificationSent = true;
    m_service.Post(command, fields);
}

ExitCode CliUser::Outcome() const
{
    // A received document decides the outcome from the parse alone, whatever captions were
    // recorded before it.
    if (m_documentReceived) {
        if (!m_parse)
            return ExitDocumentRejected;
        return m_parse.partial ? ExitPartialRead : ExitSuccess;
    }
    if (CaptionIs(m_caption, ServerFetcher::ConnectivityFailureCaption))
        return ExitServiceUnreachable;
    // A field error, a refused factor or a restriction or multifactor box from the service all map
    // to refusal. They are checked before a missing factor.
    if (!m_fieldError.empty() || m_factor == Factor::Refused ||
        CaptionIs(m_caption, ServerFetcher::RestrictedAccessCaption) ||
        CaptionIs(m_caption, ServerFetcher::MultifactorErrorCaption))
        return ExitServiceRefused;
    // Only reached when the service neither failed nor refused, so a missing factor is reported as
    // such.
    if (m_factor == Factor::Missing)
        return ExitFactorInvalid;
    if (m_verificationSent && CaptionIs(m_caption, LocalDataOpener::DecryptionFailedCaption))
        return ExitServiceRefused;
    // The flows drop what a wrong factor decrypts to, without a box.
    if (m_factor == Factor::Given && m_caption.empty())
        return ExitDocumentRejected;
    if (CaptionIs(m_caption, LocalDataOpener::OpenFailedCaption))
        return ExitFileUnreadable;
    if (CaptionIs(m_caption, LocalDataOpener::KeyringLockedCaption) ||
        CaptionIs(m_caption, LocalDataOpener::KeyDamagedCaption) ||
        CaptionIs(m_caption, LocalDataOpener::KeyFileRefusedCaption))
        return ExitInternal;
    if (CaptionIs(m_caption, LocalDataOpener::InvalidOzmiraCaption))
        return ExitFactorInvalid;
    // The service answered something the flow could not use, and said nothing.
    if (m_serviceAsked && m_caption.empty())
        return ExitServiceUnreachable;
    // Everything not matched above, including a decryption failure without a prior verification,
    // ends as a decryption failure.
    return ExitDecryptionFailed;
}

wxString CliUser::ErrorLine() const
{
    const ExitCode outcome = Outcome();
    // ErrorLine repeats Outcome's case order, so the line always fits the exit code returned.
    if (outcome == ExitSuccess)
        return wxString();
    if (outcome == ExitPartialRead)
        return wxString::Format(wxS("fobbet-cli: the vault was read only in part: the document breaks off or is "
                                    "damaged at row %d, column %d; %zu sites were read."),
            m_parse.errorRow, m_parse.errorColumn, m_vault.accounts.size());
    if (outcome == ExitDocumentRejected) {
        // This is the case of a factor given with no box and no document, which Outcome maps to a
        // rejected document.
        if (!m_documentReceived)
            return wxS("The second factor given does not unlock this data.");
        return wxS("The decrypted data holds no vault that could be read.");
    }
    if (!m_fieldError.empty())
        return CliOutput::OneLine(m_fieldError);
    if (m_factor == Factor::Refused)
        return wxS("The Tessarin service refused the second factor given.");
    if (m_factor == Factor::Missing)
        return MissingFactorLine(m_factorKind, m_factorOffline);
    // This matches the case in Outcome where the service was asked and no box was shown.
    if (m_caption.empty() && outcome == ExitServiceUnreachable)
        return wxS("The Tessarin service gave an answer that could not be used.");
    // With no box recorded, the line uses the translated decryption-failed caption and a fixed
    // text.
    if (m_caption.empty())
        return CliOutput::MessageLine(
            wxGetTranslation(LocalDataOpener::DecryptionFailedCaption), wxS("The data file could not be opened."));
    return CliOutput::MessageLine(m_caption, m_text);
}
