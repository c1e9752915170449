#include "app/ServiceUrl.h"

#include "tests/support/ScopedEnv.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

// Compared as UTF-8 so cases can be built by plain string concatenation.
const std::string D = wxString(ServiceDomain).utf8_string();
const std::string kDefault = "https://" + D + "/";

std::vector<wxString> Wide(const std::vector<std::string>& values)
{
    std::vector<wxString> wide;
    for (const std::string& value : values)
        wide.push_back(wxString::FromUTF8(value));
    return wide;
}

void WriteConf(const std::string& folder, const std::string& text)
{
    // The mkdir results are ignored, so an existing folder is reused and the file is simply
    // overwritten.
    mkdir(folder.c_str(), 0700);
    mkdir((folder + "/Tessarin").c_str(), 0700);
    std::ofstream(folder + "/Tessarin/Tessarin.conf", std::ios::binary) << text;
}

}  // namespace

TEST(ServiceUrlTest, DefaultIsHttpsOnTheDomain)
{
    EXPECT_EQ(kDefault, DefaultServiceBaseUrl().utf8_string());
    EXPECT_EQ(kDefault, ComputeServiceBaseUrl({}).utf8_string());
}

TEST(ServiceUrlTest, OverrideCandidates)
{
    struct Case {
        std::vector<std::string> overrides;
        std::string expected;
    };
    // With kDefault of length n, the candidate is cut to 255 characters, which keeps 255 - n
    // letters a. A slash is then added, giving 256 characters in all.
    const std::string longPath(300, 'a');
    const Case cases[] = {
        {{kDefault + "beta/"}, kDefault + "beta/"},
        {{"https://eu." + D + "/"}, "https://eu." + D + "/"},
        {{"https://EU." + D + ":8443/x/"}, "https://EU." + D + ":8443/x/"},
        {{"//" + D + "/"}, kDefault},
        {{"//staging." + D + "/v2/"}, "https://staging." + D + "/v2/"},
        {{"https://" + D}, kDefault},
        {{"https://" + D + "/beta"}, kDefault + "beta/"},
        {{"http://localhost/"}, "http://localhost/"},
        {{"http://localhost:8080/dev/"}, "http://localhost:8080/dev/"},
        {{"https://127.0.0.1:1/"}, "https://127.0.0.1:1/"},
        {{"http://[::1]:65535/"}, "http://[::1]:65535/"},
        // Another host, however the domain appears in it.
        {{"https://attacker.example/" + D + "/"}, kDefault},
        {{"https://" + D + ".attacker.example/"}, kDefault},
        {{"https://x" + D + "/"}, kDefault},
        {{"https://" + D + "@attacker.example/"}, kDefault},
        {{"https://attacker.example\\@" + D + "/"}, kDefault},
        {{"https://attacker.example?" + D + "/"}, kDefault},
        {{"https://a.." + D + "/"}, kDefault},
        {{"http://localhost.attacker.example/"}, kDefault},
        {{"http://127.0.0.2/"}, kDefault},
        // The login hash never goes to the service in the clear.
        {{"http://" + D + "/"}, kDefault},
        {{"ftp://" + D + "/"}, kDefault},
        {{"https:" + D + "/"}, kDefault},
        {{"https://" + D + ":0/"}, kDefault},
        {{"https://" + D + ":65536/"}, kDefault},
        {{"https://" + D + ":/"}, kDefault},
        {{"https://" + D + "/a b/"}, kDefault},
        {{"https://" + D + "/?x=1"}, kDefault},
        {{"https://" + D + "/#top"}, kDefault},
        {{"https://" + D + "/d\xC3\xA9v/"}, kDefault},
        {{""}, kDefault},
        // Only the first 255 characters of a candidate count.
        {{kDefault + longPath}, kDefault + std::string(255 - kDefault.size(), 'a') + "/"},
        // The first accepted candidate wins; rejected ones are skipped.
        {{"https://attacker.example/", "", "https://www." + D + "/"}, "https://www." + D + "/"},
        {{"http://localhost/1/", "http://localhost/2/"}, "http://localhost/1/"},
    };
    // The first override labels a failure, and the label is empty when the list is empty.
    for (const Case& c : cases) {
        EXPECT_EQ(c.expected, ComputeServiceBaseUrl(Wide(c.overrides)).utf8_string())
            << (c.overrides.empty() ? std::string() : c.overrides.front());
    }
}

// The user's file comes first; a rejected value there does not hide an
// accepted one in a system file.
TEST(ServiceUrlTest, OverridesAreReadFromUserThenSystemFiles)
{
    TempHome home;
    const std::string system1 = home.Path() + "/etc one";
    const std::string system2 = home.Path() + "/etc-two";
    // The first system folder name holds a space, which checks that the list is split on colons
    // only.
    ScopedEnv dirs("XDG_CONFIG_DIRS", (system1 + ":" + system2).c_str());
    mkdir(home.ConfigHome().c_str(), 0700);

    // With no file present anywhere, the default is used.
    EXPECT_EQ(kDefault, ServiceBaseUrl().utf8_string());

    WriteConf(system2, "URLPrefix2=https://two." + D + "/\n");
    EXPECT_EQ("https://two." + D + "/", ServiceBaseUrl().utf8_string());

    WriteConf(system1, "URLPrefix2=https://one." + D + "/\n");
    WriteConf(home.ConfigHome(), "URLPrefix2=https://attacker.example/" + D + "/\n");
    // The user's value is refused, and the first system folder is taken ahead of the second.
    EXPECT_EQ("https://one." + D + "/", ServiceBaseUrl().utf8_string());

    WriteConf(home.ConfigHome(), "URLPrefix2=http://localhost:8080/\n");
    // An accepted value in the user's file takes precedence over both system files.
    EXPECT_EQ("http://localhost:8080/", ServiceBaseUrl().utf8_string());

    // A backslash is part of the value, which the rule then refuses; it never
    // escapes the next character away.
    WriteConf(home.ConfigHome(), "URLPrefix2=http://127.0.0.1:8080/a\\b/\n");
    EXPECT_EQ("https://one." + D + "/", ServiceBaseUrl().utf8_string());
}
