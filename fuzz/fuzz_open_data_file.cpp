#include "app/Properties.h"
#include "fuzz/FuzzSupport.h"
#include "platform/FileDescriptor.h"
#include "ui/open/LocalDataOpener.h"
#include "ui/open/OpenUser.h"
#include "vault/VaultData.h"
#include "vault/VaultParser.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The second factors the starting corpus's envelopes were made with.
const char* const kOzmiraOfflinePassword = "202122232425262728292a2b2c2d2e2f303132333435363738393a3b3c3d3e3f";
const char* const kYubiKeyOtp = "ccccccfuzzkejhgfedcbajhgfedcbajhgfedcbajhgfe";

// Answers every question at once and keeps what it is handed.
class ScriptedUser : public OpenUser {
public:
    void ShowMessage(const wxString&, const wxString&, MessageIcon) override {}
    SecondFactorAnswer AskSecondFactor(const SecondFactorRequest& request) override
    {
        SecondFactorAnswer answer;
        answer.accepted = true;
        answer.text =
            wxString::FromUTF8(request.kind == SecondFactorKind::YubiKey ? kYubiKeyOtp : kOzmiraOfflinePassword);
        return answer;
    }
    void HandOverDocument(std::string document) override { documents.push_back(std::move(document)); }
    void ShowProgress() override {}
    void CloseProgress() override {}
    void ShowFieldError(OpenField, const wxString&) override {}
    void RememberCredentials() override {}
    void PostServerRequest(const wxString&, const std::map<wxString, wxString>&) override {}
    bool KeepsEncryptedCopy() const override { return keepsCopy; }

    std::vector<std::string> documents;
    bool keepsCopy = true;
};

void WriteFile(const std::string& path, const uint8_t* data, size_t size)
{
    FileDescriptor file(open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    if (!file.IsOpen() || !FileDescriptor::WriteAll(file.Get(), data, size))
        abort();
}

std::string FilePath(bool sxml)
{
    return std::string(std::getenv("XDG_DATA_HOME")) + (sxml ? "/fuzz_tsn.act.sxml" : "/fuzz_tsn.act.xml");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSupport::UsePrivateHome();
    mkdir(std::getenv("XDG_DATA_HOME"), 0700);
    return 0;
}

// The first byte chooses the file name's ending (bit 0: ".sxml") and whether
// the encrypted copy is kept (bit 1 clear: kept, so the file is decrypted in
// a copy; set: in its own buffer); the rest is the file. The open flow runs as the open window runs it, and every
// document it hands over is parsed as the main window parses it.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const std::string path = FilePath(data[0] & 1);
    WriteFile(path, data + 1, size - 1);

    Properties properties;
    ScriptedUser user;
    user.keepsCopy = (data[0] & 2) == 0;
    LocalDataOpener opener(properties, user);
    opener.OpenLocalData(
        wxString::FromUTF8(FuzzSupport::Email), wxString::FromUTF8(FuzzSupport::KeyHex), wxString::FromUTF8(path));
    for (const std::string& document : user.documents) {
        VaultData vault;
        ParseXml(document, vault, FuzzSupport::KeyedProperties());
    }
    FuzzSupport::ForgetReports();
    return 0;
}
