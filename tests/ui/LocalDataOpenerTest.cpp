/*
 * Tests LocalDataOpener, which decrypts an exported vault file with the key derived from an email
 * and master password, then hands the document to the user object or explains why it cannot. Every
 * test runs in a TempHome and drives the opener through a FakeUser. It checks the messages,
 * handed-over documents, second-factor questions and server requests recorded there, along with
 * what the opener staged in Properties. Cases cover missing and empty files, plain and binary
 * account files, files under the data protection key, and envelopes that need a second factor,
 * checked offline or by the service.
 */
#include "ui/open/LocalDataOpener.h"

#include "app/Diagnostics.h"
#include "app/FileHelpers.h"
#include "app/Properties.h"
#include "crypto/Codecs.h"
#include "crypto/VaultCrypto.h"
#include "platform/DataProtection.h"
#include "platform/XdgPaths.h"
#include "tests/support/KeyringSession.h"
#include "tests/support/TempHome.h"
#include "tests/support/TestFiles.h"
#include "tests/ui/FakeUser.h"
#include "tests/ui/VaultFixture.h"
#include "vault/VaultParser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sys/stat.h>

namespace {

// The mixed case matters: the binary-file test relies on this email differing from its lower-case
// form.
const wxString Email = wxS("Owner@Example.com");
const wxString Password = wxS("Tr0ub4dor & 3");
const wxString DecryptionFailedText = wxS("We could not decrypt the specified file with the credentials you provided.\n"
                                          "Please ensure your credentials are correct.");
// 64 characters. The offline cases vary the answer's length around this to reach each outcome.
const std::string OzmiraPassword = "0f1ea523e31d01c0254141b42fe3715125d047544f0ceb58c39d1500dff5a33a";
// YubiKeyOtp and SameYubiKeyOtp share their first 12 characters, the only part that feeds the
// inner key below. So the second opens what the first locked, while OtherYubiKeyOtp differs in
// that prefix.
const std::string YubiKeyOtp = "ccccccbtkvdelhbhitgtcviuhdcfnbtujlhjbvkfjgdl";
const std::string SameYubiKeyOtp = "ccccccbtkvdenrrjgiverlujgkklcclhgfjehhhkeirc";
const std::string OtherYubiKeyOtp = "vvvvvvbtkvdelhbhitgtcviuhdcfnbtujlhjbvkfjgdl";

SecondFactorAnswer Answer(bool accepted, const std::string& text)
{
    SecondFactorAnswer answer;
    answer.accepted = accepted;
    answer.text = wxString::FromUTF8(text.c_str());
    return answer;
}

class LocalDataOpenerTest : public ::testing::Test {
protected:
    // The same derived key is passed to every Open and used to encrypt every file written here.
    LocalDataOpenerTest() : key(ToUtf8(DeriveKeyHex(Email, Password))) {}

    std::string Path(const std::string& name) const { return home.Path() + "/" + name; }

    std::string WriteFile(const std::string& name, const std::string& bytes) const
    {
        // The stream is a temporary, so the file is flushed and closed before the opener reads the
        // path.
        std::ofstream(Path(name), std::ios::binary) << bytes;
        return Path(name);
    }

    void Open(const std::string& path, const wxString& email = Email) { Open(path, email, opener); }
    void Open(const std::string& path, const wxString& email, LocalDataOpener& target)
    {
        // Every call passes the fixture's key, so only the file content and the email vary between
        // cases.
        target.OpenLocalData(email, wxString::FromUTF8(key.c_str()), wxString::FromUTF8(path.c_str()));
    }

    std::string SampleXml() const { return VaultFixture::SampleXml(key); }

    // The file a second-factor account exports: the vault under an inner
    // key, wrapped in an envelope, under the vault key.
    std::string EnvelopeFile(const std::string& kind, const std::string& innerKey) const
    {
        // There are two layers. EncryptEnvelope puts the vault under innerKey and labels it with
        // kind. Encrypt then wraps that under the vault key, which the opener removes before any
        // factor is asked for.
        return Encrypt(key, EncryptEnvelope(innerKey, SampleXml(), true, kind));
    }

