#include "messaging/DiagnosticsSender.h"
#include "app/BrowserInfo.h"
#include "app/OsInfo.h"
#include "app/Properties.h"
#include "tests/messaging/PipelineHarness.h"
#include "tests/support/DiagnosticsFixture.h"
#include "tools/testservice/TestService.h"

#include <gmock/gmock.h>

#include <cstdlib>

namespace {

class DiagnosticsSenderTest : public DiagnosticsFixture {
protected:
    void SetUp() override
    {
        DiagnosticsFixture::SetUp();
        ResetDiagnosticsSendCount();
        std::string error;
        ASSERT_TRUE(service.Start(error)) << error;
        // The child of the exiting send is this program started again: it
        // sends to the service of the test that started it.
        const char* parent = std::getenv(ParentServiceVariable);
        const std::string url = parent != nullptr ? parent : service.BaseUrl();
        properties.SetString(wxS("URLPrefix2"), wxString::FromUTF8(url.c_str()));
    }

    static constexpr const char* ParentServiceVariable = "FOBBET_TEST_PARENT_SERVICE";

    TestService service;
    Properties properties;
};

}  // namespace

// The whole life of the sender's five sends is one test: the exiting variant
// runs in a child process first.
TEST_F(DiagnosticsSenderTest, InfoReportCarriesTheCollectedTextAtMostFiveTimes)
{
    ReportWarning(wxS("before the crash"));
    // Not a fork of this process: the service's thread may hold a lock of
    // the allocator at that moment (the sanitizers' has no fork handler),
    // and the child would wait for it for ever.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    setenv(ParentServiceVariable, service.BaseUrl().c_str(), 1);
    EXPECT_EXIT(SendMessagesAndExit(properties), ::testing::ExitedWithCode(0), "");
    unsetenv(ParentServiceVariable);
    ASSERT_EQ(service.Requests().size(), 1u);
    EXPECT_NE(service.Requests()[0].Field("data").find("before the crash"), std::string::npos);
    EXPECT_EQ(service.Requests()[0].Field("osversion"), OsInfo().GetOsDescription().utf8_string());
    service.ClearRequests();
    Diagnostics::Instance().ClearCollected();

    // A send with nothing collected sends nothing, but counts.
    EXPECT_FALSE(SendCollectedMessages(properties));

    properties.SetString(wxS("TessarinVersion"), wxS("1.70.1"));
    ReportError(false, wxS("first & only"));
    ASSERT_TRUE(SendCollectedMessages(properties));
    EXPECT_TRUE(Diagnostics::Instance().CollectedMessages().empty());
    const std::vector<RecordedRequest> received = service.Requests();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].target.rfind("/tessarin/api.php?reqid=", 0), 0u);
    // The entry starts with the seconds since the first report of the process.
    RecordedRequest::Pairs fields = received[0].fields;
    ASSERT_EQ(fields.size(), 12u);
    EXPECT_THAT(fields[2].second, ::testing::MatchesRegex("[0-9]+_TSMSG_error_TSMSG_first & only_TSMSG_"));
    fields[2].second = "(checked)";
    const RecordedRequest::Pairs expected = {
        {"cmd", "info"},
        {"cookie", "unknown"},
        {"data", "(checked)"},
        {"ffversion", "unknown"},
        {"ieversion", "unknown"},
        {"numruns", "0"},
        {"osversion", "unknown"},
        {"tsappname", "unknown"},
        {"tscompiledate", "Oct 27 2010"},
        {"tscompiletime", "17:57:33"},
        {"tsversion", "1.70.1"},
        {"username", "unknown"},
    };
    EXPECT_EQ(fields, expected);

    // With the application's records, their descriptions go out instead.
    const OsInfo os;
    const BrowserInfo browsers;
    ReportInfo(wxS("with records"));
    ASSERT_TRUE(SendCollectedMessages(properties, &os, &browsers));
    const RecordedRequest withRecords = service.Requests().back();
    EXPECT_EQ(withRecords.Field("osversion"), os.GetOsDescription().utf8_string());
    EXPECT_NE(withRecords.Field("osversion"), "unknown");
    EXPECT_EQ(withRecords.Field("ffversion"), browsers.ffVersion.utf8_string());
    EXPECT_EQ(withRecords.Field("ieversion"), browsers.ieVersion.utf8_string());

    for (int send = 4; send <= 5; ++send) {
        ReportInfo(wxS("more"));
        EXPECT_TRUE(SendCollectedMessages(properties)) << send;
    }
    ReportInfo(wxS("one too many"));
    EXPECT_FALSE(SendCollectedMessages(properties));
    EXPECT_EQ(service.Requests().size(), 4u);
    EXPECT_EQ(Diagnostics::Instance().CollectedMessages().size(), 1u);
}
