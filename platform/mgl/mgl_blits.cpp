// MGL_bitBltCoord and MGL_stretchBltCoord: the two contexts handed to the blitter.
#include <platform/mgl.h>

#include "mgl_state.h"

namespace platform::mgl {
namespace {

// One blit between two live contexts. An 8-bit source is shown through the palette realised on
// a display destination (the session's palette), or through its own on a custom one.
void blitContexts(MGLDC* dst, MGLDC* src, const Rect& s, const Rect& d, int op) {
    State& st = state();
    std::lock_guard guard(st.lock);
    MGLDC* to = liveDc(dst);
    MGLDC* from = liveDc(src);
    if (!to || !from) return setResult(grInvalidDC);
    if (op != MGL_REPLACE_MODE) return setResult(grBadFormat);
    PixelBuffer source = bufferOf(*from);
    if (to->display) source.palette = to->realised;
    static thread_local std::vector<uint8_t> scratch;
    if (blit(bufferOf(*to), source, s, d, scratch) != BlitResult::Done)
        return setResult(grBadFormat);
    if (to->display) screenChanged(d);
    setResult(grOK);
}

}  // namespace
}  // namespace platform::mgl

using namespace platform::mgl;

extern "C" {

void MGL_bitBltCoord(MGLDC* dst, MGLDC* src, int left, int top, int right, int bottom, int dstLeft,
                     int dstTop, int op) {
    const Rect s{left, top, right, bottom};
    const Rect d{dstLeft, dstTop, int64_t{dstLeft} + (int64_t{right} - left),
                 int64_t{dstTop} + (int64_t{bottom} - top)};
    blitContexts(dst, src, s, d, op);
}

void MGL_stretchBltCoord(MGLDC* dst, MGLDC* src, int left, int top, int right, int bottom,
                         int dstLeft, int dstTop, int dstRight, int dstBottom, int op) {
    blitContexts(dst, src, {left, top, right, bottom}, {dstLeft, dstTop, dstRight, dstBottom}, op);
}

}  // extern "C"
