// The row kernels of every instruction set against the reference model's conversions, for
// every row length up to a few blocks (so every tail length is met), with the frame ending
// right after the last pixel a row shows and canaries after the last screen pixel; and the
// limit that makes the blitters fall back to their per-pixel conversions.
#include "blitters/row_kernels.h"

#include <string>
#include <utility>
#include <vector>

#include "blit_test_support.h"
#include "reference_model.h"

using namespace zentravo;

using namespace blittest;
using blit::InstructionSet;
using blit::RowKernels;
using blit::RowOp;

namespace {

// Each conversion with the formats whose meaning it implements.
struct OpFormats {
    RowOp op;
    FOURCC from, to;
};
const OpFormats kOps[] = {
    {RowOp::Copy32, FOURCC_RGB4, FOURCC_RGB4},      {RowOp::Swap32, FOURCC_RGB4, FOURCC_BGR4},
    {RowOp::From565To32, FOURCC_R565, FOURCC_RGB4}, {RowOp::From565To32B, FOURCC_R565, FOURCC_BGR4},
    {RowOp::To565From32, FOURCC_RGB4, FOURCC_R565}, {RowOp::To565From32B, FOURCC_BGR4, FOURCC_R565},
    {RowOp::Lut8To32, FOURCC_LUT8, FOURCC_BGR4},
};

enum class Rule { Run, Half, Twice };

int32_t shown(Rule rule, int32_t i) {
    return rule == Rule::Run ? i : rule == Rule::Half ? 2 * i : i / 2;
}

const RowKernels* setKernels(InstructionSet set) {
    switch (set) {
        case InstructionSet::Sse2:
            return blit::kSse2Rows;
        case InstructionSet::Ssse3:
            return blit::kSsse3Rows;
        case InstructionSet::Avx2:
            return blit::kAvx2Rows;
        case InstructionSet::Avx512Vbmi:
            return blit::kAvx512VbmiRows;
        default:
            return nullptr;
    }
}

class RowKernelTest : public ::testing::TestWithParam<InstructionSet> {};

TEST_P(RowKernelTest, MatchesReferenceModelForEveryLength) {
    const InstructionSet set = GetParam();
    if (set > blit::supportedRowKernels()) GTEST_SKIP() << "the processor lacks this set";
    std::mt19937 random(static_cast<uint32_t>(set) * 131 + 7);
    std::vector<uint8_t> palette(256 * 4);
    for (auto& byte : palette) byte = static_cast<uint8_t>(random());
    // The prepared palette of a blue-first screen: blue, green, red, 0.
    blit::PreparedPalette prepared;
    for (int i = 0; i < 256; ++i)
        prepared.entries[i] = palette[i * 4] | palette[i * 4 + 1] << 8 | palette[i * 4 + 2] << 16;
    blit::splitPalettePlanes(prepared);
    const uint32_t* lut = prepared.entries;
    int tested = 0;
    for (const OpFormats& f : kOps) {
        const RowKernels& k = setKernels(set)[static_cast<int>(f.op)];
        const std::pair<Rule, blit::RowFn> rules[] = {
            {Rule::Run, k.run}, {Rule::Half, k.half}, {Rule::Twice, k.twice}};
        const int sb = formatBytes(f.from), db = formatBytes(f.to);
        for (const auto& [rule, kernel] : rules) {
            if (!kernel) continue;
            ++tested;
            for (int32_t n = 1; n <= 70; ++n) {
                SCOPED_TRACE(platform::fourccText(f.from) + " to " + platform::fourccText(f.to) +
                             ", rule " + std::to_string(static_cast<int>(rule)) + ", n " +
                             std::to_string(n));
                const int32_t pixels = shown(rule, n - 1) + 1;
                GuardedMemory frame(static_cast<size_t>(pixels) * sb,
                                    guarded(0, true, Memory::Private));
                GuardedMemory screen(static_cast<size_t>(n) * db,
                                     guarded(64, true, Memory::Private));
                for (size_t i = 0; i < frame.size(); ++i)
                    frame.data()[i] = static_cast<uint8_t>(random());
                kernel(frame.data(), screen.data(), n, lut);
                for (int32_t i = 0; i < n; ++i) {
                    const uint8_t* p = frame.data() + static_cast<size_t>(shown(rule, i)) * sb;
                    const auto want =
                        encode(f.from, f.to, decode(f.from, p, palette.data()), nullptr);
                    ASSERT_EQ(want, std::vector<uint8_t>(screen.data() + i * db,
                                                         screen.data() + (i + 1) * db))
                        << "pixel " << i;
                }
                ASSERT_TRUE(screen.canariesIntact()) << "a write past the row";
            }
        }
    }
    EXPECT_GT(tested, 0) << "the set has no kernel at all";
}

std::string setName(const ::testing::TestParamInfo<InstructionSet>& info) {
    return blit::kInstructionSetNames[static_cast<int>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(EverySet, RowKernelTest,
                         ::testing::Values(InstructionSet::Sse2, InstructionSet::Ssse3,
                                           InstructionSet::Avx2, InstructionSet::Avx512Vbmi),
                         setName);

// The limit decides which kernels the blitters get: none at Scalar (the per-pixel loops), and
// never those of a set the processor lacks.
TEST(RowKernelChoice, LimitSelectsTheKernelsTheBlittersUse) {
    const InstructionSet widest = blit::supportedRowKernels();
    EXPECT_EQ(InstructionSet::Scalar, blit::limitRowKernels(InstructionSet::Scalar));
    for (const OpFormats& f : kOps) {
        const RowKernels& k = blit::rowKernels(f.op);
        EXPECT_EQ(nullptr, k.run);
        EXPECT_EQ(nullptr, k.half);
        EXPECT_EQ(nullptr, k.twice);
    }
    EXPECT_EQ(InstructionSet::Sse2, blit::limitRowKernels(InstructionSet::Sse2));
    EXPECT_EQ(blit::kSse2Rows[static_cast<int>(RowOp::Swap32)].run,
              blit::rowKernels(RowOp::Swap32).run);
    // A set takes its own kernel where it has one, a narrower set's where it has not.
    if (widest >= InstructionSet::Ssse3) {
        blit::limitRowKernels(InstructionSet::Ssse3);
        EXPECT_EQ(blit::kSsse3Rows[static_cast<int>(RowOp::Swap32)].run,
                  blit::rowKernels(RowOp::Swap32).run);
        EXPECT_EQ(blit::kSse2Rows[static_cast<int>(RowOp::From565To32)].run,
                  blit::rowKernels(RowOp::From565To32).run);
    }
    if (widest >= InstructionSet::Avx512Vbmi) {
        blit::limitRowKernels(InstructionSet::Avx512Vbmi);
        EXPECT_EQ(blit::kAvx512VbmiRows[static_cast<int>(RowOp::Lut8To32)].run,
                  blit::rowKernels(RowOp::Lut8To32).run);
        EXPECT_EQ(blit::kAvx2Rows[static_cast<int>(RowOp::Swap32)].run,
                  blit::rowKernels(RowOp::Swap32).run);
    }
    EXPECT_EQ(widest, blit::limitRowKernels(blit::kWidestSet));
    // Wherever the widest set has a kernel, the blitters use it.
    if (const RowKernels* best = setKernels(widest)) {
        for (const OpFormats& f : kOps) {
            const RowKernels& mine = best[static_cast<int>(f.op)];
            const RowKernels& used = blit::rowKernels(f.op);
            if (mine.run) {
                EXPECT_EQ(mine.run, used.run) << platform::fourccText(f.from);
            }
            if (mine.half) {
                EXPECT_EQ(mine.half, used.half) << platform::fourccText(f.from);
            }
            if (mine.twice) {
                EXPECT_EQ(mine.twice, used.twice) << platform::fourccText(f.from);
            }
        }
    }
}

}  // namespace
