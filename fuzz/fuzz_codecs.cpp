#include "crypto/Codecs.h"
#include "crypto/VaultCrypto.h"
#include "fuzz/FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

// The first byte picks Decrypt's base64 and CBC flags; the rest is the text
// given to every decoder. Base64 must round-trip whatever it encodes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const bool base64 = data[0] & 1;
    const bool cbc = data[0] & 2;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);

    std::vector<unsigned char> decoded(text.size() + 1, 0);
    if (Base64Decode(decoded.data(), text.data(), text.size()) > text.size())
        abort();
    Base64Decode(text.data(), text.size());

    const std::string encoded = Base64Encode(text.data(), text.size());
    if (Base64Decode(encoded.data(), encoded.size()) != text)
        abort();

    std::string bytes;
    hex2bin(text, bytes);

    Decrypt(FuzzSupport::KeyHex, text.data(), text.size(), base64, cbc);
    FuzzSupport::ForgetReports();
    return 0;
}
