/*
 * Tests how FreedMemoryFill judges and rewrites two environment values: the glibc malloc tunables
 * list and GLib's slice option list. For each case the judgment must match, and the value built
 * from the case must itself judge as arranged, so applying it once is enough.
 */
#include "platform/FreedMemoryFill.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The cases show this value sets glibc.malloc.tcache_count to 0 and glibc.malloc.hugetlb to 1.
const std::string Ours = FreedMemoryFill::TunablesValue;

// The settings count as they take effect, not as text: a later setting of
// a name overrides an earlier one, and only whole names and numbers count.
TEST(FreedMemoryFillTest, TunablesCountByTheirEffectiveValues)
{
    struct Case {
        const char* what;
        const char* tunables;
        bool arranged;
    };
    // Later settings win: a tcache_count of 9 after ours undoes it, while one before ours does
    // not.
    const std::string overridden = Ours + ":glibc.malloc.tcache_count=9";
    const std::string overriddenEarlier = "glibc.malloc.tcache_count=9:" + Ours;
    const std::string otherName = "x" + Ours;
    const std::string hugetlbOff = Ours + ":glibc.malloc.hugetlb=0";
    const std::string noValueAfter = Ours + ":glibc.malloc.tcache_count";
    const std::string withOthers = "glibc.malloc.arena_max=2:" + Ours + ":glibc.malloc.mmap_threshold=131072";
    // Numbers count by value, so 00 is 0 and 0x1 is 1; a longer name, or a value that is not a
    // number, does not count.
    const Case cases[] = {
        {"unset", nullptr, false},
        {"empty", "", false},
        {"ours", Ours.c_str(), true},
        {"ours in another order", "glibc.malloc.hugetlb=1:glibc.malloc.tcache_count=0", true},
        {"numbers written otherwise", "glibc.malloc.tcache_count=00:glibc.malloc.hugetlb=0x1", true},
        {"among other tunables", withOthers.c_str(), true},
        {"the cache turned on again after ours", overridden.c_str(), false},
        {"the cache turned on before ours", overriddenEarlier.c_str(), true},
        {"large pages turned off again", hugetlbOff.c_str(), false},
        {"a name without a value after ours", noValueAfter.c_str(), true},
        {"a longer name", otherName.c_str(), false},
        {"only the cache", "glibc.malloc.tcache_count=0", false},
        {"not a number", "glibc.malloc.tcache_count=zero:glibc.malloc.hugetlb=1", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(FreedMemoryFill::TunablesArranged(c.tunables), c.arranged);
        const std::string arranged = FreedMemoryFill::TunablesArrangedFrom(c.tunables);
        EXPECT_TRUE(FreedMemoryFill::TunablesArranged(arranged.c_str())) << arranged;
        // The built value starts with the user's own list and a colon, so ours comes after it and
        // wins.
        if (c.tunables && *c.tunables) {
            EXPECT_EQ(arranged.rfind(std::string(c.tunables) + ":", 0), 0u) << arranged;
        }
    }
}

// The slice allocator's option counts as GLib reads the list, where "all"
// turns on every option but those named; the arranged value keeps the
// user's other options.
TEST(FreedMemoryFillTest, SliceOptionCountsAsGLibReadsIt)
{
    struct Case {
        const char* slice;
        bool arranged;
        const char* arrangedFrom;
    };
    // Names match without regard to case and may be split by commas, colons, semicolons or spaces;
    // "all" turns everything on, so naming always-malloc after it turns that one off, and the
    // built value then drops the name rather than adding one.
    const Case cases[] = {
        {nullptr, false, "always-malloc"},
        {"", false, "always-malloc"},
        {"always-malloc", true, "always-malloc"},
        {"debug-blocks:ALWAYS_MALLOC", true, "debug-blocks,always-malloc"},
        {"debug-blocks", false, "debug-blocks,always-malloc"},
        {"all", true, "all"},
        {"all,always-malloc", false, "all"},
        {"always-malloc; all ,debug-blocks", false, "all,debug-blocks"},
        {"always-mallocs", false, "always-mallocs,always-malloc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slice ? c.slice : "unset");
        EXPECT_EQ(FreedMemoryFill::SliceArranged(c.slice), c.arranged);
        const std::string arranged = FreedMemoryFill::SliceArrangedFrom(c.slice);
        EXPECT_EQ(arranged, c.arrangedFrom);
        EXPECT_TRUE(FreedMemoryFill::SliceArranged(arranged.c_str()));
    }
}

}  // namespace
