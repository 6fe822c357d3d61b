// The sample's pointer painting: the dot, the trail while a button is held, positions outside
// the frame, and moves delivered from two threads at once.
#include "pointer_paint.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <utility>
#include <vector>

namespace {

constexpr int32_t kWidth = 16, kHeight = 8;
constexpr uint32_t kWhite = 0xFFFFFFFFu;

// A frame whose every pixel differs from white and from every other.
std::vector<uint32_t> picture() {
    std::vector<uint32_t> frame(kWidth * kHeight);
    for (size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<uint32_t>(i);
    return frame;
}

// The positions whose pixel is no longer the picture's, with the pixel each now holds.
std::vector<std::pair<int32_t, uint32_t>> changes(const std::vector<uint32_t>& frame) {
    const std::vector<uint32_t> original = picture();
    std::vector<std::pair<int32_t, uint32_t>> out;
    for (size_t i = 0; i < frame.size(); ++i)
        if (frame[i] != original[i]) out.emplace_back(static_cast<int32_t>(i), frame[i]);
    return out;
}

int32_t at(int32_t x, int32_t y) {
    return y * kWidth + x;
}

using Changes = std::vector<std::pair<int32_t, uint32_t>>;

TEST(PointerPaint, DotTrailAndPositionsOutsideTheFrame) {
    struct Step {
        enum { Move, Down, Up } what;
        int32_t a, b;
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;
        Changes expected;
    };
    const Case cases[] = {
        {"the first move only whitens its own pixel", {{Step::Move, 3, 2}}, {{at(3, 2), kWhite}}},
        {"moves without a button leave one dot",
         {{Step::Move, 3, 2}, {Step::Move, 4, 2}, {Step::Move, 9, 7}},
         {{at(9, 7), kWhite}}},
        {"a held button leaves every visited position white, the pressed one too",
         {{Step::Move, 3, 2}, {Step::Down, 1, 0}, {Step::Move, 4, 2}, {Step::Move, 5, 3}},
         {{at(3, 2), kWhite}, {at(4, 2), kWhite}, {at(5, 3), kWhite}}},
        {"after the release the dot moves on; the last held position gets its pixel back",
         {{Step::Move, 3, 2},
          {Step::Down, 2, 0},
          {Step::Move, 4, 2},
          {Step::Up, 2, 0},
          {Step::Move, 6, 2}},
         {{at(3, 2), kWhite}, {at(6, 2), kWhite}}},
        {"a button still held keeps the trail",
         {{Step::Move, 1, 1},
          {Step::Down, 1, 0},
          {Step::Down, 4, 0},
          {Step::Up, 1, 0},
          {Step::Move, 2, 1}},
         {{at(1, 1), kWhite}, {at(2, 1), kWhite}}},
        {"positions outside the frame are never written",
         {{Step::Move, -1, 0},
          {Step::Move, kWidth, 3},
          {Step::Move, 2, kHeight},
          {Step::Move, 2, 2},
          {Step::Move, 400, -5}},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint32_t> frame = picture();
        PointerPaint paint(kWidth, kHeight);
        paint.setFrame(frame.data());
        for (const Step& step : c.steps) {
            if (step.what == Step::Move) paint.mouseAt(step.a, step.b);
            if (step.what == Step::Down) paint.buttonDown(step.a);
            if (step.what == Step::Up) paint.buttonUp(step.a);
        }
        EXPECT_EQ(changes(frame), c.expected);
    }
}

TEST(PointerPaint, MovesBeforeTheFrameIsGivenPaintNothing) {
    std::vector<uint32_t> frame = picture();
    PointerPaint paint(kWidth, kHeight);
    paint.mouseAt(3, 3);
    paint.setFrame(frame.data());
    EXPECT_TRUE(changes(frame).empty());
    paint.mouseAt(4, 4);  // no earlier position was taken, so nothing is given back
    EXPECT_EQ(changes(frame), (Changes{{at(4, 4), kWhite}}));
}

// The display thread and the listener both deliver moves in full screen. Moves without a
// button from two threads at once must still leave one dot: the picture is whole but for the
// pixel under the last position.
TEST(PointerPaint, MovesFromTwoThreadsAtOnceLeaveOneDot) {
    std::vector<uint32_t> frame = picture();
    PointerPaint paint(kWidth, kHeight);
    paint.setFrame(frame.data());
    constexpr int kMoves = 200000;
    std::atomic<int> ready{0};
    auto mover = [&](int32_t row) {
        ready.fetch_add(1);
        while (ready.load() < 2) std::this_thread::yield();
        for (int i = 0; i < kMoves; ++i) paint.mouseAt(i % kWidth, row);
    };
    std::thread first(mover, 1), second(mover, 6);
    first.join();
    second.join();
    const Changes left = changes(frame);
    ASSERT_EQ(left.size(), 1u) << "stray dots or lost pixels";
    EXPECT_EQ(left[0].second, kWhite);
    EXPECT_TRUE(left[0].first == at((kMoves - 1) % kWidth, 1) ||
                left[0].first == at((kMoves - 1) % kWidth, 6));
}

}  // namespace
