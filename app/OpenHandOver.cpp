#include "app/OpenHandOver.h"

#include "app/Properties.h"

const wxString OpenHandOver::EmailKey = wxS("email");
const wxString OpenHandOver::KeyKey = wxS("keyhex");
const wxString OpenHandOver::PendingEmailKey = wxS("emailtemp");
const wxString OpenHandOver::PendingKeyKey = wxS("keyhextemp");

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

bool OpenHandOver::Commit()
{
    if (!m_properties.HasText(PendingKeyKey)) {
        Discard();
        return false;
    }
    m_properties.MoveString(PendingEmailKey, EmailKey);
    m_properties.MoveString(PendingKeyKey, KeyKey);
    Discard();
    return true;
}

void OpenHandOver::Discard()
{
    for (const wxString* key : {&PendingEmailKey, &PendingKeyKey})
        m_properties.Wipe(*key);
    for (const wxChar* key : OtherTemporaries)
        m_properties.Wipe(key);
}
