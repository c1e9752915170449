#include "platform/LargePageArena.h"
#include "platform/ArenaAllocator.h"
#include "platform/LargePages.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

bool Aligned(const void* pointer)
{
    return reinterpret_cast<uintptr_t>(pointer) % alignof(std::max_align_t) == 0;
}

// Pieces of every size, text and aligned ones mixed, never overlap, keep
// what was written into them and are all found in the arena; pieces larger
// than a whole chunk get a chunk of their own.
TEST(LargePageArenaTest, PiecesStayDistinctAlignedAndOwned)
{
    LargePageArena arena;
    struct Piece {
        unsigned char* data;
        size_t size;
    };
    std::vector<Piece> pieces;
    const size_t sizes[] = {1, 3, 16, 17, 100, 4096, 5 * 1024 * 1024, 7, 64 * 1024, 1};
    for (int round = 0; round < 200; ++round) {
        const size_t size = sizes[round % (sizeof sizes / sizeof sizes[0])];
        const bool text = round % 3 == 0;
        void* piece = text ? static_cast<void*>(arena.AllocateBytes(size)) : arena.Allocate(size);
        if (!text) {
            EXPECT_TRUE(Aligned(piece)) << round;
        }
        std::memset(piece, round & 0xff, size);
        pieces.push_back({static_cast<unsigned char*>(piece), size});
    }
    for (size_t i = 0; i < pieces.size(); ++i) {
        const Piece& piece = pieces[i];
        EXPECT_TRUE(arena.Contains(piece.data));
        EXPECT_TRUE(arena.Contains(piece.data + piece.size - 1));
        EXPECT_EQ(piece.data[0], i & 0xff);
        EXPECT_EQ(piece.data[piece.size - 1], i & 0xff);
    }
    int local = 0;
    EXPECT_FALSE(arena.Contains(&local));
    EXPECT_GE(arena.Capacity(), 20u * 5 * 1024 * 1024);
}

TEST(LargePageArenaTest, WipeClearsWhatWasHandedOutAndMovesKeepPieces)
{
    LargePageArena arena;
    char* first = arena.AllocateBytes(10);
    std::memcpy(first, "secret one", 10);
    char* big = arena.AllocateBytes(6 * 1024 * 1024);
    std::memset(big, 'x', 6 * 1024 * 1024);

    LargePageArena moved(std::move(arena));
    EXPECT_EQ(arena.Capacity(), 0u);
    EXPECT_FALSE(arena.Contains(first));
    ASSERT_TRUE(moved.Contains(first));
    EXPECT_EQ(std::string(first, 10), "secret one");

    moved.Wipe();
    EXPECT_EQ(std::string(first, 10), std::string(10, '\0'));
    EXPECT_EQ(big[0], '\0');
    EXPECT_EQ(big[6 * 1024 * 1024 - 1], '\0');
    moved.Release();
    EXPECT_EQ(moved.Capacity(), 0u);
}

// An arena that takes over another keeps the other's pieces in place, wipes
// them with its own, and goes on handing out room from its own last chunk.
TEST(LargePageArenaTest, AbsorbedPiecesStayAndAreWipedWithTheRest)
{
    LargePageArena arena;
    char* own = arena.AllocateBytes(8);
    std::memcpy(own, "own text", 8);
    LargePageArena other;
    char* taken = other.AllocateBytes(10);
    std::memcpy(taken, "other text", 10);
    char* takenLarge = other.AllocateBytes(6 * 1024 * 1024);
    std::memset(takenLarge, 'z', 6 * 1024 * 1024);
    char* takenLast = other.AllocateBytes(5);
    std::memcpy(takenLast, "last!", 5);

    arena.Absorb(std::move(other));
    EXPECT_EQ(other.Capacity(), 0u);
    EXPECT_FALSE(other.Contains(taken));
    for (const char* piece : {own, taken, takenLarge, takenLast})
        EXPECT_TRUE(arena.Contains(piece));
    EXPECT_EQ(std::string(taken, 10), "other text");
    char* after = arena.AllocateBytes(4);
    EXPECT_EQ(after, own + 8);

    arena.Wipe();
    EXPECT_EQ(std::string(own, 8), std::string(8, '\0'));
    EXPECT_EQ(std::string(taken, 10), std::string(10, '\0'));
    EXPECT_EQ(takenLarge[6 * 1024 * 1024 - 1], '\0');
    EXPECT_EQ(std::string(takenLast, 5), std::string(5, '\0'));

    LargePageArena empty;
    empty.Absorb(std::move(arena));
    EXPECT_TRUE(empty.Contains(taken));
    EXPECT_EQ(empty.AllocateBytes(1), after + 4);
}

// A container over the arena frees nothing itself; without an arena it is
// an ordinary heap container.
TEST(LargePageArenaTest, AllocatorServesContainersFromTheArenaOrTheHeap)
{
    LargePageArena arena;
    std::vector<uint32_t, ArenaAllocator<uint32_t>> inArena{ArenaAllocator<uint32_t>(&arena)};
    std::vector<uint32_t, ArenaAllocator<uint32_t>> onHeap;
    for (uint32_t i = 0; i < 100000; ++i) {
        inArena.push_back(i);
        onHeap.push_back(i);
    }
    EXPECT_TRUE(arena.Contains(inArena.data()));
    EXPECT_FALSE(arena.Contains(onHeap.data()));
    EXPECT_TRUE(std::equal(inArena.begin(), inArena.end(), onHeap.begin(), onHeap.end()));

    decltype(onHeap) taken;
    taken = std::move(inArena);
    EXPECT_TRUE(arena.Contains(taken.data()));
    EXPECT_EQ(taken.size(), 100000u);
}

// The room asked for is there, the content kept, in large pages or not,
// made resident ahead or not.
TEST(LargePageArenaTest, ReserveLargeKeepsTheText)
{
    for (const size_t capacity : {size_t{10}, size_t{3 * 1024 * 1024}, size_t{17 * 1024 * 1024 + 5}})
        for (auto reserve : {ReserveLarge, ReserveLargeToFill}) {
            std::string text = "kept";
            reserve(text, capacity);
            EXPECT_GE(text.capacity(), capacity);
            EXPECT_EQ(text, "kept");
            text.resize(capacity, 'y');
            EXPECT_EQ(text.back(), 'y');
        }
}

// Room reserved to be filled is in memory before anything touches it;
// room only reserved is not.
TEST(LargePageArenaTest, RoomToFillIsResidentAtOnce)
{
    auto residentShare = [](const std::string& text) {
        const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
        const uintptr_t begin = reinterpret_cast<uintptr_t>(text.data()) & ~(page - 1);
        const uintptr_t end = reinterpret_cast<uintptr_t>(text.data()) + text.capacity();
        std::vector<unsigned char> pages((end - begin + page - 1) / page);
        if (mincore(reinterpret_cast<void*>(begin), end - begin, pages.data()) != 0)
            return -1.0;
        const auto resident = std::count_if(pages.begin(), pages.end(), [](unsigned char p) { return p & 1; });
        return static_cast<double>(resident) / static_cast<double>(pages.size());
    };
    const size_t size = 32 * 1024 * 1024;
    std::string filled;
    ReserveLargeToFill(filled, size);
    EXPECT_EQ(residentShare(filled), 1.0);
    std::string reserved;
    ReserveLarge(reserved, size);
    EXPECT_LT(residentShare(reserved), 0.5);
}

}  // namespace
