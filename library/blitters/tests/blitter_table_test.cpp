// The blitter table: one row for every pair of the six formats, bits that follow the formats,
// the terminating row, and no DIVE route before the capabilities are known.
#include "blitters/blitter_table.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>

using namespace zentravo;

namespace {

ULONG bitsOf(FOURCC f) {
    if (f == FOURCC_LUT8) return 8;
    if (f == FOURCC_R565) return 16;
    if (f == FOURCC_RGB3 || f == FOURCC_BGR3) return 24;
    if (f == FOURCC_RGB4 || f == FOURCC_BGR4) return 32;
    return 0;
}

TEST(BlitterTable, EveryFormatPairOnceInFrameOrder) {
    const FOURCC frameOrder[] = {FOURCC_LUT8, FOURCC_R565, FOURCC_RGB3,
                                 FOURCC_RGB4, FOURCC_BGR3, FOURCC_BGR4};
    const FOURCC screenOrder[] = {FOURCC_LUT8, FOURCC_R565, FOURCC_RGB3,
                                  FOURCC_BGR3, FOURCC_RGB4, FOURCC_BGR4};
    int rows = 0;
    for (; blitters[rows].srcBits != 0; ++rows) {
        ASSERT_LT(rows, kBlitterRows) << "the table does not end after 36 rows";
        const BlitterEntry& row = blitters[rows];
        EXPECT_EQ(frameOrder[rows / 6], row.srcFourcc) << "row " << rows;
        EXPECT_EQ(screenOrder[rows % 6], row.dstFourcc) << "row " << rows;
        EXPECT_EQ(bitsOf(row.srcFourcc), row.srcBits) << "row " << rows;
        EXPECT_EQ(bitsOf(row.dstFourcc), row.dstBits) << "row " << rows;
        EXPECT_NE(nullptr, row.blit) << "row " << rows;
    }
    EXPECT_EQ(kBlitterRows, rows);
    const BlitterEntry& end = blitters[kBlitterRows];
    EXPECT_EQ(0u, end.srcFourcc | end.dstFourcc | end.dstBits);
    EXPECT_EQ(nullptr, end.blit);
}

// The rows of "BGR3" and "BGR4" frames reuse the routines of "RGB3" and "RGB4" with the
// same-order and reversed-order routines swapped; onto 8- and 16-bit screens, where the
// frame's byte order decides the colour, they have routines of their own.
TEST(BlitterTable, BlueFirstFramesShareRoutines) {
    auto routineOf = [](FOURCC src, FOURCC dst) { return findBlitter(src, dst)->blit; };
    const std::pair<FOURCC, FOURCC> blueFirst[] = {{FOURCC_RGB3, FOURCC_BGR3},
                                                   {FOURCC_RGB4, FOURCC_BGR4}};
    const std::pair<FOURCC, FOURCC> swapped[] = {{FOURCC_RGB3, FOURCC_BGR3},
                                                 {FOURCC_RGB4, FOURCC_BGR4}};
    for (const auto& [rgb, bgr] : blueFirst) {
        EXPECT_NE(routineOf(rgb, FOURCC_LUT8), routineOf(bgr, FOURCC_LUT8));
        EXPECT_NE(routineOf(rgb, FOURCC_R565), routineOf(bgr, FOURCC_R565));
        for (const auto& [same, reversed] : swapped) {
            EXPECT_EQ(routineOf(rgb, same), routineOf(bgr, reversed));
            EXPECT_EQ(routineOf(rgb, reversed), routineOf(bgr, same));
        }
    }
    std::set<DirectBlitFn> distinct;
    for (int i = 0; blitters[i].srcBits; ++i) distinct.insert(blitters[i].blit);
    EXPECT_EQ(28u, distinct.size());
}

// findBlitter gives each row for its own formats, and nothing for a format without a row.
TEST(BlitterTable, FindBlitterByFormats) {
    for (int i = 0; i < kBlitterRows; ++i)
        EXPECT_EQ(&blitters[i], findBlitter(blitters[i].srcFourcc, blitters[i].dstFourcc))
            << "row " << i;
    const FOURCC r555 = mmioFOURCC('R', '5', '5', '5');
    EXPECT_EQ(nullptr, findBlitter(r555, FOURCC_BGR4));
    EXPECT_EQ(nullptr, findBlitter(FOURCC_BGR4, r555));
    EXPECT_EQ(nullptr, findBlitter(0, 0)) << "the row of zeros ends the table, it is no row";
}

}  // namespace
