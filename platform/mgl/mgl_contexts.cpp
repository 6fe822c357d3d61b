// Device contexts: the pool in the arena, display contexts over a mode's surface, custom ones
// over a caller's buffer described by MGL's pixel-format record, and their palettes.
#include <platform/dive.h>
#include <platform/dos.h>
#include <platform/fourcc.h>
#include <platform/mgl.h>

#include <bit>
#include <cstring>

#include "mgl_modes.h"
#include "mgl_state.h"

namespace platform::mgl {
namespace {

// The formats a custom context can have: MGL's record for each, with the masks as bit counts
// (the record's adjustments are not relied on; callers fill them in different ways).
struct Layout {
    int bits;
    int redBits, redPos, greenBits, greenPos, blueBits, bluePos;
    ULONG fourcc;
};
// formatOf takes the first row that agrees with both depth and record, and a 16-bit depth can mean
// two formats. Red at bit 10 with 5 green bits gives R555, red at bit 11 with 6 green bits gives
// R565.
constexpr Layout kLayouts[] = {
    {15, 5, 10, 5, 5, 5, 0, FOURCC_R555}, {16, 5, 11, 6, 5, 5, 0, FOURCC_R565},
    {24, 8, 0, 8, 8, 8, 16, FOURCC_RGB3}, {24, 8, 16, 8, 8, 8, 0, FOURCC_BGR3},
    {32, 8, 0, 8, 8, 8, 16, FOURCC_RGB4}, {32, 8, 16, 8, 8, 8, 0, FOURCC_BGR4},
    {16, 5, 10, 5, 5, 5, 0, FOURCC_R555},  // 15-bit colour in 16-bit pixels
};

// The format a depth and record describe, or 0.
ULONG formatOf(int bits, const pixel_format_t* pf) {
    // An 8-bit context needs no record, so pf may be null here; at every other depth a null pf
    // yields 0, which MGL_createCustomDC refuses.
    if (bits == 8) return FOURCC_LUT8;
    if (!pf) return 0;
    // Masks must be unshifted runs of low bits, with the shift given apart in the position: a
    // 5-bit red is mask 31 with redPos 10 or 11. A mask already shifted into place matches no row.
    for (const Layout& l : kLayouts)
        if (l.bits == bits && std::popcount(pf->redMask) == l.redBits && pf->redPos == l.redPos &&
            std::popcount(pf->greenMask) == l.greenBits && pf->greenPos == l.greenPos &&
            std::popcount(pf->blueMask) == l.blueBits && pf->bluePos == l.bluePos &&
            pf->redMask == (1u << l.redBits) - 1 && pf->greenMask == (1u << l.greenBits) - 1 &&
            pf->blueMask == (1u << l.blueBits) - 1)
            return l.fourcc;
    return 0;
}

// A mode surface's format: red in the lowest byte, so the common 32-bit frame is a plain copy.
ULONG modeFormat(int bits) {
    if (bits == 8) return FOURCC_LUT8;
    if (bits == 16) return FOURCC_R565;
    if (bits == 24) return FOURCC_RGB3;
    return FOURCC_RGB4;
}

}  // namespace

// Returns dc if it points at a live slot of the pool, else null. The address is checked as a
// number before magic is read, so a null, foreign or mid-slot pointer is refused without being
// dereferenced. Callers hold the state's lock.
MGLDC* liveDc(MGLDC* dc) {
    State& st = state();
    if (!dc || !st.pool) return nullptr;
    const auto base = reinterpret_cast<uintptr_t>(st.pool);
    const auto at = reinterpret_cast<uintptr_t>(dc);
    if (at < base || at >= base + sizeof(MGLDC) * kMaxDcs || (at - base) % sizeof(MGLDC))
        return nullptr;
    return dc->magic == kLiveDc ? dc : nullptr;
}

// Hands out a zeroed slot, or null when the pool can't be allocated or all kMaxDcs slots are live.
// The pool is allocated on first use and then kept. The slot still counts as free until the caller
// sets magic, so a caller that fails before that has nothing to give back.
MGLDC* newDc() {
    State& st = state();
    if (!st.pool) {
        void* block = nullptr;
        if (DosAllocSharedMem(&block, nullptr, sizeof(MGLDC) * kMaxDcs,
                              PAG_COMMIT | PAG_READ | PAG_WRITE) != NO_ERROR)
            return nullptr;
        st.pool = static_cast<MGLDC*>(block);
    }
    for (int i = 0; i < kMaxDcs; ++i)
        if (st.pool[i].magic != kLiveDc) {
            std::memset(static_cast<void*>(&st.pool[i]), 0, sizeof(MGLDC));
            return &st.pool[i];
        }
    return nullptr;
}

// The result borrows the context's pixels and its realised palette, so it must not outlive the
// context, and a palette realised later shows through it.
PixelBuffer bufferOf(const MGLDC& dc) {
    PixelBuffer b;
    b.pixels = dc.pixels;
    b.width = dc.width;
    b.height = dc.height;
    b.pitchBytes = dc.pitchBytes;
    b.fourcc = dc.fourcc;
    b.palette = dc.realised;
    return b;
}

// Runs under the state's lock, and does nothing without a live display. The context is withdrawn
// while it is still whole, then its surface is freed, and only then does its slot become free for
// newDc.
void dropDisplay() {
    State& st = state();
    MGLDC* dc = liveDc(st.displayDc);
    st.displayDc = nullptr;
    if (!dc) return;
    withdrawDisplay(*dc);
    DosFreeMem(dc->pixels);
    dc->magic = 0;
}

}  // namespace platform::mgl

