/*
 * Checks CRijndael against published AES vectors and against OpenSSL's EVP ciphers through the
 * shared helpers. Each test first calls SetKey with a key of 16, 24 or 32 bytes and a 16-byte
 * chain block. It then uses the one-block calls, or Encrypt and Decrypt over a buffer with a mode.
 * Between calls the object keeps a chain register that SetKey reloads, and the CBC test relies on
 * it. The failure test fixes each encryptionerror message and the order of the checks, and
 * requires that a failing call writes nothing.
 */
#include "crypto/CRijndael.h"
#include "crypto/encryptionerror.h"

#include "tests/crypto/CryptoTestHelpers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace {

// Sixteen zero bytes used as the chain block where a test needs none, as with the ECB-only
// vectors.
const Bytes kZeroChain(16, 0);

struct KnownAnswer {
    const char* name;
    const char* key;
    const char* plain;
    const char* cipher;
};

// FIPS-197 appendix B and the example vectors of appendix C.
const KnownAnswer kKnownAnswers[] = {
    {"AppendixB_128", "2b7e151628aed2a6abf7158809cf4f3c", "3243f6a8885a308d313198a2e0370734",
        "3925841d02dc09fbdc118597196a0b32"},
    {"AppendixC1_128", "000102030405060708090a0b0c0d0e0f", "00112233445566778899aabbccddeeff",
        "69c4e0d86a7b0430d8cdb78070b4c55a"},
    {"AppendixC2_192", "000102030405060708090a0b0c0d0e0f1011121314151617", "00112233445566778899aabbccddeeff",
        "dda97ca4864cdfe06eaf70a0ec0d7191"},
    {"AppendixC3_256", "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f",
        "00112233445566778899aabbccddeeff", "8ea2b7ca516745bfeafc49904b496089"},
};

// Returns the text of the encryptionerror the action throws; other exception types pass through.
// The text returned when nothing is thrown matches no expected message, so a missing error shows
// as a plain mismatch.
std::string RaisedMessage(const std::function<void()>& action)
{
    try {
        action();
    } catch (const encryptionerror& e) {
        return e.what();
    }
    return "(nothing raised)";
}

}  // namespace

TEST(CRijndaelTest, MatchesFips197KnownAnswers)
{
    // Each vector goes through the one-block calls and through the buffer calls with exactly one
    // block, both ways, so the two paths must agree.
    for (const KnownAnswer& v : kKnownAnswers) {
        SCOPED_TRACE(v.name);
        const Bytes key = FromHex(v.key);
        const Bytes plain = FromHex(v.plain);
        CRijndael aes;
        aes.SetKey(key.data(), kZeroChain.data(), static_cast<int>(key.size()));

        Bytes out(16);
        aes.EncryptBlock(plain.data(), out.data());
        EXPECT_EQ(v.cipher, ToHex(out));
        Bytes back(16);
        aes.DecryptBlock(out.data(), back.data());
        EXPECT_EQ(v.plain, ToHex(back));

        // Encrypt without a mode must give the ECB result.
        aes.Encrypt(plain.data(), out.data(), 16);
        EXPECT_EQ(v.cipher, ToHex(out));
        aes.Decrypt(out.data(), back.data(), 16, CRijndael::ECB);
        EXPECT_EQ(v.plain, ToHex(back));
    }
}

TEST(CRijndaelTest, MatchesOpenSslOnRandomBuffers)
{
    std::mt19937 rng(1234);
    // Counts include one block, odd counts and 257 blocks; OpenSSL runs with padding off, so
    // outputs keep the input's exact length.
    for (size_t keyLength : {16u, 24u, 32u}) {
        for (size_t blocks : {1u, 2u, 3u, 7u, 64u, 257u}) {
            SCOPED_TRACE(testing::Message() << "key " << keyLength << " blocks " << blocks);
            const Bytes key = RandomBytes(rng, keyLength);
            const Bytes iv = RandomBytes(rng, 16);
            const Bytes data = RandomBytes(rng, blocks * 16);
            Bytes out(data.size());

            CRijndael aes;
            aes.SetKey(key.data(), iv.data(), static_cast<int>(keyLength));
            aes.Encrypt(data.data(), out.data(), data.size());
            EXPECT_EQ(EvpCrypt(EvpEcb(keyLength), true, key, nullptr, data, false), out);

            aes.Decrypt(data.data(), out.data(), data.size(), CRijndael::ECB);
            EXPECT_EQ(EvpCrypt(EvpEcb(keyLength), false, key, nullptr, data, false), out);

            // The CBC result must start from the iv given to SetKey, which holds only if the ECB
            // calls above left the chain register alone.
            aes.Decrypt(data.data(), out.data(), data.size(), CRijndael::CBC);
            EXPECT_EQ(EvpCrypt(EvpCbc(keyLength), false, key, iv.data(), data, false), out);
        }
    }
}

