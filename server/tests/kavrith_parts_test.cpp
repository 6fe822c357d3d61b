// The parts of the server that need no process: which palette entries a load touches, how a
// frame buffer is described to MGL, and the handle table of buffer contexts.
#include <gtest/gtest.h>
#include <kavrith/protocol.h>
#include <signal.h>

#include <cstring>
#include <vector>

#include "buffer_contexts.h"
#include "buffer_format.h"
#include "fault_hook.h"
#include "palette_loader.h"

namespace {

using namespace kavrith;

// Both sink methods share one record type, so a single vector keeps them in arrival order. Green
// and blue are dropped, so a change to either shows up only through the entry's index.
struct Call {
    bool realize;
    int a, b;  // entry index and red, or count and first
    bool operator==(const Call&) const = default;
};

// Records the loader's calls.
class RecordingSink : public PaletteSink {
  public:
    std::vector<Call> calls;
    std::vector<int> entries;
    void setEntry(int index, uint8_t red, uint8_t, uint8_t) override {
        entries.push_back(index);
        calls.push_back({false, index, red});
    }
    void realize(int count, int first) override { calls.push_back({true, count, first}); }
    // Leaves out the setEntry records, so an expected list holds just {true, count, first}.
    std::vector<Call> realizations() const {
        std::vector<Call> r;
        for (const auto& c : calls)
            if (c.realize) r.push_back(c);
        return r;
    }
};

TEST(PaletteLoad, RefreshLoadsAllThenOnlyChangesThenNothing) {
    PaletteBytes palette{}, last{};
    // Each entry takes four bytes: blue, green, red, spare. Entry 0 stays all zero and so equals
    // its copy in last; the count of 256 below therefore holds only if a refresh skips the
    // comparison.
    for (int i = 0; i < 256; ++i) palette[4 * i + 2] = static_cast<uint8_t>(i);  // red = i

    RecordingSink all;
    loadPalette(palette, last, true, all);
    EXPECT_EQ(all.entries.size(), 256u);
    EXPECT_EQ(all.realizations(), (std::vector<Call>{{true, 256, 0}}));
    // The load must also bring last up to date, because the two loads below are compared against
    // it.
    EXPECT_EQ(std::memcmp(last, palette, sizeof palette), 0);

    // Byte 309 goes from 0 to 9 while red stays 77, so only this one entry differs from last.
    palette[4 * 77 + 1] = 9;  // green of entry 77
    RecordingSink one;
    loadPalette(palette, last, false, one);
    EXPECT_EQ(one.entries, (std::vector<int>{77}));
    EXPECT_EQ(one.realizations(), (std::vector<Call>{{true, 1, 77}}));

    // Nothing changed since the previous load. Silence here proves that load copied entry 77 into
    // last, and that no realize is made for an empty set of changes.
    RecordingSink none;
    loadPalette(palette, last, false, none);
    EXPECT_TRUE(none.calls.empty());
}

TEST(PaletteLoad, SpareByteAndRangeBetweenChanges) {
    PaletteBytes palette{}, last{};
    palette[4 * 3 + 3] = 1;    // the spare byte counts as a change
    palette[4 * 200 + 0] = 5;  // blue of 200
    RecordingSink sink;
    loadPalette(palette, last, false, sink);
    EXPECT_EQ(sink.entries, (std::vector<int>{3, 200}));
    // One range runs from the first change to the last: 200 - 3 + 1 = 198 entries from 3. Those in
    // between are realized but not set again.
    EXPECT_EQ(sink.realizations(), (std::vector<Call>{{true, 198, 3}}));
}

TEST(BufferFormat, RecordsPerDepthAndFlag) {
    struct Case {
        int32_t depth;
        uint32_t flags;  // the bits above the depth in the depth word
        bool supported;
        int bytes;
        pixel_format_t record;
    };
    // Unsupported rows leave bytes and record at zero because the loop never compares them. The
    // depth 32 + 256 * 3 is 0x320: its low byte alone reads as 32, so a check that masked off the
    // upper bits would wrongly accept it.
    const Case cases[] = {
        {8, 0, true, 1, {}},
        {8, KAVRITH_BUFFER_BGR, true, 1, {}},
        {15, 0, true, 2, {0x1F, 10, 0, 0x1F, 5, 0, 0x1F, 0, 0, 0, 0, 0}},
        {16, 0, true, 2, {0x1F, 11, 0, 0x3F, 5, 0, 0x1F, 0, 0, 0, 0, 0}},
        {24, 0, true, 3, {0xFF, 0, 0, 0xFF, 8, 0, 0xFF, 16, 0, 0, 0, 0}},
        {32, 0, true, 4, {0xFF, 0, 0, 0xFF, 8, 0, 0xFF, 16, 0, 0xFF, 24, 0}},
        {24, KAVRITH_BUFFER_BGR, true, 3, {0xFF, 16, 0, 0xFF, 8, 0, 0xFF, 0, 0, 0, 0, 0}},
        {32, KAVRITH_BUFFER_BGR, true, 4, {0xFF, 16, 0, 0xFF, 8, 0, 0xFF, 0, 0, 0xFF, 24, 0}},
        // Reserved bits above the depth: not a frame the server knows how to read.
        {32, 0x200, false, 0, {}},
        {32, 0xFFFFFF00, false, 0, {}},
        {32 + 256 * 3, 0, false, 0, {}},
        {0, 0, false, 0, {}},
        {12, 0, false, 0, {}},
        {-32, 0, false, 0, {}},
        {64, 0, false, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "depth " << c.depth << " flags " << c.flags);
        // The OR is done unsigned and cast back to the signed parameter. Depth 32 with flags
        // 0xFFFFFF00 becomes 0xFFFFFF20, a negative depth word.
        BufferFormat f =
            bufferFormatFor(static_cast<int32_t>(static_cast<uint32_t>(c.depth) | c.flags));
        EXPECT_EQ(f.supported, c.supported);
        if (!c.supported) continue;
        // The result carries the bare depth: 32 with the BGR flag must still come back as 32.
        EXPECT_EQ(f.depth, c.depth);
        EXPECT_EQ(f.bytesPerPixel, c.bytes);
        EXPECT_EQ(f.hasRecord, c.depth != 8);
        if (f.hasRecord) {
            // Compares every byte, so the three trailing zeros of the 24-bit rows count too.
            EXPECT_EQ(std::memcmp(&f.record, &c.record, sizeof c.record), 0);
        }
    }
}

TEST(BufferFormat, SizesOutsideTheLimitCoverNothing) {
    const BufferFormat f32 = bufferFormatFor(32);
    EXPECT_EQ(bufferBytes(640, 480, f32), 640u * 480 * 4);
    // The largest allowed side is itself valid. The expected product is widened first so that it
    // is computed in 64 bits.
    EXPECT_EQ(bufferBytes(kMaxBufferSide, kMaxBufferSide, f32),
              uint64_t{kMaxBufferSide} * kMaxBufferSide * 4);
    // Each side has to be checked by itself: INT32_MIN times INT32_MIN is a positive product, and
    // a height of 0x7FFFFFFF is refused even at width 1.
    for (auto [w, h] : {std::pair{0, 480},
                        {640, 0},
                        {-1, 480},
                        {640, -480},
                        {kMaxBufferSide + 1, 1},
                        {1, 0x7FFFFFFF},
                        {INT32_MIN, INT32_MIN}})
        EXPECT_EQ(bufferBytes(w, h, f32), 0u) << w << "x" << h;
}

TEST(BufferContextTable, HandlesAreTheOwnersAndNeverReused) {
    BufferContexts table;
    // Made-up addresses with no context behind them. They work only as long as the table stores
    // and compares the pointers without following them.
    auto* a = reinterpret_cast<MGLDC*>(0x1000);
    auto* b = reinterpret_cast<MGLDC*>(0x2000);
    // The third value is the owner, which find() and take() must be given along with the handle.
    const uint32_t first = table.add({a, 0x30000000, 0x21000000});
    const uint32_t second = table.add({b, 0x31000000, 0x22000000});
    EXPECT_NE(first, 0u);
    EXPECT_NE(first, second);
    ASSERT_NE(table.find(first, 0x21000000), nullptr);
    EXPECT_EQ(table.find(first, 0x21000000)->dc, a);
    EXPECT_EQ(table.find(first, 0x22000000), nullptr) << "another client's context";
    EXPECT_EQ(table.find(0xDEADBEEF, 0x21000000), nullptr);
    // A take by the wrong owner must fail and also leave the entry in place; takeAll() below still
    // finds it.
    EXPECT_FALSE(table.take(second, 0x21000000).has_value());
    ASSERT_TRUE(table.take(first, 0x21000000).has_value());
    EXPECT_EQ(table.find(first, 0x21000000), nullptr);
    // Same contents as the first entry, added after that one was taken, which is when a reused
    // handle would show.
    const uint32_t third = table.add({a, 0x30000000, 0x21000000});
    EXPECT_NE(third, first) << "a stale handle never names a new context";
    // Only the second entry has this owner. The third, still in the table, belongs to 0x21000000
    // and must not be counted.
    EXPECT_EQ(table.takeAll(0x22000000).size(), 1u);
    EXPECT_EQ(table.find(second, 0x22000000), nullptr);
}

// The test-only fault setting: a step, an optional occurrence and an action; anything else is no
// fault at all, so a typing error never stops a server by surprise.
TEST(FaultHookSetting, ParsedOrIgnoredWhole) {
    struct Case {
        const char* text;
        const char* step;
        int occurrence;
        int signal;
    };
    const Case cases[] = {
        {"blit:stop", "blit", 1, SIGSTOP},
        {"set-mode@2:kill", "set-mode", 2, SIGKILL},
        {"start:kill", "start", 1, SIGKILL},
        {nullptr, "", 1, 0},
        {"blit", "", 1, 0},
        {"blit:pause", "", 1, 0},
        {"blit@0:stop", "", 1, 0},
        {"blit@x:stop", "", 1, 0},
        {"blit@2x:stop", "", 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "(unset)");
        const kavrith::FaultHook hook = kavrith::parseFaultHook(c.text);
        // An empty step marks a setting that was ignored, so occurrence and signal are compared
        // only for the rows that parse. Without an @ part the occurrence is 1.
        EXPECT_EQ(hook.step, c.step);
        if (!hook.step.empty()) {
            EXPECT_EQ(hook.occurrence, c.occurrence);
            EXPECT_EQ(hook.signal, c.signal);
        }
    }
    EXPECT_STREQ(kavrith::requestStepName(KAVRITH_DETACH_BUFFER), "detach-buffer");
    EXPECT_STREQ(kavrith::requestStepName(KAVRITH_SET_MOUSE_POS), "set-mouse-pos");
    // The code after the last named one gives an empty string, not null: EXPECT_STREQ treats the
    // two as different.
    EXPECT_STREQ(kavrith::requestStepName(KAVRITH_SET_MOUSE_POS + 1), "");
}

}  // namespace
