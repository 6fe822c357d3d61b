// KAVRITH_ATTACH_BUFFER and KAVRITH_DETACH_BUFFER: a device context over the client's frame
// buffer, read in place.
#include <platform/mgl.h>

#include "buffer_format.h"
#include "requests.h"
#include "server_log.h"
#include "shared_mappings.h"

namespace kavrith {

// Attaching maps the client's frame buffer, wraps it in an MGL context and files both in
// loop.buffers under the client's record; the handle goes back through that record. Detaching
// looks the entry up by handle and record and undoes both steps. Each path ends in one answer,
// failures included.
void handleAttachBuffer(CommandLoop& loop, const Request& request) {
    const Kavrith_attachView attach = snapshot(request.record->attach);
    // Cleared before any check, so each failure below answers with handle 0, which blits and
    // detaches take as no buffer.
    request.record->attach.bufferDC = 0;
    const BufferFormat format = bufferFormatFor(attach.bufferDepth);
    const uint64_t bytes =
        format.supported ? bufferBytes(attach.bufferWidth, attach.bufferHeight, format) : 0;
    if (bytes == 0) {
        logLine("Video buffer of %dx%d %dbpp cannot be shown.\n", attach.bufferWidth,
                attach.bufferHeight, format.supported ? format.depth : attach.bufferDepth);
        answer(request);
        return;
    }
    // The block must hold the whole frame, or a blit would read past its end.
    APIRET rc = mapShared(attach.bufferAddress, bytes);
    if (rc) {
        logLine("Could not get the shared memory block for video buffer.  RC=%ld.",
                static_cast<long>(rc));
        answer(request);
        return;
    }
    pixel_format_t record = format.record;
    // Rows are taken as packed without padding: 640 pixels of 2 bytes give a pitch of 1280.
    MGLDC* dc = MGL_createCustomDC(
        attach.bufferWidth, attach.bufferHeight, format.depth, format.hasRecord ? &record : nullptr,
        format.bytesPerPixel * attach.bufferWidth,
        reinterpret_cast<void*>(static_cast<uintptr_t>(attach.bufferAddress)), 0);
    if (!dc) {
        logLine("Could not wrap the video buffer.  Reason reported by MGL:\n==> %s\n",
                MGL_errorMsg(MGL_result()));
        // No entry was added to loop.buffers, so closing the client would not give this mapping
        // back.
        unmapShared(attach.bufferAddress);
        answer(request);
        return;
    }
    request.record->attach.bufferDC =
        loop.buffers.add({dc, attach.bufferAddress, request.client->record});
    answer(request);
}

void handleDetachBuffer(CommandLoop& loop, const Request& request) {
    const uint32_t handle = snapshot(request.record->blit.bufferDC);
    if (handle != 0) {
        // Taking the entry out also keeps the client's close from releasing it a second time.
        if (auto context = loop.buffers.take(handle, request.client->record)) {
            // The context goes before the memory it points into.
            MGL_destroyDC(context->dc);
            unmapShared(context->address);
        } else {
            logLine("Video buffer context %lu is not one of this client's.\n",
                    static_cast<unsigned long>(handle));
        }
    }
    answer(request);
}

}  // namespace kavrith
