// Throughput of our AES-256 decryption and SHA-256 beside OpenSSL's EVP on
// the same buffers, and the per-value cost of the vault's attribute path.
//
// OpenSSL reads OPENSSL_ia32cap once, when it initialises, so the figures
// without AES-NI and vector units come from a second run of this program
// started with that variable set ("--child"). Each run times ours and
// OpenSSL's in alternating slices, so both see the same machine load.

#include "crypto/CRijndael.h"
#include "crypto/Codecs.h"
#include "crypto/Sha2Digest.h"
#include "crypto/VaultCrypto.h"

#include <openssl/evp.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr size_t kBufferSize = 1 << 20;
constexpr int kSlices = 12;
constexpr double kSliceSeconds = 0.04;
// Masks AES-NI (bit 57) and SSSE3 (bit 41); OpenSSL's vector AES and its
// SHA extension code both need SSSE3.
constexpr const char* kPlainMask = "~0x200000200000000";

// Each timed call stores one result byte here; as the variable is volatile, the compiler cannot
// drop the work as unused.
volatile unsigned char g_sink;

struct Pair {
    double ours = 0;
    double openssl = 0;
};

// Calls per second of call over one slice.
double Rate(const std::function<void()>& call)
{
    size_t calls = 0;
    const auto start = std::chrono::steady_clock::now();
    double seconds = 0;
    // The loop always runs at least once and only ends after kSliceSeconds, so the division never
    // uses zero seconds.
    do {
        call();
        ++calls;
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    } while (seconds < kSliceSeconds);
    return static_cast<double>(calls) / seconds;
}

// Best slice of each, in MB/s (10^6 bytes), slices alternating.
Pair Compare(size_t bytesPerCall, const std::function<void()>& ours, const std::function<void()>& openssl)
{
    Pair best;
    for (int slice = 0; slice < kSlices; ++slice) {
        // Each slice's rate becomes MB/s, for example 500 calls of 1 MiB in a second giving 524.3
        // MB/s. Keeping the best slice discards slices slowed by other load.
        best.ours = std::max(best.ours, Rate(ours) * static_cast<double>(bytesPerCall) / 1e6);
        best.openssl = std::max(best.openssl, Rate(openssl) * static_cast<double>(bytesPerCall) / 1e6);
    }
    return best;
}

struct Buffers {
    std::vector<unsigned char> key = std::vector<unsigned char>(32);
    std::vector<unsigned char> iv = std::vector<unsigned char>(16);
    std::vector<unsigned char> in = std::vector<unsigned char>(kBufferSize);
    std::vector<unsigned char> out = std::vector<unsigned char>(kBufferSize + 32);

    Buffers()
    {
        // A fixed seed gives identical key, IV and input in this process and in the "--child" one,
        // so both runs time the same bytes.
        std::mt19937 rng(42);
        for (auto* v : {&key, &iv, &in})
            for (auto& b : *v)
                b = static_cast<unsigned char>(rng());
    }
};

Pair CompareDecrypt(Buffers& b, int mode, const EVP_CIPHER* cipher)
{
    CRijndael aes;
    // The key is set once outside the timed lambda, so key set-up is not part of the throughput.
    aes.SetKey(b.key.data(), b.iv.data(), 32);
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    const Pair pair = Compare(
        kBufferSize,
        [&] {
            aes.Decrypt(b.in.data(), b.out.data(), kBufferSize, mode);
            g_sink = b.out[0];
        },
        [&] {
            int length = 0;
            // Each call starts again from the same key and IV, so every timed call decrypts the
            // whole buffer from the beginning.
            EVP_DecryptInit_ex(ctx, cipher, nullptr, b.key.data(), b.iv.data());
            // With padding on, EVP_DecryptUpdate holds back the last block for the final call;
            // off, it decrypts the whole buffer like ours does.
            EVP_CIPHER_CTX_set_padding(ctx, 0);
            EVP_DecryptUpdate(ctx, b.out.data(), &length, b.in.data(), static_cast<int>(kBufferSize));
            g_sink = b.out[0];
        });
    EVP_CIPHER_CTX_free(ctx);
    return pair;
}

Pair CompareSha256(Buffers& b)
{
    return Compare(
        kBufferSize,
        [&] {
            Sha2Digest digest;
            digest.Init();
            digest.Update(b.in.data(), kBufferSize);
            digest.Final();
            g_sink = digest.Digest()[0];
        },
        [&] {
            unsigned char digest[32];
            unsigned int length = 0;
            EVP_Digest(b.in.data(), kBufferSize, digest, &length, EVP_sha256(), nullptr);
            g_sink = digest[0];
        });
}

using Figures = std::map<std::string, Pair>;

Figures MeasureAll()
{
    Buffers b;
    return {{"ecb", CompareDecrypt(b, CRijndael::ECB, EVP_aes_256_ecb())},
        {"cbc", CompareDecrypt(b, CRijndael::CBC, EVP_aes_256_cbc())}, {"sha", CompareSha256(b)}};
}

