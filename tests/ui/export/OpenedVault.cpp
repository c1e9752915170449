/*
 * Runs the open flow without dialogs: a LocalDataOpener talks to a FakeUser that stands in for the
 * user. The single decrypted document is then handed to the main window in an "opendone" event.
 */
#include "tests/ui/export/OpenedVault.h"

#include "crypto/VaultCrypto.h"
#include "messaging/wxEVENT.h"
#include "tests/ui/FakeUser.h"
#include "tests/ui/support/TestApp.h"
#include "ui/main/Frame.h"
#include "ui/open/LocalDataOpener.h"

bool OpenDataFile(TestApp& app, const std::string& path, const std::string& email, const std::string& password,
    const std::string& factor, const std::string& serviceKey)
{
    const wxString wideEmail = wxString::FromUTF8(email);
    const wxString key = DeriveKeyHex(wideEmail, wxString::FromUTF8(password));
    FakeUser user;
    SecondFactorAnswer answer;
    answer.accepted = true;
    answer.text = wxString::FromUTF8(factor);
    user.answers.push_back(answer);

    LocalDataOpener opener(app.properties, user);
    opener.OpenLocalData(wideEmail, key, wxString::FromUTF8(path));
    // A recorded server request means the opener stopped at an online envelope. Its body, stored
    // in properties under the opener's key, is finished with serviceKey.
    if (!user.serverRequests.empty()) {
        const wxString body = app.properties.GetString(LocalDataOpener::EncryptedOnlineDataKey, wxString());
        opener.OpenEnvelopeBody(serviceKey, body.utf8_string());
    }
    // No document, or more than one, counts as failure.
    if (user.documents.size() != 1)
        return false;

    app.properties.SetString(wxS("emailtemp"), wideEmail);
    app.properties.SetString(wxS("keyhextemp"), key);
    wxEVENT done(Frame::EventId);
    done.SetStringParam(wxS("cmd"), wxS("opendone"));
    done.SetStringParam(wxS("action"), wxS("parsexml"));
    done.SetPointerParam(wxS("xmldata"), new std::string(std::move(user.documents[0])));
    app.frame->Events(done);
    // Success is judged only by whether the frame now holds a vault.
    return app.frame->Vault() != nullptr;
}
