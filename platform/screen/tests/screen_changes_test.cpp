// The union of changed screen areas in the machine: marks merge into their bounding rectangle,
// taking it starts a new one, sides are clipped, an empty mark wakes nobody, and marks from many
// threads racing a taker are never lost.
#include "internal/screen_changes.h"

#include <gtest/gtest.h>
#include <testing/own_machine.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

using platform::ScreenArea;

const std::string kMachine = testing_support::useOwnMachine("screen-changes-test");

TEST(ScreenChanges, MarksMergeIntoOneRectangleUntilTaken) {
    platform::takeScreenChanges();
    struct Case {
        const char* what;
        std::vector<ScreenArea> marks;
        ScreenArea taken;
    };
    const Case cases[] = {
        {"nothing", {}, {}},
        {"one", {{3, 4, 10, 12}}, {3, 4, 10, 12}},
        {"two apart", {{3, 4, 10, 12}, {50, 1, 60, 5}}, {3, 1, 60, 12}},
        {"one inside another", {{0, 0, 100, 100}, {10, 10, 20, 20}}, {0, 0, 100, 100}},
        {"empty ones add nothing", {{5, 5, 5, 9}, {7, 7, 9, 9}, {9, 9, 8, 12}}, {7, 7, 9, 9}},
        {"sides clipped", {{-20, -5, 70000, 30}}, {0, 0, platform::kScreenAreaLimit, 30}},
        {"whole screen", {platform::kWholeScreen, {1, 1, 2, 2}}, platform::kWholeScreen},
    };
    for (const Case& c : cases) {
        for (const ScreenArea& a : c.marks) platform::markScreenChanged(a);
        EXPECT_EQ(platform::takeScreenChanges(), c.taken) << c.what;
        EXPECT_TRUE(platform::takeScreenChanges().empty()) << c.what << ": taken twice";
    }
    platform::markScreenChanged();
    EXPECT_EQ(platform::takeScreenChanges(), platform::kWholeScreen) << "a writer that cannot say";
}

TEST(ScreenChanges, OnlyRealChangesWakeTheWatcher) {
    std::atomic<uint32_t>* counter = platform::screenChangeCounter();
    ASSERT_NE(counter, nullptr);
    const uint32_t before = counter->load();
    platform::markScreenChanged({10, 10, 10, 20});
    EXPECT_EQ(counter->load(), before);
    platform::markScreenChanged({10, 10, 11, 20});
    EXPECT_NE(counter->load(), before);
    platform::takeScreenChanges();
}

// Writers mark single pixels along a diagonal while a reader takes the union again and again:
// the union of everything it took is the bounding rectangle of every mark.
TEST(ScreenChanges, MarksFromRacingThreadsAreNeverLost) {
    platform::takeScreenChanges();
    constexpr int kWriters = 4, kMarks = 2000;
    std::atomic<bool> done{false};
    ScreenArea seen;
    std::thread reader([&] {
        while (!done.load()) seen = platform::unite(seen, platform::takeScreenChanges());
    });
    std::vector<std::thread> writers;
    for (int w = 0; w < kWriters; ++w)
        writers.emplace_back([w] {
            for (int i = 0; i < kMarks; ++i) {
                const int32_t at = w * kMarks + i;
                platform::markScreenChanged({at, at, at + 1, at + 1});
            }
        });
    for (auto& t : writers) t.join();
    done = true;
    reader.join();
    seen = platform::unite(seen, platform::takeScreenChanges());
    EXPECT_EQ(seen, (ScreenArea{0, 0, kWriters * kMarks, kWriters * kMarks}));
}

}  // namespace
