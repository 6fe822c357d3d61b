// KAVRITH_BLIT and KAVRITH_STRETCH_BLIT: a frame from the client's buffer to the screen. MGL
// clips both rectangles to both contexts, so no request reads or writes outside either.
#include <platform/mgl.h>

#include "requests.h"
#include "server_log.h"

namespace kavrith {
namespace {

// The buffer context the blit reads, or null when there is none: 0 (no buffer attached, or its
// attach failed; a client may go on presenting then, so this is not logged) or a handle that is
// not the client's (logged).
MGLDC* sourceOf(CommandLoop& loop, const Request& request, uint32_t handle) {
    if (handle == 0) return nullptr;
    const BufferContext* context = loop.buffers.find(handle, request.client->record);
    if (context) return context->dc;
    logLine("Video buffer context %lu is not one of this client's.\n",
            static_cast<unsigned long>(handle));
    return nullptr;
}

}  // namespace

void handleBlit(CommandLoop& loop, const Request& request) {
    const Kavrith_blitView blit = snapshot(request.record->blit);
    MGLDC* source = sourceOf(loop, request, blit.bufferDC);
    if (source && loop.display)
        MGL_bitBltCoord(loop.display, source, blit.srcLeft, blit.srcTop, blit.srcRight,
                        blit.srcBottom, blit.dstLeft, blit.dstTop, MGL_REPLACE_MODE);
    answer(request);
}

void handleStretchBlit(CommandLoop& loop, const Request& request) {
    const Kavrith_blitView blit = snapshot(request.record->blit);
    MGLDC* source = sourceOf(loop, request, blit.bufferDC);
    if (source && loop.display)
        MGL_stretchBltCoord(loop.display, source, blit.srcLeft, blit.srcTop, blit.srcRight,
                            blit.srcBottom, blit.dstLeft, blit.dstTop, blit.dstRight,
                            blit.dstBottom, MGL_REPLACE_MODE);
    answer(request);
}

}  // namespace kavrith