// Runs this program again with OPENSSL_ia32cap set and reads its figures.
Figures MeasureAllInPlainChild()
{
    Figures figures;
    char self[4096];
    // readlink does not add a terminating NUL, so one byte is kept free for it and added at n.
    const ssize_t n = readlink("/proc/self/exe", self, sizeof(self) - 1);
    if (n <= 0)
        return figures;
    self[n] = '\0';
    std::string command = "OPENSSL_ia32cap='";
    command += kPlainMask;
    command += "' '";
    for (const char* c = self; *c; ++c)
        command += *c == '\'' ? std::string("'\\''") : std::string(1, *c);
    command += "' --child";
    FILE* child = popen(command.c_str(), "r");
    if (child == nullptr)
        return figures;
    char name[16];
    Pair pair;
    // The child prints "name ours openssl" per row. Reading stops at the first line without all
    // three fields, and %15s keeps names within name.
    while (std::fscanf(child, "%15s %lf %lf", name, &pair.ours, &pair.openssl) == 3)
        figures[name] = pair;
    pclose(child);
    return figures;
}

double NanosecondsPerCall(const std::function<void()>& call)
{
    double best = 0;
    for (int slice = 0; slice < kSlices; ++slice)
        best = std::max(best, Rate(call));
    // The best rate turns into time per call: 2,000,000 calls per second is 500 ns.
    return 1e9 / best;
}

void PrintPerValueCosts()
{
    const std::string keyhex = DeriveKeyHex(wxS("bench@example.com"), wxS("bench password")).utf8_string();
    const std::string value = Encrypt(keyhex, "a site name of some length");
    std::string keyBytes;
    hex2bin(keyhex, keyBytes);
    const unsigned char zeros[16] = {};

    const double attribute = NanosecondsPerCall([&] {
        const wxString text = DecryptAttribute(value.data(), value.size(), keyhex);
        g_sink = static_cast<unsigned char>(text.length());
    });
    const double decrypt = NanosecondsPerCall([&] {
        const std::string text = Decrypt(keyhex, value.data(), value.size(), true, false);
        g_sink = static_cast<unsigned char>(text.size());
    });
    const double keySetUp = NanosecondsPerCall([&] {
        // A fresh CRijndael with its key schedule set up each call, which is what reusing one key
        // for every value avoids.
        CRijndael fresh;
        fresh.SetKey(reinterpret_cast<const unsigned char*>(keyBytes.data()), zeros, 32);
    });
    std::printf("Per value, same key every time (%zu base64 characters, 2 blocks):\n", value.size());
    std::printf("  DecryptAttribute, UTF-8 overload   %6.0f ns\n", attribute);
    std::printf("  Decrypt                            %6.0f ns\n", decrypt);
    std::printf("  AES-256 key set-up, saved per call %6.0f ns\n", keySetUp);
}

}  // namespace

int main(int argc, char** argv)
{
    // In child mode only the three rows are printed, in the form MeasureAllInPlainChild reads
    // back.
    if (argc > 1 && std::strcmp(argv[1], "--child") == 0) {
        for (const auto& f : MeasureAll())
            std::printf("%s %.3f %.3f\n", f.first.c_str(), f.second.ours, f.second.openssl);
        return 0;
    }

    Figures normal = MeasureAll();
    Figures plain = MeasureAllInPlainChild();
    // All three rows must come back from the child, or the plain columns below would have nothing
    // to show.
    if (plain.size() != 3) {
        std::fprintf(stderr, "could not run the comparison with OPENSSL_ia32cap=%s\n", kPlainMask);
        return 1;
    }

    std::printf("MB/s over a %zu KiB buffer, best of %d alternating slices.\n", kBufferSize / 1024, kSlices);
    std::printf("\"plain\": a second process with OPENSSL_ia32cap=%s (no AES-NI, no vector units).\n\n", kPlainMask);
    std::printf("%-20s %8s %9s %7s   %8s %9s %7s\n", "", "ours", "OpenSSL", "ratio", "ours", "plain", "ratio");
    const std::pair<const char*, const char*> rows[] = {
        {"ecb", "AES-256 ECB decrypt"}, {"cbc", "AES-256 CBC decrypt"}, {"sha", "SHA-256"}};
    for (const auto& row : rows) {
        const Pair& n = normal[row.first];
        const Pair& p = plain[row.first];
        // A ratio above 1 means ours is faster than OpenSSL on that row.
        std::printf("%-20s %8.1f %9.1f %6.2fx   %8.1f %9.1f %6.2fx\n", row.second, n.ours, n.openssl,
            n.ours / n.openssl, p.ours, p.openssl, p.ours / p.openssl);
    }
    std::printf("\n");
    PrintPerValueCosts();
    return 0;
}
