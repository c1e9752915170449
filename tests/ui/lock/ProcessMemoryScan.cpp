/*
 * Searches the readable and writable mappings of another process for given byte strings, and shows
 * the bytes around a found address. Find indexes every needle by its first eight bytes, in a hash
 * map and in a bitset filter that turns most memory positions away with a single bit test. It then
 * reads each region from /proc/PID/mem in chunks that overlap by the longest needle, so a match
 * that crosses a chunk boundary is still seen whole. InEveryEncoding decodes one UTF-8 text to
 * code points once and re-encodes them as UTF-16LE and UTF-32LE.
 */
#include "tests/ui/lock/ProcessMemoryScan.h"

#include <fcntl.h>
#include <unistd.h>

#include <bitset>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <unordered_map>

namespace {

// Needles are keyed on their first eight bytes, read as one 64-bit word, so Find refuses any
// shorter needle.
constexpr size_t KeyBytes = 8;
// Each read asks for this much plus the longest needle, but match starts are only tried in the
// first ChunkBytes.
constexpr size_t ChunkBytes = 8 * 1024 * 1024;
// The filter has 2^22 bits (512 KiB), which is why Find allocates it on the heap.
constexpr int FilterBits = 22;

// Decodes by the lead byte alone: below 0x80 one byte, below 0xE0 two, below 0xF0 three, else
// four. Continuation bytes are not checked, and a sequence cut off at the end keeps the bits read
// so far. Example: C3 A9 gives length 2, then 0xC3 & 0x1F = 3, then 3 << 6 | 0x29 = 0xE9.
std::vector<char32_t> CodePoints(const std::string& utf8)
{
    std::vector<char32_t> points;
    for (size_t i = 0; i < utf8.size();) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        const size_t length = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        // The mask keeps the lead byte's payload bits: 0x1F for two bytes, 0x0F for three, 0x07
        // for four.
        char32_t point = length == 1 ? c : c & (0x3F >> (length - 1));
        for (size_t k = 1; k < length && i + k < utf8.size(); ++k)
            point = point << 6 | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        points.push_back(point);
        i += length;
    }
    return points;
}

void AppendLittleEndian(std::string& out, uint32_t value, size_t bytes)
{
    for (size_t i = 0; i < bytes; ++i)
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// Points above 0xFFFF become a surrogate pair. Example: U+1F600 gives rest 0xF600, a high unit of
// 0xD800 | 0x3D = 0xD83D and a low unit of 0xDC00 | 0x200 = 0xDE00.
std::string Utf16(const std::vector<char32_t>& points)
{
    std::string out;
    for (const char32_t point : points) {
        if (point < 0x10000) {
            AppendLittleEndian(out, point, 2);
            continue;
        }
        const uint32_t rest = point - 0x10000;
        AppendLittleEndian(out, 0xD800 | (rest >> 10), 2);
        AppendLittleEndian(out, 0xDC00 | (rest & 0x3FF), 2);
    }
    return out;
}

std::string Utf32(const std::vector<char32_t>& points)
{
    std::string out;
    for (const char32_t point : points)
        AppendLittleEndian(out, point, 4);
    return out;
}

// memcpy allows an unaligned position; needles and memory are both read in host byte order, so
// their keys compare equal.
uint64_t KeyAt(const char* at)
{
    uint64_t key;
    std::memcpy(&key, at, KeyBytes);
    return key;
}

size_t FilterSlot(uint64_t key)
{
    // Multiplicative hashing: the top FilterBits bits of the 64-bit product, so every key lands in
    // 0 to 2^22 - 1.
    return static_cast<size_t>((key * 0x9E3779B97F4A7C15ULL) >> (64 - FilterBits));
}

// One mapping, end exclusive as in the maps file, with its whole maps line kept to report hits.
struct Region {
    uint64_t from = 0;
    uint64_t to = 0;
    std::string line;
};

// Keeps only mappings whose permissions begin with "rw"; an unreadable maps file yields no
// regions. Example: "7f00-7f80 rw-p ..." gives from 0x7f00 and to 0x7f80.
std::vector<Region> WritableRegions(pid_t pid)
{
    std::vector<Region> regions;
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    std::string line;
    while (std::getline(maps, line)) {
        std::istringstream fields(line);
        std::string range, permissions;
        fields >> range >> permissions;
        if (permissions.size() < 2 || permissions[0] != 'r' || permissions[1] != 'w')
            continue;
        const size_t dash = range.find('-');
        Region region;
        region.from = std::stoull(range.substr(0, dash), nullptr, 16);
        region.to = std::stoull(range.substr(dash + 1), nullptr, 16);
        region.line = line;
        regions.push_back(region);
    }
    return regions;
}

}  // namespace

