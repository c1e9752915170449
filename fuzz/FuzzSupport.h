#pragma once

#include <string>

class Properties;

// What every fuzz target shares: the fixed vault key its starting corpus was made
// with, per-user folders of its own, and a reporting path that does not grow
// from one input to the next.
class FuzzSupport {
public:
    // The key of the starting corpus (fuzz/make_corpus.py).
    static const char* const KeyHex;
    static const char* const Email;

    // Properties holding "keyhex" = KeyHex.
    static const Properties& KeyedProperties();

    // Points the XDG folders at a fresh temporary folder, once per process.
    static void UsePrivateHome();

    // Drops the reports an input produced.
    static void ForgetReports();
};
