#pragma once

#include <gtest/gtest.h>

#include <string>

// Points XDG_STATE_HOME, XDG_CONFIG_HOME, XDG_DATA_HOME and XDG_RUNTIME_DIR at
// folders inside a fresh temporary folder for its lifetime, and hides the
// session bus, so that the data protection key is a file there and never the
// desktop keyring's (KeyringSession brings a keyring of its own). Restores
// the variables and removes the folder afterwards. Use it wherever a test may
// touch per-user files.
class TempHome {
public:
    TempHome();
    ~TempHome();
    TempHome(const TempHome&) = delete;
    TempHome& operator=(const TempHome&) = delete;

    // The temporary folder, without a trailing '/'.
    const std::string& Path() const { return m_root; }
    std::string StateHome() const { return m_root + "/state"; }
    std::string ConfigHome() const { return m_root + "/config"; }
    std::string DataHome() const { return m_root + "/data"; }
    std::string RuntimeDir() const { return m_root + "/run"; }

private:
    struct Saved {
        const char* name;
        bool wasSet;
        std::string value;
    };
    std::string m_root;
    Saved m_saved[5];
};

// A fixture for tests that need nothing more than a private home.
class TempHomeTest : public ::testing::Test {
protected:
    TempHome home;
};
