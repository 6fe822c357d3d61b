// The handle table of buffer contexts, main thread only.
#include "buffer_contexts.h"

namespace kavrith {

// Keeps contexts by value in a map under rising handles; lookups also compare the owner, so
// another client's handle is answered like an unknown one.
uint32_t BufferContexts::add(const BufferContext& context) {
    uint32_t handle = next_++;
    // After 0xFFFFFFFF the counter wraps to 0, which is skipped.
    if (next_ == 0) next_ = 1;
    contexts_[handle] = context;
    return handle;
}

const BufferContext* BufferContexts::find(uint32_t handle, uint32_t owner) const {
    auto it = contexts_.find(handle);
    if (it == contexts_.end() || it->second.owner != owner) return nullptr;
    // Points into the map, so it is valid only until this entry is erased.
    return &it->second;
}

std::optional<BufferContext> BufferContexts::take(uint32_t handle, uint32_t owner) {
    auto it = contexts_.find(handle);
    if (it == contexts_.end() || it->second.owner != owner) return std::nullopt;
    BufferContext context = it->second;
    contexts_.erase(it);
    return context;
}

std::vector<BufferContext> BufferContexts::takeAll(uint32_t owner) {
    std::vector<BufferContext> taken;
    for (auto it = contexts_.begin(); it != contexts_.end();) {
        if (it->second.owner == owner) {
            taken.push_back(it->second);
            // erase gives the next entry; the old iterator is no longer valid.
            it = contexts_.erase(it);
        } else {
            ++it;
        }
    }
    return taken;
}

}  // namespace kavrith
