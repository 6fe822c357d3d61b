// The session's blocks in the shared arena.
#include "state/session_memory.h"

#include <platform/dos.h>

#include <cstring>
#include <vector>

#include "state/client.h"
#include "state/frame_format.h"

namespace zentravo {

namespace {

// The arena blocks of the sessions.
struct SessionBlocks {
    // Blocks of the session that ended last, freed when the next one starts.
    std::vector<void*> ended;
    // The copies of the running session.
    std::vector<void*> texts;
    // The running session's frame buffer and packet are among ended already.
    bool buffersRetired = false;
};
SessionBlocks sessionBlocks;

void* copyToArena(const void* data, uint32_t bytes) {
    void* block = nullptr;
    if (DosAllocSharedMem(&block, nullptr, bytes, PAG_COMMIT | PAG_READ | PAG_WRITE) != NO_ERROR)
        return nullptr;
    std::memcpy(block, data, bytes);
    sessionBlocks.texts.push_back(block);
    return block;
}

}  // namespace

void* allocateShared(uint32_t bytes) {
    void* block = nullptr;
    if (DosAllocSharedMem(&block, nullptr, bytes, PAG_COMMIT | PAG_READ | PAG_WRITE | OBJ_GETTABLE))
        return nullptr;
    return block;
}

uint8_t* allocateFrameBuffer(int32_t width, int32_t height, int32_t depth) {
    const int32_t bytesPerPixel = frameBytesPerPixel(depth);
    if (width < 1 || height < 1 || width > kMaxFrameSide || height > kMaxFrameSide ||
        bytesPerPixel == 0)
        return nullptr;
    const uint64_t bytes = static_cast<uint64_t>(width) * height * bytesPerPixel;
    return static_cast<uint8_t*>(allocateShared(static_cast<uint32_t>(bytes)));
}

void storeSessionTexts(const char* className, const char* windowTitle, const int32_t* modeList) {
    if (className)
        mglclient.className =
            static_cast<const char*>(copyToArena(className, std::strlen(className) + 1));
    if (windowTitle)
        mglclient.windowTitle =
            static_cast<const char*>(copyToArena(windowTitle, std::strlen(windowTitle) + 1));
    if (modeList) {
        uint32_t words = 0;
        while (modeList[words] != 0) words += 3;
        mglclient.modeList =
            static_cast<const int32_t*>(copyToArena(modeList, (words + 1) * sizeof(int32_t)));
    }
}

void retireSessionBuffers() {
    if (sessionBlocks.buffersRetired) return;
    sessionBlocks.buffersRetired = true;
    if (mglclient.frameBuffer) sessionBlocks.ended.push_back(mglclient.frameBuffer.get());
    if (mglclient.packet) sessionBlocks.ended.push_back(mglclient.packet.get());
}

void rememberSessionBuffers() {
    for (void* block : sessionBlocks.texts) sessionBlocks.ended.push_back(block);
    sessionBlocks.texts.clear();
    retireSessionBuffers();
    sessionBlocks.buffersRetired = false;
}

void releaseEndedSession() {
    for (void* block : sessionBlocks.ended) DosFreeMem(block);
    sessionBlocks.ended.clear();
}

}  // namespace zentravo