std::vector<ProcessMemoryScan::Needle> ProcessMemoryScan::InEveryEncoding(
    const std::string& label, const std::string& utf8)
{
    const std::vector<char32_t> points = CodePoints(utf8);
    return {{label + " (UTF-8)", utf8}, {label + " (UTF-16)", Utf16(points)}, {label + " (UTF-32)", Utf32(points)}};
}

// The window starts before bytes ahead of address, clamped at zero. The result is empty when the
// memory file cannot be opened, and shorter when pread stops early.
std::string ProcessMemoryScan::Around(pid_t pid, uint64_t address, size_t before, size_t after)
{
    const int memory = open(("/proc/" + std::to_string(pid) + "/mem").c_str(), O_RDONLY);
    if (memory < 0)
        return std::string();
    const uint64_t from = address > before ? address - before : 0;
    std::string bytes(before + after, '\0');
    const ssize_t got = pread(memory, bytes.data(), bytes.size(), static_cast<off_t>(from));
    close(memory);
    bytes.resize(got > 0 ? static_cast<size_t>(got) : 0);
    for (char& c : bytes) {
        // Where char is signed, bytes of 0x80 and above are negative and are caught by the first
        // test.
        if (c < 0x20 || c > 0x7e)
            c = '.';
    }
    return bytes;
}

bool ProcessMemoryScan::Find(pid_t pid, const std::vector<Needle>& needles, std::vector<Hit>& hits, std::string& error)
{
    hits.clear();
    std::unordered_map<uint64_t, std::vector<size_t>> byKey;
    auto filter = std::make_unique<std::bitset<size_t{1} << FilterBits>>();
    size_t longest = KeyBytes;
    for (size_t i = 0; i < needles.size(); ++i) {
        if (needles[i].bytes.size() < KeyBytes) {
            error = "needle too short: " + needles[i].label;
            return false;
        }
        const uint64_t key = KeyAt(needles[i].bytes.data());
        // Several needles can share a key, for example two texts with the same first eight bytes;
        // each of them is compared below.
        byKey[key].push_back(i);
        filter->set(FilterSlot(key));
        longest = std::max(longest, needles[i].bytes.size());
    }
    const int memory = open(("/proc/" + std::to_string(pid) + "/mem").c_str(), O_RDONLY);
    if (memory < 0) {
        error = std::string("cannot open the process's memory: ") + std::strerror(errno);
        return false;
    }
    size_t bytesRead = 0;
    // Sized once for the largest read, so it is reused for every chunk.
    std::string chunk(ChunkBytes + longest, '\0');
    for (const Region& region : WritableRegions(pid)) {
        for (uint64_t from = region.from; from < region.to; from += ChunkBytes) {
            // Example: for a 16 MiB region with longest 24, the first read asks for 8 MiB + 24
            // bytes, and the second only for the 8 MiB left before region.to.
            const size_t want = static_cast<size_t>(std::min<uint64_t>(ChunkBytes + longest, region.to - from));
            const ssize_t got = pread(memory, chunk.data(), want, static_cast<off_t>(from));
            // A failed or empty read gives up on the rest of this region but goes on with the next
            // ones.
            if (got <= 0)
                break;
            // Overlap bytes are counted twice; the total only decides whether anything was read at
            // all.
            bytesRead += static_cast<size_t>(got);
            const size_t length = static_cast<size_t>(got);
            // A hit starting in the overlap is found by the next chunk.
            const size_t starts = std::min(length, ChunkBytes);
            for (size_t at = 0; at + KeyBytes <= length && at < starts; ++at) {
                const uint64_t key = KeyAt(chunk.data() + at);
                if (!filter->test(FilterSlot(key)))
                    continue;
                const auto candidates = byKey.find(key);
                if (candidates == byKey.end())
                    continue;
                for (const size_t n : candidates->second) {
                    const std::string& bytes = needles[n].bytes;
                    // A needle longer than its key must also fit inside the bytes actually read.
                    if (at + bytes.size() <= length && std::memcmp(chunk.data() + at, bytes.data(), bytes.size()) == 0)
                        hits.push_back({n, from + at, region.line});
                }
            }
        }
    }
    close(memory);
    // Partly unreadable regions are not an error; false comes only when nothing was read at all.
    if (bytesRead == 0) {
        error = "none of the process's memory could be read";
        return false;
    }
    return true;
}
