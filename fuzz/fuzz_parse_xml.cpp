#include "fuzz/FuzzSupport.h"
#include "vault/VaultData.h"
#include "vault/VaultParser.h"

#include <cstddef>
#include <cstdint>
#include <string>

// The whole document parser (XML, or "TSB64" binary) on arbitrary text.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    VaultData vault;
    ParseXml(std::move(text), vault, FuzzSupport::KeyedProperties());
    FuzzSupport::ForgetReports();
    return 0;
}
