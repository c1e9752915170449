#include "app/OpenHandOver.h"

#include "app/Properties.h"
#include "tests/support/DiagnosticsFixture.h"

namespace {

// A vault A is open; an open of another vault B stages its values.
class OpenHandOverTest : public DiagnosticsFixture {
protected:
    void SetUp() override
    {
        DiagnosticsFixture::SetUp();
        properties.SetString(OpenHandOver::EmailKey, wxS("a@example.com"));
        properties.SetString(OpenHandOver::KeyKey, wxS("key of a"));
        for (const char* key : {"emailtemptessarin", "keyhextemptessarin", "passwordhashtemp", "encryptedonlinedata"})
            properties.SetString(wxString::FromUTF8(key), wxS("temporary"));
    }

    void ExpectProgramValues(const char* email, const char* key)
    {
        EXPECT_EQ(properties.GetString(OpenHandOver::EmailKey, NO_DEFAULT), wxString::FromUTF8(email));
        EXPECT_EQ(properties.GetString(OpenHandOver::KeyKey, NO_DEFAULT), wxString::FromUTF8(key));
    }

    void ExpectNoTemporaries()
    {
        for (const wxString& key : {OpenHandOver::PendingEmailKey, OpenHandOver::PendingKeyKey,
                 wxString(wxS("emailtemptessarin")), wxString(wxS("keyhextemptessarin")),
                 wxString(wxS("passwordhashtemp")), wxString(wxS("encryptedonlinedata"))})
            EXPECT_FALSE(properties.HasString(key)) << key;
    }

    Properties properties;
    OpenHandOver handOver{properties};
};

}  // namespace

TEST_F(OpenHandOverTest, AShownVaultHandsOverItsValuesTogether)
{
    handOver.StageCredentials(wxS("b@example.com"), wxS("key of b"));
    ExpectProgramValues("a@example.com", "key of a");

    EXPECT_TRUE(handOver.Commit());
    ExpectProgramValues("b@example.com", "key of b");
    ExpectNoTemporaries();
    EXPECT_TRUE(Collected().empty());
}

// Whatever a failed or cancelled open staged is wiped and nothing of it
// reaches the open vault's values, also when a later hand-over finds no key.
TEST_F(OpenHandOverTest, AnOpenWithoutAShownVaultChangesNothing)
{
    const struct {
        const char* label;
        bool stageKey;
        bool commit;
    } cases[] = {
        {"cancelled after a failure", true, false},
        {"nothing staged", false, false},
        {"hand-over without a key", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        if (c.stageKey)
            handOver.StageCredentials(wxS("b@example.com"), wxS("key of b"));
        if (c.commit)
            EXPECT_FALSE(handOver.Commit());
        else
            handOver.Discard();
        ExpectProgramValues("a@example.com", "key of a");
        ExpectNoTemporaries();
    }
}