// The chain register carries over between CBC calls, ECB neither reads nor
// moves it, and a new key set-up puts the given chain block back.
TEST(CRijndaelTest, CbcChainCarriesOverUntilNextSetKey)
{
    // Ten blocks are decrypted as three CBC blocks, then two ECB probes, then the last seven
    // blocks. The output equals OpenSSL's single pass only if the second CBC call starts from the
    // last ciphertext block of the first.
    std::mt19937 rng(99);
    const Bytes key = RandomBytes(rng, 32);
    const Bytes iv = RandomBytes(rng, 16);
    const Bytes data = RandomBytes(rng, 10 * 16);
    const Bytes expected = EvpCrypt(EVP_aes_256_cbc(), false, key, iv.data(), data, false);

    CRijndael aes;
    aes.SetKey(key.data(), iv.data(), 32);
    Bytes out(data.size());
    aes.Decrypt(data.data(), out.data(), 3 * 16, CRijndael::CBC);
    Bytes ecb1(16), ecb2(16);
    aes.Decrypt(data.data(), ecb1.data(), 16, CRijndael::ECB);
    aes.Decrypt(data.data(), ecb2.data(), 16, CRijndael::ECB);
    EXPECT_EQ(ecb1, ecb2);
    aes.Decrypt(data.data() + 48, out.data() + 48, data.size() - 48, CRijndael::CBC);
    EXPECT_EQ(expected, out);

    // SetKey with the same iv resets the chain, so a full pass from the start matches again.
    aes.SetKey(key.data(), iv.data(), 32);
    Bytes again(data.size());
    aes.Decrypt(data.data(), again.data(), data.size(), CRijndael::CBC);
    EXPECT_EQ(expected, again);
}

// Each case must raise its exact message and leave out at 0xee. Cases that break two rules show
// the order: a null key with length 20 reports the empty key. An object with no key reports that
// before the bad lengths 17 or 0. Zero bytes count as not a multiple of the block size.
TEST(CRijndaelTest, ReportsFailuresInCheckOrderWithoutWriting)
{
    const Bytes key(32, 7);
    Bytes in(64, 1);
    Bytes out(64, 0xee);
    CRijndael fresh;
    CRijndael keyed;
    keyed.SetKey(key.data(), kZeroChain.data(), 32);

    struct Case {
        const char* name;
        std::function<void()> action;
        const char* message;
    };
    const Case cases[] = {
        {"null key before bad length", [&] { fresh.SetKey(nullptr, kZeroChain.data(), 20); }, "Empty key"},
        {"key length 20", [&] { fresh.SetKey(key.data(), kZeroChain.data(), 20); }, "Incorrect key length"},
        {"key length 0", [&] { fresh.SetKey(key.data(), kZeroChain.data(), 0); }, "Incorrect key length"},
        {"encrypt before key, bad length", [&] { fresh.Encrypt(in.data(), out.data(), 17); }, "Object not Initialized"},
        {"decrypt before key, zero length", [&] { fresh.Decrypt(in.data(), out.data(), 0); }, "Object not Initialized"},
        {"encrypt block before key", [&] { fresh.EncryptBlock(in.data(), out.data()); }, "Object not Initialized"},
        {"decrypt block before key", [&] { fresh.DecryptBlock(in.data(), out.data()); }, "Object not Initialized"},
        {"xor before key", [&] { fresh.Xor(in.data(), out.data()); }, "Object not Initialized"},
        {"encrypt 0 bytes", [&] { keyed.Encrypt(in.data(), out.data(), 0); }, "Data not multiple of Block Size"},
        {"encrypt 17 bytes", [&] { keyed.Encrypt(in.data(), out.data(), 17); }, "Data not multiple of Block Size"},
        {"decrypt ECB 0 bytes", [&] { keyed.Decrypt(in.data(), out.data(), 0); }, "Data not multiple of Block Size"},
        {"decrypt CBC 17 bytes", [&] { keyed.Decrypt(in.data(), out.data(), 17, CRijndael::CBC); },
            "Data not multiple of Block Size"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.message, RaisedMessage(c.action));
        EXPECT_EQ(Bytes(64, 0xee), out);
    }

    // A failed key set-up leaves the earlier key in place.
    EXPECT_EQ("Incorrect key length", RaisedMessage([&] { keyed.SetKey(in.data(), kZeroChain.data(), 20); }));
    // After the failed SetKey the object still uses the 32-byte key of sevens, matching OpenSSL's
    // AES-256 ECB on sixteen bytes of one.
    keyed.Encrypt(in.data(), out.data(), 16);
    EXPECT_EQ(ToHex(EvpCrypt(EVP_aes_256_ecb(), true, key, nullptr, Bytes(16, 1), false)), ToHex(out.data(), 16));
}