    // Parses a handed-over document the way the opener does.
    bool Parses(const std::string& document, VaultData& vault) const
    {
        Properties parserProperties;
        parserProperties.SetString(wxS("keyhextemp"), wxString::FromUTF8(key.c_str()));
        return ParseXml(document, vault, parserProperties).ok;
    }

    void ExpectOnlyDecryptionFailed() const
    {
        // A failed ASSERT returns from this helper only; the calling test carries on.
        ASSERT_EQ(user.messages.size(), 1u);
        EXPECT_EQ(user.messages[0].caption, wxS("Decryption Failed"));
        EXPECT_EQ(user.messages[0].text, DecryptionFailedText);
        EXPECT_EQ(user.messages[0].icon, MessageIcon::Error);
        EXPECT_TRUE(user.documents.empty());
        // Also checks that any progress shown along the way was closed again.
        EXPECT_FALSE(user.progressShown);
    }

    TempHome home;
    std::string key;
    Properties properties;
    FakeUser user;
    LocalDataOpener opener{properties, user};
};

TEST_F(LocalDataOpenerTest, UnreadableFileShowsFailedToOpenAndChangesNothing)
{
    const struct {
        const char* label;
        bool create;
    } cases[] = {{"missing", false}, {"empty", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Each case starts from a fresh FakeUser and fresh property values, so the second case
        // cannot pass on what the first one left.
        user = FakeUser();
        properties.SetBytes(wxS("encrypteddata"), "before");
        properties.SetString(wxS("encrypteddatatype"), wxS("ozmiraoffline"));
        const std::string path = c.create ? WriteFile("empty.xml", "") : Path("absent.xml");

        Open(path);

        ASSERT_EQ(user.messages.size(), 1u);
        EXPECT_EQ(user.messages[0].caption, wxS("Failed to open file"));
        EXPECT_EQ(
            user.messages[0].text, wxS("We could not open the specified file.\nPlease check that the file exists."));
        EXPECT_EQ(user.messages[0].icon, MessageIcon::Error);
        // A failed read must leave the open vault's encrypted copy and its type exactly as they
        // were.
        EXPECT_EQ(properties.GetBytes(wxS("encrypteddata")), "before");
        EXPECT_EQ(properties.GetString(wxS("encrypteddatatype"), wxS("")), wxS("ozmiraoffline"));
    }
}

// The encrypted text is staged with the document; what the open vault's
// export writes changes only once the opener shows the new vault.
TEST_F(LocalDataOpenerTest, PlainFileHandsOverTheDocumentAndStagesTheEncryptedText)
{
    const std::string xml = SampleXml();
    const std::string content = Encrypt(key, xml);
    properties.SetBytes(wxS("encrypteddata"), "copy of the open vault");
    properties.SetString(wxS("encrypteddatatype"), wxS("yubikeyoffline"));

    Open(WriteFile("backup_tsn.xml", content));

    EXPECT_TRUE(user.messages.empty());
    ASSERT_EQ(user.documents.size(), 1u);
    EXPECT_EQ(user.documents[0], xml);
    // The new text is staged in the temp properties with an empty type. The committed ones keep
    // the open vault's values.
    EXPECT_EQ(properties.GetBytes(wxS("encrypteddatatemp")), content);
    EXPECT_EQ(properties.GetString(wxS("encrypteddatatypetemp"), wxS("x")), wxS(""));
    EXPECT_EQ(properties.GetBytes(wxS("encrypteddata")), "copy of the open vault");
    EXPECT_EQ(properties.GetString(wxS("encrypteddatatype"), wxS("x")), wxS("yubikeyoffline"));
}

TEST_F(LocalDataOpenerTest, BinaryAccountFileOpensOnlyForTheEmailAsStored)
{
    VaultFixture::Site site;
    site.name = "Mail";
    site.user = "me";
    site.password = "pw";
    const std::string path = WriteFile("x_tsn.act.xml", VaultFixture::Binary(key, ToUtf8(Email), {site}));

    Open(path);
    ASSERT_EQ(user.documents.size(), 1u);
    // A binary account file hands over a document that starts with the TSB64 marker rather than
    // XML, and Parses still reads it.
    EXPECT_EQ(user.documents[0].compare(0, 5, "TSB64"), 0);
    VaultData vault;
    ASSERT_TRUE(Parses(user.documents[0], vault));
    ASSERT_EQ(vault.accounts.size(), 1u);
    EXPECT_EQ(vault.accounts[0].attributes.Get("name"), "Mail");

    // Same key (the email is lower-cased for it), but not the stored email.
    user = FakeUser();
    Open(path, Email.Lower());
    // The refusal must look exactly like a wrong password, with nothing handed over.
    ExpectOnlyDecryptionFailed();
}

TEST_F(LocalDataOpenerTest, UndecryptableContentShowsDecryptionFailed)
{
    const std::string emailUtf8 = ToUtf8(Email);
    // A well-formed ENCU chunk; the fourth case patches its length field.
    const std::string encu = VaultFixture::Chunk("ENCU", Encrypt(key, emailUtf8));
    const std::string wrongKey = ToUtf8(DeriveKeyHex(Email, wxS("not the password")));
    // All five cases must end in the same single message. In the fourth, the length field says
    // size − 7: the payload is size − 8 after the 4-byte name and 4-byte length, so the field
    // claims one byte more than follows.
    const struct {
        const char* label;
        std::string name;
        std::string content;
    } cases[] = {
        {"wrong password", "a.xml", Encrypt(wrongKey, SampleXml())},
        {"text that is no document", "b.xml", Encrypt(key, "hello, world")},
        {"ENCU length runs past the end", "c.xml",
            "TSAV" + VaultFixture::Item("42") + "ENCU" + VaultFixture::BigEndian(0xfffffff0u) + "QUJD"},
        {"ENCU length one past the end", "d.xml",
            "TSAV" + VaultFixture::Item("42") + encu.substr(0, 4) + VaultFixture::BigEndian(encu.size() - 7) +
                encu.substr(8)},
        {"TSAV without ENCU", "e.xml", "TSAV" + VaultFixture::Item("42")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        user = FakeUser();
        Open(WriteFile(c.name, c.content));
        ExpectOnlyDecryptionFailed();
    }
}

TEST_F(LocalDataOpenerTest, ProtectedFileIsUnprotectedOnlyForTheLowerCaseExtension)
{
    const std::string layer2 = Encrypt(key, SampleXml());
    std::string blob;
    ASSERT_TRUE(DataProtection::Protect(layer2, blob));
    // The file holds the Base64 text of Protect's output for the already encrypted vault, so the
    // opener has two layers to undo.
    const std::string protectedContent = Base64Encode(blob.data(), blob.size());

    Open(WriteFile("data_tsn.act.sxml", protectedContent));
    EXPECT_TRUE(user.messages.empty());
    EXPECT_EQ(user.documents.size(), 1u);
    // The encrypted export writes the unprotected form.
    EXPECT_EQ(properties.GetBytes(wxS("encrypteddatatemp")), layer2);

    user = FakeUser();
    // The same content under an upper-case .SXML name is not unprotected, so it fails like a wrong
    // password.
    Open(WriteFile("data.SXML", protectedContent));
    ExpectOnlyDecryptionFailed();
}

TEST_F(LocalDataOpenerTest, ProtectedFileBehindALockedKeyringSaysSo)
{
    // The private bus replaces the one TempHome hid, so the protection key is kept in this keyring
    // instead of a file.
    KeyringSession keyring(home.Path() + "/keyring");
    ASSERT_TRUE(keyring.Started());
    std::string blob;
    ASSERT_TRUE(DataProtection::Protect(Encrypt(key, SampleXml()), blob));
    const std::string path = WriteFile("data_tsn.act.sxml", Base64Encode(blob.data(), blob.size()));
    // The file is written while the keyring is unlocked. Locking only afterwards leaves the key
    // present but out of reach.
    ASSERT_TRUE(keyring.Lock());

    Open(path);
    ASSERT_EQ(user.messages.size(), 1u);
    EXPECT_EQ(user.messages[0].caption, wxS("Keyring Locked"));
    EXPECT_EQ(user.messages[0].text,
        wxS("The key that protects Fobbet's settings and .sxml files is kept in your keyring, which is locked "
            "or refused access.\nUnlock the keyring and try again."));
    EXPECT_EQ(user.messages[0].icon, MessageIcon::Error);
    EXPECT_TRUE(user.documents.empty());

    // Unlocking, with nothing else changed, lets the same file open. This shows the refusal came
    // from the lock alone.
    ASSERT_TRUE(keyring.Unlock());
    user = FakeUser();
    Open(path);
    EXPECT_TRUE(user.messages.empty());
    EXPECT_EQ(user.documents.size(), 1u);
}

// A key that is there but cannot serve is said as what it is: never as a
// failed decryption, which tells the user the password is wrong.
TEST_F(LocalDataOpenerTest, ProtectedFileWithAnUnusableKeySaysWhy)
{
    std::string blob;
    ASSERT_TRUE(DataProtection::Protect(Encrypt(key, SampleXml()), blob));
    const std::string path = WriteFile("data_tsn.act.sxml", Base64Encode(blob.data(), blob.size()));
    // With no keyring session, Protect above kept its 32-byte key in protection.key under the
    // config folder.
    const std::string keyPath = XdgPaths::ConfigFolder().utf8_string() + "protection.key";
    const std::string goodKey = ReadBytes(keyPath);
    ASSERT_EQ(goodKey.size(), 32u);

    struct Case {
        const char* what;
        std::string key;
        mode_t mode;
        wxString caption;
        wxString text;
    };
    // A 31-byte key is reported as damaged and left in place. A correct key with mode 0644 is
    // refused, and the message names the file.
    const Case cases[] = {
        {"wrong size", goodKey.substr(0, 31), 0600, wxS("Damaged Key"),
            wxS("The key that protects your saved settings and .sxml files is damaged.\nIt was left as it is: restore "
                "the keyring item \"Fobbet data protection key\" or the key file from a backup.")},
        {"readable by others", goodKey, 0644, wxS("Key File Refused"),
            wxS("The key that protects your saved settings and .sxml files is kept in ") + wxString::FromUTF8(keyPath) +
                wxS(", which is not a plain file of yours with mode 0600, so it is not used.\nMake it one (chmod 600) "
                    "and try again.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteBytes(keyPath, c.key);
        ASSERT_EQ(chmod(keyPath.c_str(), c.mode), 0);
        user = FakeUser();
        Open(path);
        ASSERT_EQ(user.messages.size(), 1u);
        EXPECT_EQ(user.messages[0].caption, c.caption);
        EXPECT_EQ(user.messages[0].text, c.text);
        EXPECT_EQ(user.messages[0].icon, MessageIcon::Error);
        EXPECT_TRUE(user.documents.empty());
    }

    // Restoring the good key with mode 0600 must let the same file open again.
    WritePrivateBytes(keyPath, goodKey);
    user = FakeUser();
    Open(path);
    EXPECT_TRUE(user.messages.empty());
    EXPECT_EQ(user.documents.size(), 1u);
}

TEST_F(LocalDataOpenerTest, OfflineEnvelopes)
{
    // The inner key for the second kind: the SHA-256 hex of a hash of a fixed word and the OTP's
    // first 12 characters. Any OTP with that prefix yields the same key.
    const std::string yubiKey = ToUtf8(
        Sha256Hex(DerivePasswordHash(wxS("OrchidTulipMint"), wxString::FromUTF8(YubiKeyOtp.substr(0, 12).c_str()))));
    // Opens hands over the vault. WrongFactor is a well-formed answer that gives the wrong key and
    // ends silently. DecryptionFailed is the generic failure. InvalidBox is the dedicated message
    // for an over-long offline password. Nothing is a quiet cancel.
    enum Outcome { Opens, WrongFactor, DecryptionFailed, InvalidBox, Nothing };
    const struct {
        const char* label;
        const char* kind;
        SecondFactorAnswer answer;
        Outcome outcome;
    } cases[] = {
        {"ozmira right password", "ozmiraoffline", Answer(true, OzmiraPassword), Opens},
        {"ozmira wrong 64 characters", "ozmiraoffline", Answer(true, std::string(64, 'a')), WrongFactor},
        {"ozmira one-time password", "ozmiraoffline", Answer(true, "123456"), DecryptionFailed},
        {"ozmira 63 characters", "ozmiraoffline", Answer(true, OzmiraPassword.substr(1)), DecryptionFailed},
        {"ozmira empty", "ozmiraoffline", Answer(true, ""), DecryptionFailed},
        {"ozmira 65 characters", "ozmiraoffline", Answer(true, OzmiraPassword + "0"), InvalidBox},
        {"ozmira cancelled", "ozmiraoffline", Answer(false, OzmiraPassword), Nothing},
        {"yubikey same key", "yubikeyoffline", Answer(true, SameYubiKeyOtp), Opens},
        {"yubikey other key", "yubikeyoffline", Answer(true, OtherYubiKeyOtp), WrongFactor},
        {"yubikey 43 characters", "yubikeyoffline", Answer(true, YubiKeyOtp.substr(1)), DecryptionFailed},
        {"yubikey cancelled", "yubikeyoffline", Answer(false, YubiKeyOtp), DecryptionFailed},
    };
    // Only exactly 64 characters, or a 44-character OTP, get as far as decrypting. Shorter
    // answers, a 6-digit code or an empty answer fail as decryption, and 65 characters gets its
    // own message. A cancel ends quietly for the first kind but as a failed decryption for the
    // second.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        user = FakeUser();
        user.answers.push_back(c.answer);
        const std::string kind = c.kind;
        const std::string innerKey = kind == "ozmiraoffline" ? OzmiraPassword : yubiKey;

        Open(WriteFile(kind + ".xml", EnvelopeFile(kind, innerKey)));

        // Whatever the outcome, exactly one offline question is asked, with no account name, and
        // nothing is sent to the service.
        ASSERT_EQ(user.requests.size(), 1u);
        EXPECT_EQ(
            user.requests[0].kind, kind == "ozmiraoffline" ? SecondFactorKind::Ozmira : SecondFactorKind::YubiKey);
        EXPECT_TRUE(user.requests[0].offline);
        EXPECT_TRUE(user.requests[0].accountName.empty());
        EXPECT_TRUE(user.serverRequests.empty());

        // The default is "unset" so that a missing property can be told apart from the empty
        // string the failure cases expect.
        const wxString typeAfter = properties.GetString(wxS("encrypteddatatypetemp"), wxS("unset"));
        switch (c.outcome) {
        case Opens: {
            EXPECT_TRUE(user.messages.empty());
            ASSERT_EQ(user.documents.size(), 1u);
            VaultData vault;
            ASSERT_TRUE(Parses(user.documents[0], vault));
            ASSERT_EQ(vault.accounts.size(), 1u);
            EXPECT_EQ(vault.accounts[0].logins.at(0).attributes.Get("p"), "s3cret");
            EXPECT_EQ(typeAfter, wxString::FromUTF8(c.kind));
            break;
        }
        case WrongFactor:
            // What a wrong key decrypts to can still parse as an XML element:
            // it must not reach the parser as a vault.
            EXPECT_TRUE(user.messages.empty());
            EXPECT_TRUE(user.documents.empty());
            // The kind is staged even though nothing was handed over.
            EXPECT_EQ(typeAfter, wxString::FromUTF8(c.kind));
            break;
        case DecryptionFailed:
            ExpectOnlyDecryptionFailed();
            EXPECT_EQ(typeAfter, wxS(""));
            break;
        case InvalidBox:
            ASSERT_EQ(user.messages.size(), 1u);
            EXPECT_EQ(user.messages[0].caption, wxS("Invalid Ozmira Offline Password"));
            EXPECT_EQ(user.messages[0].text,
                wxS("The Ozmira Offline Password you provided is invalid.\n\nWhen using Ozmira, ensure that "
                    "you press the 'Copy Offline Password' button and not the 'Generate One Time Password' "
                    "button."));
            EXPECT_TRUE(user.documents.empty());
            break;
        case Nothing:
            EXPECT_TRUE(user.messages.empty());
            EXPECT_TRUE(user.documents.empty());
            break;
        }
    }
}

// XML writers commonly put a line break, other blanks or a comment between the
// declaration and the root element; the envelope keeps them after the
// declaration is cut off, and the right factor must still open the data.
TEST_F(LocalDataOpenerTest, EnvelopesOpenWhateverStandsBetweenTheDeclarationAndTheRoot)
{
    const std::string yubiKey = ToUtf8(
        Sha256Hex(DerivePasswordHash(wxS("OrchidTulipMint"), wxString::FromUTF8(YubiKeyOtp.substr(0, 12).c_str()))));
    // SampleXml begins with XML_DECLARATION, so inserting at its length puts the prolog right
    // after it.
    const size_t declaration = std::strlen(XML_DECLARATION);
    for (const char* prolog : {"\n", "\r\n", "  \t", "\n<!-- written by the service -->\n"}) {
        const std::string xml = SampleXml().insert(declaration, prolog);
        const struct {
            const char* kind;
            std::string innerKey;
            std::string factor;  // empty: the service's "otpsecretkey" opens it
        } cases[] = {
            {"ozmiraoffline", OzmiraPassword, OzmiraPassword},
            {"yubikeyoffline", yubiKey, SameYubiKeyOtp},
            {"ozmiraonline", OzmiraPassword, ""},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.kind) + " after " + ::testing::PrintToString(std::string(prolog)));
            user = FakeUser();
            const std::string envelope = EncryptEnvelope(c.innerKey, xml, true, c.kind);
            // The online kind is fed straight to OpenEnvelopeBody with its inner key. The +6 skips
            // the six characters of "\ndata=" that find located, leaving just the body.
            if (c.factor.empty()) {
                opener.OpenEnvelopeBody(c.innerKey, envelope.substr(envelope.find("\ndata=") + 6));
            } else {
                user.answers.push_back(Answer(true, c.factor));
                Open(WriteFile(std::string(c.kind) + ".xml", Encrypt(key, envelope)));
            }

            EXPECT_TRUE(user.messages.empty());
            ASSERT_EQ(user.documents.size(), 1u);
            // The document must match the XML byte for byte, prolog included.
            EXPECT_EQ(user.documents[0], xml);
            VaultData vault;
            ASSERT_TRUE(Parses(user.documents[0], vault));
            ASSERT_EQ(vault.accounts.size(), 1u);
            EXPECT_EQ(vault.accounts[0].logins.at(0).attributes.Get("p"), "s3cret");
        }
    }
}

TEST_F(LocalDataOpenerTest, OnlineEnvelopesAskTheServiceToVerifyTheOneTimePassword)
{
    const struct {
        const char* label;
        const char* kind;
        SecondFactorAnswer answer;
        const char* command;  // nullptr: nothing is sent
        const char* otpField;
        bool decryptionFailed;
    } cases[] = {
        {"ozmira", "ozmiraonline", Answer(true, "123456"), "fobbetverifyozmiraotp", "ozmiraotp", false},
        {"yubikey", "yubikeyonline", Answer(true, YubiKeyOtp), "fobbetverifyyubikeyotp", "yubikeyotp", false},
        {"ozmira cancelled", "ozmiraonline", Answer(false, "123456"), nullptr, nullptr, false},
        {"ozmira empty", "ozmiraonline", Answer(true, ""), nullptr, nullptr, true},
        {"yubikey cancelled", "yubikeyonline", Answer(false, YubiKeyOtp), nullptr, nullptr, true},
        {"yubikey 45 characters", "yubikeyonline", Answer(true, YubiKeyOtp + "c"), nullptr, nullptr, true},
    };
    // Each case gets its own Properties and opener. The local reference hides the fixture's
    // properties, so the checks below read the fresh ones.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        Properties freshProperties;
        LocalDataOpener freshOpener(freshProperties, user);
        Properties& properties = freshProperties;
        user = FakeUser();
        user.answers.push_back(c.answer);
        // Every envelope here uses the offline password as its inner key. It is never opened; only
        // what goes to the service is checked.
        const std::string envelope = EncryptEnvelope(OzmiraPassword, SampleXml(), true, c.kind);

        Open(WriteFile(std::string(c.kind) + ".xml", Encrypt(key, envelope)), Email, freshOpener);

        ASSERT_EQ(user.requests.size(), 1u);
        EXPECT_FALSE(user.requests[0].offline);
        EXPECT_TRUE(user.documents.empty());
        // An empty answer, a cancelled second kind or a 45-character OTP also show Decryption
        // Failed. A cancelled first kind shows nothing.
        if (c.decryptionFailed)
            ExpectOnlyDecryptionFailed();
        if (!c.command) {
            EXPECT_TRUE(user.serverRequests.empty());
            EXPECT_FALSE(properties.HasString(wxS("encryptedonlinedata")));
            continue;
        }
        EXPECT_TRUE(user.messages.empty());
        // While the request is out, progress stays shown and the envelope body waits in
        // encryptedonlinedata with its kind staged.
        EXPECT_TRUE(user.progressShown);
        const std::string body = envelope.substr(envelope.find("\ndata=") + 6);
        EXPECT_EQ(properties.GetString(wxS("encryptedonlinedata"), wxS("")), wxString::FromUTF8(body.c_str()));
        EXPECT_EQ(properties.GetString(wxS("encrypteddatatypetemp"), wxS("")), wxString::FromUTF8(c.kind));
        ASSERT_EQ(user.serverRequests.size(), 1u);
        EXPECT_EQ(user.serverRequests[0].command, wxString::FromUTF8(c.command));
        const std::map<wxString, wxString> fields = {
            {wxS("email"), Email}, {wxString::FromUTF8(c.otpField), c.answer.text}};
        // Only the email and the one-time password are sent, under a field name that depends on
        // the kind.
        EXPECT_EQ(user.serverRequests[0].fields, fields);
    }
}

class LocalAccountFilesTest : public TempHomeTest {
protected:
    std::string DataFolder() const { return home.DataHome() + "/Tessarin/"; }

