// The session's DirectBlit routines: each runs its own row's blit on the region entry, screen
// and frame of the client record and the session's palette, brackets it with DIVE, and refuses an
// entry that is not valid. These need a machine: the record holds 32-bit addresses in its arena.
#include <cstring>

#include "blit_test_support.h"
#include "blitters/direct_blitters.h"
#include "reference_model.h"
#include "session/client.h"
#include "session/palette.h"

using namespace blittest;

namespace {

const auto* const kMachine = ::testing::AddGlobalTestEnvironment(new MachineEnvironment);

// A scene in the arena installed in mglclient, regions (one entry with maps built by
// RemapOffsets) and linebuffer; all cleared again afterwards.
class SessionScene {
  public:
    SessionScene(const BlitterEntry& row, const Geometry& g, uint32_t seed)
        : scene(row.srcFourcc, row.dstFourcc, g.screenPitch, g.screenHeight, g.frameWidth,
                g.frameHeight, true, seed, Memory::Arena) {
        mglclient = ClientState{};
        mglclient.frameBuffer = scene.frame.data();
        mglclient.frameWidth = g.frameWidth;
        mglclient.frameHeight = g.frameHeight;
        mglclient.frameDepth = scene.srcBytes * 8;
        mglclient.frameFourcc = row.srcFourcc;
        mglclient.screenBuffer = scene.screen.data();
        mglclient.screenPitch = static_cast<uint32_t>(g.screenPitch);
        mglclient.screenHeight = static_cast<uint32_t>(g.screenHeight);
        mglclient.screenBits = static_cast<uint32_t>(scene.dstBytes * 8);
        mglclient.screenFourcc = row.dstFourcc;
        mglclient.packet = scene.packet.data();
        // The session's own palette (session/palette.h) gets the scene's colours.
        const uint8_t* palette = scene.palette();
        for (int i = 0; i < 256; ++i)
            setPaletteEntry(i, palette[4 * i + 2], palette[4 * i + 1], palette[4 * i]);
        allocateLineBuffer(static_cast<uint32_t>(g.screenPitch * scene.dstBytes));
        entry = regionOf(g);
        EXPECT_TRUE(allocateOffsetMaps(entry));
        regions = &entry;
        numregions = validRegions = 1;
        RemapOffsets(0);
    }
    ~SessionScene() {
        freeOffsetMaps(entry);
        regions = nullptr;
        numregions = validRegions = 0;
        freeLineBuffer();
        clearPalette();
        mglclient = ClientState{};
    }

    Scene scene;
    BlitRegion entry{};
};

// An odd start, enlarged: pair maps with kept halves, rows through linebuffer.
const Geometry kOddEnlarged{"odd_start_enlarged", 64, 48, 48, 36, 7, 9, 20, 14, 3, 12, 4, 10};

// Every row's routine draws what the reference model says of its formats: it runs its own row's
// blit, with the session's screen, frame, palette and maps.
TEST(DirectBlitSession, EveryRoutineDrawsItsRowFromTheRecord) {
    for (int i = 0; i < kBlitterRows; ++i) {
        const BlitterEntry& row = blitters[i];
        SCOPED_TRACE("row " + std::to_string(i) + ": " + platform::fourccText(row.srcFourcc) +
                     " to " + platform::fourccText(row.dstFourcc));
        SessionScene s(row, kOddEnlarged, static_cast<uint32_t>(i + 17));
        EXPECT_NE(NO_ERROR, row.routine(0)) << "no DIVE instance to release";
        const auto expected = expectedScreen(s.scene, kOddEnlarged, s.scene.before);
        EXPECT_EQ(0, std::memcmp(expected.data(), s.scene.screen.data(), expected.size()));
        EXPECT_TRUE(s.scene.screen.canariesIntact());
    }
}

// With a real DIVE instance the screen is acquired before the first pixel and released after
// the last: the release succeeds only for an acquired screen, and a second blit works too.
TEST(DirectBlitSession, BracketsTheScreenWithDive) {
    HDIVE dive = 0;
    PVOID surface = nullptr;
    ASSERT_EQ(NO_ERROR, DiveOpen(&dive, FALSE, &surface));
    const BlitterEntry& row = *findBlitter(FOURCC_RGB4, FOURCC_BGR4);
    SessionScene s(row, kOddEnlarged, 8);
    mglclient.hDive = dive;
    EXPECT_EQ(NO_ERROR, row.routine(0));
    EXPECT_EQ(NO_ERROR, row.routine(0));
    EXPECT_EQ(ERROR_NOT_OWNER, DiveDeacquireFrameBuffer(dive));
    const auto expected = expectedScreen(s.scene, kOddEnlarged, s.scene.before);
    EXPECT_EQ(0, std::memcmp(expected.data(), s.scene.screen.data(), expected.size()));
    DiveClose(dive);
}

// An index that names no valid entry, or no entries at all: refused, nothing written. A blit
// the context refuses keeps its own error over the release's result.
TEST(DirectBlitSession, RefusesEntriesThatAreNotValid) {
    HDIVE dive = 0;
    ASSERT_EQ(NO_ERROR, DiveOpen(&dive, FALSE, nullptr));
    for (const FOURCC screen : {FOURCC_BGR4, FOURCC_R565}) {
        const BlitterEntry& row = *findBlitter(FOURCC_LUT8, screen);
        SCOPED_TRACE(platform::fourccText(screen));
        SessionScene s(row, kOddEnlarged, 4);
        mglclient.hDive = dive;
        EXPECT_EQ(ERROR_INVALID_PARAMETER, row.routine(1));
        EXPECT_EQ(ERROR_INVALID_PARAMETER, row.routine(-1));
        validRegions = 0;
        EXPECT_EQ(ERROR_INVALID_PARAMETER, row.routine(0));
        validRegions = 1;
        mglclient.screenBits = 24;
        EXPECT_EQ(ERROR_INVALID_PARAMETER, row.routine(0));
        regions = nullptr;
        EXPECT_EQ(ERROR_INVALID_PARAMETER, row.routine(0));
        regions = &s.entry;
        EXPECT_EQ(0,
                  std::memcmp(s.scene.before.data(), s.scene.screen.data(), s.scene.before.size()));
        EXPECT_TRUE(s.scene.screen.canariesIntact());
        EXPECT_EQ(ERROR_NOT_OWNER, DiveDeacquireFrameBuffer(dive)) << "every acquire released";
    }
    DiveClose(dive);
}

}  // namespace