using namespace platform;
using namespace platform::mgl;

extern "C" {

int MGL_addCustomMode(int xRes, int yRes, int bitsPerPixel) {
    if (!addCustomMode({xRes, yRes, bitsPerPixel})) return fail(grBadMode, 0);
    return setResult(grOK), 1;
}

// The index returned is the one MGL_createDisplayDC takes. It stays good when modes are added
// later, since those go to the end of the table.
int MGL_findMode(int xRes, int yRes, int bitsPerPixel) {
    const std::vector<Mode> modes = modeTable();
    for (size_t i = 0; i < modes.size(); ++i)
        if (modes[i] == Mode{xRes, yRes, bitsPerPixel}) return setResult(grOK), static_cast<int>(i);
    return fail(grBadMode, -1);
}

MGLDC* MGL_createDisplayDC(int mode, int, int) {
    State& st = state();
    std::lock_guard guard(st.lock);
    if (st.initCount == 0) return fail(grNoInit, nullptr);
    const std::vector<Mode> modes = modeTable();
    if (mode < 0 || static_cast<size_t>(mode) >= modes.size()) return fail(grBadMode, nullptr);
    const Mode m = modes[static_cast<size_t>(mode)];
    // A failing mode is listed and can be found; it is refused only here, with its own result
    // code.
    if (modeFails(m)) return fail(grNoModeSupport, nullptr);
    if (liveDc(st.displayDc)) return fail(grDisplayInUse, nullptr);
    MGLDC* dc = newDc();
    if (!dc) return fail(grNoMem, nullptr);
    const ULONG fourcc = modeFormat(m.bits);
    // Rows are padded to a multiple of 4 bytes: 321 pixels of 3 bytes are 963 bytes, giving a
    // pitch of 964. With sides limited to kMaxSide, the largest surface is 16384 * 4 * 16384 =
    // 2^30 bytes, which fits 32 bits.
    const uint32_t pitch = (static_cast<uint32_t>(m.width) * (fourccBits(fourcc) / 8) + 3) / 4 * 4;
    void* surface = nullptr;
    // Unlike the pool, the surface is allocated gettable, so that other processes can map it.
    if (DosAllocSharedMem(&surface, nullptr, pitch * static_cast<uint32_t>(m.height),
                          PAG_COMMIT | PAG_READ | PAG_WRITE | OBJ_GETTABLE) != NO_ERROR)
        return fail(grNoMem, nullptr);
    dc->display = 1;
    dc->pixels = static_cast<uint8_t*>(surface);
    dc->width = static_cast<uint32_t>(m.width);
    dc->height = static_cast<uint32_t>(m.height);
    dc->pitchBytes = pitch;
    dc->fourcc = fourcc;
    // Magic is set once the fields are filled, and publishing comes last, so what is published is
    // a complete, live context.
    dc->magic = kLiveDc;
    st.displayDc = dc;
    publishDisplay(*dc);
    return setResult(grOK), dc;
}

// Wraps a surface that stays the caller's: it must outlive the context, and MGL_destroyDC doesn't
// free it. Rows may be longer than the pixels need but not shorter, so 100 pixels at 24 bits need
// at least 300 bytesPerLine. The size checks come before that product, which keeps it small enough
// for an int.
MGLDC* MGL_createCustomDC(int xRes, int yRes, int bitsPerPixel, pixel_format_t* pf,
                          int bytesPerLine, void* surface, ULONG) {
    const ULONG fourcc = formatOf(bitsPerPixel, pf);
    if (!fourcc || !surface || xRes <= 0 || yRes <= 0 || xRes > kMaxSide || yRes > kMaxSide ||
        bytesPerLine < xRes * static_cast<int>(fourccBits(fourcc) / 8))
        return fail(grBadFormat, nullptr);
    State& st = state();
    std::lock_guard guard(st.lock);
    MGLDC* dc = newDc();
    if (!dc) return fail(grNoMem, nullptr);
    dc->display = 0;
    dc->pixels = static_cast<uint8_t*>(surface);
    dc->width = static_cast<uint32_t>(xRes);
    dc->height = static_cast<uint32_t>(yRes);
    dc->pitchBytes = static_cast<uint32_t>(bytesPerLine);
    dc->fourcc = fourcc;
    dc->magic = kLiveDc;
    return setResult(grOK), dc;
}

int MGL_destroyDC(MGLDC* dc) {
    State& st = state();
    std::lock_guard guard(st.lock);
    MGLDC* live = liveDc(dc);
    if (!live) return fail(grInvalidDC, 0);
    // Only the display context owns its pixels; a custom one just gives its slot back.
    if (live == st.displayDc)
        dropDisplay();
    else
        live->magic = 0;
    return setResult(grOK), 1;
}

void* MGL_surfaceOf(MGLDC* dc) {
    State& st = state();
    std::lock_guard guard(st.lock);
    MGLDC* live = liveDc(dc);
    // Success leaves the last result as it was; only a failure sets it. MGL_sizex and MGL_sizey do
    // the same.
    return live ? live->pixels : fail<void*>(grInvalidDC, nullptr);
}

// Gives the largest x coordinate, not the width: 639 for a context 640 wide.
int MGL_sizex(MGLDC* dc) {
    State& st = state();
    std::lock_guard guard(st.lock);
    MGLDC* live = liveDc(dc);
    return live ? static_cast<int>(live->width) - 1 : fail(grInvalidDC, -1);
}

int MGL_sizey(MGLDC* dc) {
    State& st = state();
    std::lock_guard guard(st.lock);
    MGLDC* live = liveDc(dc);
    return live ? static_cast<int>(live->height) - 1 : fail(grInvalidDC, -1);
}

// Changes only the pending entry; blits and the display use the realised palette, which
// MGL_realizePalette fills from these. Red 0x12, green 0x34 and blue 0x56 are stored as
// 0x00123456.
void MGL_setPaletteEntry(MGLDC* dc, int entry, uint8_t red, uint8_t green, uint8_t blue) {
    State& st = state();
    std::lock_guard guard(st.lock);
    MGLDC* live = liveDc(dc);
    if (!live) return setResult(grInvalidDC);
    if (entry < 0 || entry > 255) return setResult(grBadFormat);
    live->entries[entry] = uint32_t{red} << 16 | uint32_t{green} << 8 | blue;
    setResult(grOK);
}

void MGL_realizePalette(MGLDC* dc, int numColors, int startIndex, int) {
    State& st = state();
    std::lock_guard guard(st.lock);
    MGLDC* live = liveDc(dc);
    if (!live) return setResult(grInvalidDC);
    // The range is cut to the 256 entries; what lies outside is ignored.
    const int64_t first = std::max<int64_t>(startIndex, 0);
    // The sum is taken in 64 bits so that it can't overflow. Start 250 with 10 colours realises
    // 250 to 255, start -2 with 5 colours realises 0 to 2, and a negative count realises nothing.
    const int64_t end = std::min<int64_t>(int64_t{startIndex} + numColors, 256);
    for (int64_t i = first; i < end; ++i) live->realised[i] = live->entries[i];
    if (live->display && first < end) publishDisplay(*live);
    setResult(grOK);
}

}  // extern "C"