    void Touch(const std::string& name) const { std::ofstream(DataFolder() + name) << "x"; }
};

TEST_F(LocalAccountFilesTest, ListsExactSuffixesDirectlyInTheDataFolder)
{
    wxString folder;
    ASSERT_TRUE(GetDataFolder(folder));
    // Only names ending in the two lower-case suffixes count, hidden and empty-prefix names
    // included. Other case spellings, longer suffixes, other files and a folder with a matching
    // name are left out.
    for (const char* name : {"a_tsn.act.xml", "b_tsn.act.sxml", "_tsn.act.xml", ".hidden_tsn.act.xml",
             "x_tsn.act.xml.bak", "c_TSN.ACT.XML", "d_tsn.act.SXML", "notes.txt"})
        Touch(name);
    ASSERT_EQ(mkdir((DataFolder() + "sub_tsn.act.xml").c_str(), 0700), 0);

    std::vector<wxString> files = LocalDataOpener::GetLocalAccountFiles();

    // Sorted, since the listing order is not part of what is checked.
    std::sort(files.begin(), files.end());
    std::vector<wxString> expected;
    for (const char* name : {".hidden_tsn.act.xml", "_tsn.act.xml", "a_tsn.act.xml", "b_tsn.act.sxml"})
        expected.push_back(wxString::FromUTF8((DataFolder() + name).c_str()));
    EXPECT_EQ(files, expected);
}

TEST_F(LocalAccountFilesTest, ReportsAFolderWithoutFiles)
{
    wxString folder;
    ASSERT_TRUE(GetDataFolder(folder));
    // The folder holds only a subfolder, so there is no file to list.
    ASSERT_EQ(mkdir((DataFolder() + "only_a_folder").c_str(), 0700), 0);
    // Cleared so that only reports made by the call below are searched.
    Diagnostics::Instance().ClearCollected();

    EXPECT_TRUE(LocalDataOpener::GetLocalAccountFiles().empty());

    const std::vector<wxString> reports = Diagnostics::Instance().CollectedMessages();
    const wxString expected = wxS("GetLocalAccountFiles() : GetAllFiles() failed dir=") + folder;
    // A substring match, so whatever the diagnostics add around the entry does not matter.
    EXPECT_TRUE(
        std::any_of(reports.begin(), reports.end(), [&](const wxString& entry) { return entry.Contains(expected); }));
}

}  // namespace
