#include "fuzz/FuzzSupport.h"
#include "vault/VaultData.h"
#include "vault/VaultParser.h"

#include <cstddef>
#include <cstdint>

// The binary account reader on raw bytes: every length it reads comes from
// the input.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    VaultData vault;
    ParseBinaryAccounts(data, size, vault, FuzzSupport::KeyedProperties());
    FuzzSupport::ForgetReports();
    return 0;
}
