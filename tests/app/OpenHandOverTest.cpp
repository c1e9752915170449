/*
 * Exercises OpenHandOver, which keeps the values staged by an opening vault apart from the open
 * vault's program values in a shared Properties store until Commit moves them across or Discard
 * drops them. The fixture starts with vault A's email, key, encrypted copy and data type in place,
 * plus several leftover temporary keys. Each test stages vault B's values and checks which set the
 * program keys hold afterwards. As the tests show, Commit returns false when no credentials were
 * staged, and after Commit or Discard no pending or temporary key is left.
 */
#include "app/OpenHandOver.h"

#include "app/Properties.h"
#include "tests/support/DiagnosticsFixture.h"

namespace {

// A vault A is open; an open of another vault B has staged its values.
class OpenHandOverTest : public DiagnosticsFixture {
protected:
    void SetUp() override
    {
        DiagnosticsFixture::SetUp();
        properties.SetString(OpenHandOver::EmailKey, wxS("a@example.com"));
        properties.SetString(OpenHandOver::KeyKey, wxS("key of a"));
        properties.SetBytes(OpenHandOver::EncryptedDataKey, "copy of a");
        properties.SetString(OpenHandOver::EncryptedDataTypeKey, wxS("yubikeyoffline"));
        // These names are only seeded here and checked in ExpectNoTemporaries, so a commit or
        // discard must clear them as well.
        for (const char* key : {"emailtemptessarin", "keyhextemptessarin", "passwordhashtemp", "encryptedonlinedata"})
            properties.SetString(wxString::FromUTF8(key), wxS("temporary"));
    }

    void ExpectProgramValues(const char* email, const char* key, const char* copy, const char* kind)
    {
        EXPECT_EQ(properties.GetString(OpenHandOver::EmailKey, NO_DEFAULT), wxString::FromUTF8(email));
        EXPECT_EQ(properties.GetString(OpenHandOver::KeyKey, NO_DEFAULT), wxString::FromUTF8(key));
        EXPECT_EQ(properties.GetBytes(OpenHandOver::EncryptedDataKey), copy);
        EXPECT_EQ(properties.GetString(OpenHandOver::EncryptedDataTypeKey, NO_DEFAULT), wxString::FromUTF8(kind));
    }

    void ExpectNoTemporaries()
    {
        for (const wxString& key :
            {OpenHandOver::PendingEmailKey, OpenHandOver::PendingKeyKey, OpenHandOver::PendingEncryptedDataTypeKey,
                wxString(wxS("emailtemptessarin")), wxString(wxS("keyhextemptessarin")),
                wxString(wxS("passwordhashtemp")), wxString(wxS("encryptedonlinedata"))})
            EXPECT_FALSE(properties.HasString(key)) << key;
        // Pending bytes are checked by reading them back empty, since only string and long values
        // have a presence check here.
        EXPECT_EQ(properties.GetBytes(OpenHandOver::PendingEncryptedDataKey), "");
    }

    Properties properties;
    // Declared after properties so the reference it is built with points at an already constructed
    // store.
    OpenHandOver handOver{properties};
};

}  // namespace

TEST_F(OpenHandOverTest, AShownVaultHandsOverAllItsValuesTogether)
{
    handOver.StageCredentials(wxS("b@example.com"), wxS("key of b"));
    // The empty type given here is replaced by the later StageEncryptedDataType call, as the
    // committed values show.
    handOver.StageEncryptedCopy("copy of b", wxString());
    handOver.StageEncryptedDataType(wxS("ozmiraoffline"));
    // Staging alone leaves every program value as it was.
    ExpectProgramValues("a@example.com", "key of a", "copy of a", "yubikeyoffline");

    EXPECT_TRUE(handOver.Commit());
    ExpectProgramValues("b@example.com", "key of b", "copy of b", "ozmiraoffline");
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
    // All cases run on the same fixture, so each starts from whatever the previous one left. This
    // only works because every case must end with A's values and no temporaries.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        if (c.stageKey)
            handOver.StageCredentials(wxS("b@example.com"), wxS("key of b"));
        handOver.StageEncryptedCopy("not a's data", wxS("ozmiraonline"));
        if (c.commit)
            EXPECT_FALSE(handOver.Commit());
        else
            handOver.Discard();
        ExpectProgramValues("a@example.com", "key of a", "copy of a", "yubikeyoffline");
        ExpectNoTemporaries();
    }
}

// A vault whose open kept no encrypted copy hands over an empty one: an
// encrypted export can never write the previous vault's data for it.
TEST_F(OpenHandOverTest, AVaultWithoutACopyLeavesNoEarlierCopyBehind)
{
    handOver.StageCredentials(wxS("b@example.com"), wxS("key of b"));
    EXPECT_TRUE(handOver.Commit());
    // The copy and its type both come out empty rather than keeping A's.
    ExpectProgramValues("b@example.com", "key of b", "", "");
}
