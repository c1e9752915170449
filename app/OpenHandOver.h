#pragma once

#include <wx/string.h>

#include <string>

class Properties;

// What an open stages while it runs, and the hand-over of it to the values
// the rest of the program reads ("email", "keyhex"). The hand-over runs only once the vault the staged
// values belong to has been parsed and shown, so a failed or cancelled open
// leaves the open vault's values as they were.
class OpenHandOver {
public:
    // What the program reads: the open vault's email and key.
    static const wxString EmailKey;  // "email"
    static const wxString KeyKey;  // "keyhex"

    // The same, staged by the open that runs. The parser decrypts with the
    // staged key.
    static const wxString PendingEmailKey;  // "emailtemp"
    static const wxString PendingKeyKey;  // "keyhextemp"

    explicit OpenHandOver(Properties& properties);

    // Replaces what an earlier attempt staged.
    void StageCredentials(const wxString& email, const wxString& key);

    // The vault opened with the staged values is shown: they become the
    // program's values, together, and every temporary of the open
    // is wiped. False (nothing changed but the wiping) when no key was
    // staged.
    bool Commit();
    // The open ended without a vault: every temporary of the open is wiped,
    // the program's values stay.
    void Discard();

private:
    Properties& m_properties;
};
