/*
 * Fixed fixtures for fuzzing runs: a known key and email, a shared Properties holding that key, a
 * private temporary home, and clearing of collected diagnostics.
 */
#include "fuzz/FuzzSupport.h"

#include "app/Diagnostics.h"
#include "app/Properties.h"

#include <stdlib.h>

#include <cstdio>

const char* const FuzzSupport::KeyHex = "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f";
const char* const FuzzSupport::Email = "fuzz@example.com";

const Properties& FuzzSupport::KeyedProperties()
{
    // Built on the first call and never freed, so the returned reference stays valid for the whole
    // process.
    static Properties* properties = [] {
        auto* made = new Properties();
        made->SetString(wxS("keyhex"), wxString::FromUTF8(KeyHex));
        return made;
    }();
    return *properties;
}

void FuzzSupport::UsePrivateHome()
{
    static const bool done = [] {
        char folder[] = "/tmp/fobbet-fuzz-XXXXXX";
        // mkdtemp fills in the XXXXXX part in place; a failure aborts so that a run never writes
        // into the real home.
        if (!mkdtemp(folder)) {
            std::perror("mkdtemp");
            abort();
        }
        const std::string root = folder;
        setenv("XDG_STATE_HOME", (root + "/state").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
        setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
        return true;
    }();
    (void)done;
}

void FuzzSupport::ForgetReports()
{
    Diagnostics::Instance().ClearCollected();
}
