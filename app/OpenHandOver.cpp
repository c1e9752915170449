/*
 * Stages an open's email, key, encrypted copy and second-factor kind under temporary property
 * keys. Commit moves them to the keys the program reads and wipes every temporary, including those
 * other parts of the open keep. Discard only wipes, so the open vault's values stay.
 */
#include "app/OpenHandOver.h"

#include "app/Properties.h"

#include <utility>

const wxString OpenHandOver::EmailKey = wxS("email");
const wxString OpenHandOver::KeyKey = wxS("keyhex");
const wxString OpenHandOver::EncryptedDataKey = wxS("encrypteddata");
const wxString OpenHandOver::EncryptedDataTypeKey = wxS("encrypteddatatype");
const wxString OpenHandOver::PendingEmailKey = wxS("emailtemp");
const wxString OpenHandOver::PendingKeyKey = wxS("keyhextemp");
const wxString OpenHandOver::PendingEncryptedDataKey = wxS("encrypteddatatemp");
const wxString OpenHandOver::PendingEncryptedDataTypeKey = wxS("encrypteddatatypetemp");

namespace {

// The service's open keeps its own temporaries for the second request, and
// an online envelope its body while the service is asked.
const wxChar* const OtherTemporaries[] = {
    wxS("emailtemptessarin"),
    wxS("keyhextemptessarin"),
    wxS("passwordhashtemp"),
    wxS("encryptedonlinedata"),
};

}  // namespace

OpenHandOver::OpenHandOver(Properties& properties) : m_properties(properties)
{
}

void OpenHandOver::StageCredentials(const wxString& email, const wxString& key)
{
    m_properties.SetString(PendingEmailKey, email);
    m_properties.SetString(PendingKeyKey, key);
}

void OpenHandOver::StageEncryptedCopy(std::string copy, const wxString& kind)
{
    m_properties.SetBytes(PendingEncryptedDataKey, std::move(copy));
    StageEncryptedDataType(kind);
}

void OpenHandOver::StageEncryptedDataType(const wxString& kind)
{
    m_properties.SetString(PendingEncryptedDataTypeKey, kind);
}

bool OpenHandOver::Commit()
{
    // The staged key alone decides the commit: without text under it, nothing is moved, even if an
    // email or copy was staged.
    if (!m_properties.HasText(PendingKeyKey)) {
        Discard();
        return false;
    }
    // All four moves come before the wipe. Discard then clears whatever the moves leave under the
    // pending keys, along with the service's own temporaries.
    m_properties.MoveString(PendingEmailKey, EmailKey);
    m_properties.MoveString(PendingKeyKey, KeyKey);
    m_properties.MoveBytes(PendingEncryptedDataKey, EncryptedDataKey);
    m_properties.MoveString(PendingEncryptedDataTypeKey, EncryptedDataTypeKey);
    Discard();
    return true;
}

void OpenHandOver::Discard()
{
    for (const wxString* key :
        {&PendingEmailKey, &PendingKeyKey, &PendingEncryptedDataKey, &PendingEncryptedDataTypeKey})
        m_properties.Wipe(*key);
    for (const wxChar* key : OtherTemporaries)
        m_properties.Wipe(key);
}
