// Bitmaps: 24-bit pixels in a block of the machine's shared arena, so that a bitmap put on the
// clipboard can be read by any process of the machine. The handle is the block's address.
#include <platform/dos.h>
#include <platform/pm.h>

#include <cstring>

#include "gpi_state.h"
#include "internal/clipboard_state.h"
#include "internal/gpi_bitmaps.h"

namespace platform::gpi {
namespace {

// The largest side and size accepted: far beyond any screen, well inside the arena.
constexpr ULONG kMaxSide = 16384;
constexpr uint64_t kMaxBytes = 256u << 20;

// The record says a 24-bit bitmap of one plane, uncompressed, its own length 64.
bool describes24Bit(const BITMAPINFOHEADER2& h) {
    return h.cbFix == sizeof(BITMAPINFOHEADER2) && h.cPlanes == 1 && h.cBitCount == 24 &&
           h.ulCompression == 0;
}

// The pixel data's length for the header, or 0 (and the error set) when it does not add up.
uint64_t imageBytes(const BITMAPINFOHEADER2& h) {
    if (!describes24Bit(h)) {
        setError(PMERR_INV_INFO_TABLE);
        return 0;
    }
    if (h.cx == 0 || h.cy == 0 || h.cx > kMaxSide || h.cy > kMaxSide) {
        setError(PMERR_INV_BITMAP_DIMENSION);
        return 0;
    }
    const uint64_t bytes = ((uint64_t{h.cx} * 3 + 3) & ~uint64_t{3}) * h.cy;
    if (bytes > kMaxBytes) {
        setError(PMERR_INV_BITMAP_DIMENSION);
        return 0;
    }
    // A stated length must be the one the sizes give: anything else is a header that lies.
    if (h.cbImage != 0 && h.cbImage != bytes) {
        setError(PMERR_INV_INFO_TABLE);
        return 0;
    }
    return bytes;
}

// The info record that comes with the data must describe the same pixels as the header.
bool infoAgrees(const BITMAPINFOHEADER2& header, const BITMAPINFO2* info) {
    if (!info || !describes24Bit(*info) || info->cx != header.cx || info->cy != header.cy ||
        (info->cbImage != 0 && info->cbImage != imageBytes(header))) {
        setError(PMERR_INV_INFO_TABLE);
        return false;
    }
    return true;
}

}  // namespace

bool giveUpBitmap(HBITMAP hbm) {
    State& g = state();
    std::lock_guard guard(g.lock);
    return g.bitmaps.erase(hbm) != 0;
}

}  // namespace platform::gpi

using namespace platform::gpi;

extern "C" {

HBITMAP GpiCreateBitmap(HPS hps, const BITMAPINFOHEADER2* header, ULONG options, const BYTE* data,
                        const BITMAPINFO2* info) {
    {
        State& g = state();
        std::lock_guard guard(g.lock);
        if (!g.spaces.count(hps)) {
            setError(PMERR_INVALID_HPS);
            return 0;
        }
    }
    if (!header) {
        setError(PMERR_INV_INFO_TABLE);
        return 0;
    }
    const uint64_t bytes = imageBytes(*header);
    if (!bytes) return 0;
    const bool init = (options & CBM_INIT) != 0;
    if (init && (!data || !infoAgrees(*header, info))) {
        if (!data) setError(PMERR_INV_INFO_TABLE);
        return 0;
    }
    void* block = nullptr;
    if (DosAllocSharedMem(&block, nullptr,
                          static_cast<ULONG>(sizeof(platform::BitmapBlock) + bytes),
                          PAG_COMMIT | PAG_READ | PAG_WRITE) != NO_ERROR) {
        setError(PMERR_INSUFFICIENT_MEMORY);
        return 0;
    }
    auto* b = static_cast<platform::BitmapBlock*>(block);
    *b = {platform::kBitmapMagic, header->cx, header->cy,
          static_cast<uint32_t>(bytes / header->cy)};
    // A fresh block is zero, which is what a bitmap made without data shows.
    if (init) std::memcpy(platform::bitmapPixels(b), data, bytes);
    const auto handle = static_cast<HBITMAP>(reinterpret_cast<uintptr_t>(block));
    State& g = state();
    std::lock_guard guard(g.lock);
    g.bitmaps.insert(handle);
    return handle;
}

BOOL GpiDeleteBitmap(HBITMAP hbm) {
    if (!giveUpBitmap(hbm)) {
        setError(PMERR_INV_HBITMAP);
        return FALSE;
    }
    DosFreeMem(reinterpret_cast<void*>(static_cast<uintptr_t>(hbm)));
    return TRUE;
}

}  // extern "C"
