// The device contexts the server made over clients' frame buffers. The client holds only a
// small handle (bufferDC): the word is 32 bits and the client writes it, so every use looks the
// handle up here, and only the client that attached a buffer may use or detach it. Handles are
// never reused while the server runs, so a stale one is refused rather than taken for a new one.
#pragma once

#include <platform/mgl.h>

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace kavrith {

struct BufferContext {
    MGLDC* dc = nullptr;
    uint32_t address = 0;  // the frame buffer the context reads in place
    uint32_t owner = 0;    // the record of the client that attached it
};

class BufferContexts {
  public:
    // Keeps the context; its handle (never 0).
    uint32_t add(const BufferContext& context);
    // The context of the handle if owner attached it, else null.
    const BufferContext* find(uint32_t handle, uint32_t owner) const;
    // Removes and returns the context of the handle if owner attached it.
    std::optional<BufferContext> take(uint32_t handle, uint32_t owner);
    // Removes and returns every context owner attached.
    std::vector<BufferContext> takeAll(uint32_t owner);

  private:
    std::map<uint32_t, BufferContext> contexts_;
    uint32_t next_ = 1;
};

}  // namespace kavrith
