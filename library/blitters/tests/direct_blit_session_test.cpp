// The direct blitters on the session: a row's blit runs on the region entries, screen and frame
// of the client record and the session's palette (and on an 8-bit screen the palette DIVE says
// the screen shows), bracketed with DIVE, and an entry that is not valid is refused.
// These need a machine, with an 8-bit desktop: the record holds 32-bit addresses in its arena.
#include "blitters/direct_blit_session.h"

#include <platform/pm.h>
#include <testing/own_machine.h>

#include <cstring>

#include "blit_test_support.h"
#include "reference_model.h"
#include "state/client.h"
#include "state/palette.h"

using namespace zentravo;

using namespace blittest;

namespace {

class EightBitMachine : public ::testing::Environment {
  public:
    void SetUp() override {
        testing_support::useOwnMachine("blitter-session", testing_support::MachineOptions().set(
                                                              "PLATFORM_SCREEN", "320x200:LUT8"));
    }
};
const auto* const kMachine = ::testing::AddGlobalTestEnvironment(new EightBitMachine);

// The colours the desktop shows, as DIVE gives them (0x00RRGGBB).
void shownPalette(HDIVE dive, uint32_t (&colours)[256]) {
    BYTE entries[256 * 4] = {};
    EXPECT_EQ(NO_ERROR, DiveQueryDestinationPalette(dive, 0, 256, entries));
    for (int i = 0; i < 256; ++i)
        colours[i] =
            uint32_t{entries[4 * i + 2]} << 16 | uint32_t{entries[4 * i + 1]} << 8 | entries[4 * i];
}

// A scene in the arena installed in mglclient, regions (one entry with maps built by
// remapOffsets) and linebuffer; all cleared again afterwards. With a DIVE instance an 8-bit
// screen shows the desktop's palette.
class SessionScene {
  public:
    SessionScene(const BlitterEntry& row, const Geometry& g, uint32_t seed, HDIVE dive = 0)
        : scene(row.srcFourcc, row.dstFourcc, g.screenPitch, g.screenHeight, g.frameWidth,
                g.frameHeight, true, seed, Memory::Arena) {
        if (dive && row.dstFourcc == FOURCC_LUT8) {
            uint32_t colours[256];
            shownPalette(dive, colours);
            scene.setScreenPalette(colours);
        }
        mglclient = ClientState{};
        mglclient.hDive = dive;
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
        // The session's own palette (state/palette.h) gets the scene's colours.
        const uint8_t* palette = scene.palette();
        for (int i = 0; i < 256; ++i)
            setPaletteEntry(i, palette[4 * i + 2], palette[4 * i + 1], palette[4 * i]);
        allocateLineBuffer(static_cast<uint32_t>(g.screenPitch * scene.dstBytes));
        entry = regionOf(g);
        EXPECT_TRUE(allocateOffsetMaps(entry));
        blitRegions.entries = &entry;
        blitRegions.allocated = blitRegions.valid = 1;
        remapOffsets(0);
    }
    ~SessionScene() {
        freeOffsetMaps(entry);
        blitRegions.entries = nullptr;
        blitRegions.allocated = blitRegions.valid = 0;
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
// blit, with the session's screen, frame, palette and maps, and onto an 8-bit screen the
// desktop's palette (the system palette here).
TEST(DirectBlitSession, EveryRoutineDrawsItsRowFromTheRecord) {
    HDIVE dive = 0;
    ASSERT_EQ(NO_ERROR, DiveOpen(&dive, FALSE, nullptr));
    for (int i = 0; i < kBlitterRows; ++i) {
        const BlitterEntry& row = blitters[i];
        SCOPED_TRACE("row " + std::to_string(i) + ": " + platform::fourccText(row.srcFourcc) +
                     " to " + platform::fourccText(row.dstFourcc));
        SessionScene s(row, kOddEnlarged, static_cast<uint32_t>(i + 17), dive);
        EXPECT_EQ(NO_ERROR, blitSessionRegion(row.blit, 0));
        const auto expected = expectedScreen(s.scene, kOddEnlarged, s.scene.before);
        EXPECT_EQ(0, std::memcmp(expected.data(), s.scene.screen.data(), expected.size()));
        EXPECT_TRUE(s.scene.screen.canariesIntact());
    }
    DiveClose(dive);
}

// Without a DIVE instance to say what an 8-bit screen shows, the routines of colour frames onto
// it draw nothing.
TEST(DirectBlitSession, EightBitScreenRowsNeedTheScreensColours) {
    for (const FOURCC frame : {FOURCC_R565, FOURCC_RGB3, FOURCC_BGR3, FOURCC_RGB4, FOURCC_BGR4}) {
        const BlitterEntry& row = *findBlitter(frame, FOURCC_LUT8);
        SCOPED_TRACE(platform::fourccText(frame));
        SessionScene s(row, kOddEnlarged, 9);
        EXPECT_EQ(ERROR_INVALID_ADDRESS, blitSessionRegion(row.blit, 0));
        EXPECT_EQ(0,
                  std::memcmp(s.scene.before.data(), s.scene.screen.data(), s.scene.before.size()));
    }
}

// The table of an 8-bit screen follows the palette the screen shows: after a window of this
// thread realises colours of its own and is active, the next blit writes their nearest entries.
TEST(DirectBlitSession, EightBitScreenRowsFollowTheShownPalette) {
    const HAB hab = WinInitialize(0);
    ASSERT_NE(0u, hab);
    const HMQ hmq = WinCreateMsgQueue(hab, 0);
    ASSERT_TRUE(WinRegisterClass(hab, "BlitSessionClient", WinDefWindowProc, 0, 0));
    ULONG flags = FCF_TITLEBAR;
    HWND client = 0;
    const HWND frame = WinCreateStdWindow(HWND_DESKTOP, WS_VISIBLE, &flags, "BlitSessionClient",
                                          "Realising", 0, 0, 1, &client);
    ASSERT_NE(0u, frame);
    WinSetVisibleRegionNotify(client, TRUE);
    WinSetFocus(HWND_DESKTOP, client);
    HDIVE dive = 0;
    ASSERT_EQ(NO_ERROR, DiveOpen(&dive, FALSE, nullptr));

    const BlitterEntry& row = *findBlitter(FOURCC_RGB4, FOURCC_LUT8);
    SessionScene s(row, kOddEnlarged, 21, dive);
    EXPECT_EQ(NO_ERROR, blitSessionRegion(row.blit, 0));
    EXPECT_EQ(0, std::memcmp(expectedScreen(s.scene, kOddEnlarged, s.scene.before).data(),
                             s.scene.screen.data(), s.scene.before.size()));

    // Every system colour's complement.
    uint32_t realised[256];
    BYTE entries[256 * 4];
    for (int i = 0; i < 256; ++i) {
        realised[i] = ~s.scene.screenPalette[i] & 0xFFFFFF;
        entries[4 * i] = static_cast<BYTE>(realised[i]);
        entries[4 * i + 1] = static_cast<BYTE>(realised[i] >> 8);
        entries[4 * i + 2] = static_cast<BYTE>(realised[i] >> 16);
        entries[4 * i + 3] = 0;
    }
    ASSERT_EQ(NO_ERROR, DiveSetDestinationPalette(dive, 0, 256, entries));
    s.scene.setScreenPalette(realised);
    EXPECT_EQ(NO_ERROR, blitSessionRegion(row.blit, 0));
    EXPECT_EQ(0, std::memcmp(expectedScreen(s.scene, kOddEnlarged, s.scene.before).data(),
                             s.scene.screen.data(), s.scene.before.size()));

    DiveClose(dive);
    WinDestroyWindow(frame);
    WinDestroyMsgQueue(hmq);
    WinTerminate(hab);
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
    EXPECT_EQ(NO_ERROR, blitSessionRegion(row.blit, 0));
    EXPECT_EQ(NO_ERROR, blitSessionRegion(row.blit, 0));
    EXPECT_EQ(ERROR_NOT_OWNER, DiveDeacquireFrameBuffer(dive));
    // Every valid region at once: the screen is acquired around them and released after.
    EXPECT_EQ(NO_ERROR, blitSessionRegions(row.blit));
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
        EXPECT_EQ(ERROR_INVALID_PARAMETER, blitSessionRegion(row.blit, 1));
        EXPECT_EQ(ERROR_INVALID_PARAMETER, blitSessionRegion(row.blit, -1));
        blitRegions.valid = 0;
        EXPECT_EQ(ERROR_INVALID_PARAMETER, blitSessionRegion(row.blit, 0));
        EXPECT_EQ(NO_ERROR, blitSessionRegions(row.blit)) << "no valid region: nothing to draw";
        blitRegions.valid = 1;
        mglclient.screenBits = 24;
        EXPECT_EQ(ERROR_INVALID_PARAMETER, blitSessionRegion(row.blit, 0));
        blitRegions.entries = nullptr;
        EXPECT_EQ(ERROR_INVALID_PARAMETER, blitSessionRegion(row.blit, 0));
        blitRegions.entries = &s.entry;
        EXPECT_EQ(0,
                  std::memcmp(s.scene.before.data(), s.scene.screen.data(), s.scene.before.size()));
        EXPECT_TRUE(s.scene.screen.canariesIntact());
        EXPECT_EQ(ERROR_NOT_OWNER, DiveDeacquireFrameBuffer(dive)) << "every acquire released";
    }
    DiveClose(dive);
}

}  // namespace
