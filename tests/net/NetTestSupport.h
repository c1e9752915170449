#pragma once

#include "net/Http.h"
#include "tools/testservice/TestService.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

// The accounts of data/accounts.json.
inline std::vector<ServiceAccount> FixtureAccounts()
{
    std::vector<ServiceAccount> accounts;
    std::string error;
    EXPECT_TRUE(LoadServiceAccounts(FOBBET_TEST_DATA_DIR "/accounts.json", accounts, error)) << error;
    return accounts;
}

// Requests to the local service must never go through a proxy named in the
// environment.
inline void BypassProxies()
{
    setenv("no_proxy", "127.0.0.1,localhost", 1);
    setenv("NO_PROXY", "127.0.0.1,localhost", 1);
}

// A test with the local service running on plain HTTP.
class ServiceTest : public ::testing::Test {
protected:
    ServiceTest() : service(FixtureAccounts()) {}

    void SetUp() override
    {
        BypassProxies();
        std::string error;
        ASSERT_TRUE(service.Start(error)) << error;
    }

    std::string ApiUrl() const { return service.BaseUrl() + "tessarin/api.php"; }

    TestService service;
};

// POSTs fields to url and reads the whole answer; false with the client's
// error text in body when any step fails.
inline bool Post(Http& http, const std::string& url, const std::vector<std::pair<std::string, std::string>>& fields,
    std::string& body)
{
    body.clear();
    if (!http.Connect(wxString::FromUTF8(url.c_str()), false))
        return false;
    for (const auto& field : fields)
        http.AddPostField(wxString::FromUTF8(field.first.c_str()), wxString::FromUTF8(field.second.c_str()));
    size_t read = 0;
    return http.Request(wxS("FORMPOST"), wxString()) && http.ReadResponse(body, 0, read);
}
