/*
 * Tests Sha2Digest, which is used in the order Init, any number of Update calls, then Final. After
 * Final, HexDigest and Digest give the result. It is checked against NIST vectors and against
 * OpenSSL's SHA256 for many lengths split at random. Further tests cover calls made without Init
 * and repeated calls to Final.
 */
#include "crypto/Sha2Digest.h"

#include "tests/crypto/CryptoTestHelpers.h"

#include <gtest/gtest.h>
#include <openssl/sha.h>

#include <stdexcept>

namespace {

// Runs the full call sequence over one message and returns the hex digest.
std::string Digest(const std::string& message)
{
    Sha2Digest digest;
    digest.Init();
    digest.Update(message.data(), message.size());
    digest.Final();
    return digest.HexDigest();
}

}  // namespace

TEST(Sha2DigestTest, MatchesNistVectors)
{
    struct Case {
        std::string message;
        const char* hex;
    };
    const Case cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
            "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message.substr(0, 20));
        EXPECT_EQ(c.hex, Digest(c.message));
    }
}

// Lengths around the 55/56/64-byte padding boundaries, fed in uneven pieces.
TEST(Sha2DigestTest, MatchesOpenSslForAnySplitOfTheInput)
{
    std::mt19937 rng(7);
    for (size_t length = 0; length <= 300; ++length) {
        SCOPED_TRACE(length);
        const Bytes data = RandomBytes(rng, length);
        Sha2Digest digest;
        digest.Init();
        size_t done = 0;
        while (done < length) {
            // Pieces run from 0 to 69 bytes, so empty updates and splits across the 64-byte block
            // both occur.
            const size_t piece = std::min<size_t>(length - done, rng() % 70);
            digest.Update(data.data() + done, piece);
            done += piece;
        }
        digest.Final();

        unsigned char expected[SHA256_DIGEST_LENGTH];
        SHA256(data.data(), data.size(), expected);
        ASSERT_EQ(ToHex(expected, sizeof(expected)), digest.HexDigest());
        // Digest gives the 32 raw bytes of the same result.
        ASSERT_EQ(ToHex(expected, sizeof(expected)), ToHex(digest.Digest(), 32));
    }
}

TEST(Sha2DigestTest, RefusesUseWithoutInit)
{
    Sha2Digest digest;
    for (int step = 0; step < 2; ++step) {
        // Update and Final without Init must each throw runtime_error; ADD_FAILURE runs only when
        // no exception comes.
        try {
            if (step == 0)
                digest.Update("x", 1);
            else
                digest.Final();
            ADD_FAILURE() << "no exception at step " << step;
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ("Invalid SHA_TYPE type!", e.what());
        }
    }
}

TEST(Sha2DigestTest, SecondFinalKeepsTheResult)
{
    Sha2Digest digest;
    digest.Init();
    digest.Update("abc", 3);
    digest.Final();
    // A second Final must leave the digest of abc unchanged.
    digest.Final();
    EXPECT_EQ("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad", digest.HexDigest());
    // Init resets the state, so Init followed by Final alone gives the digest of the empty
    // message.
    digest.Init();
    digest.Final();
    EXPECT_EQ("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855", digest.HexDigest());
}
