// Key definitions: the table, the key offer and one frame of playback.
#include "input/key_definitions.h"

#include <algorithm>
#include <atomic>

#include "input/key_definition_table.h"
#include "state/client.h"

namespace zentravo {

KeyDefinitionTable keyDefinitions;

namespace {

// The playback fields live in the client record, which the client may read at any time: every
// access is atomic, every change is made under keyDefinitions.lock.
std::atomic_ref<int32_t> playingKey() {
    return std::atomic_ref(mglclient.playingKey);
}
std::atomic_ref<int32_t> playStep() {
    return std::atomic_ref(mglclient.playStep);
}
std::atomic_ref<int32_t> playWait() {
    return std::atomic_ref(mglclient.playWait);
}

void setPlayback(int32_t key, int32_t step, int32_t wait) {
    playingKey().store(key, std::memory_order_relaxed);
    playStep().store(step, std::memory_order_relaxed);
    playWait().store(wait, std::memory_order_relaxed);
}

bool definable(int32_t key) {
    return key >= 0 && key < KEYDEF_KEYS;
}

struct PlayedKey {
    int32_t kind;
    int32_t key;
};

// Runs the playing definition for one frame and collects the key events it produces. Called
// under keyDefinitions.lock.
void runOneFrame(std::vector<PlayedKey>& played) {
    int32_t key = playingKey().load(std::memory_order_relaxed);
    if (key == 0) return;
    // The record is the client's to read and write; a key that cannot have a definition ends
    // playback rather than indexing outside the table.
    if (!definable(key)) {
        setPlayback(0, 0, 0);
        return;
    }
    const KeyDef& def = keyDefinitions.keys[key];
    int32_t step = playStep().load(std::memory_order_relaxed);
    int32_t wait = playWait().load(std::memory_order_relaxed);
    for (;;) {
        // Also ends a playback whose definition became shorter while it played.
        if (step < 0 || step >= def.numSteps) {
            setPlayback(0, 0, 0);
            return;
        }
        KeyDefStep current = def.steps[step];
        bool frameDone = false;
        switch (current.op) {
            case KEYDEF_PRESS:
                played.push_back({INPUT_KEY_DOWN, current.arg});
                ++step;
                break;
            case KEYDEF_RELEASE:
                played.push_back({INPUT_KEY_UP, current.arg});
                ++step;
                break;
            case KEYDEF_REPEAT:
                step = 0;
                frameDone = true;
                break;
            case KEYDEF_WAIT:
                if (++wait > current.arg) {
                    ++step;
                    wait = 0;
                }
                frameDone = true;
                break;
            default:
                // A step with an unknown op (only possible from an INI file) has no effect: it
                // is skipped within the same frame, so playback never stalls on it.
                ++step;
                break;
        }
        if (step >= def.numSteps) {
            setPlayback(0, 0, 0);
            return;
        }
        if (frameDone) break;
    }
    playStep().store(step, std::memory_order_relaxed);
    playWait().store(wait, std::memory_order_relaxed);
}

}  // namespace

std::vector<KeyDefStep> keyDefinitionSteps(int32_t key) {
    if (!definable(key)) return {};
    std::lock_guard guard(keyDefinitions.lock);
    const KeyDef& def = keyDefinitions.keys[key];
    return std::vector<KeyDefStep>(def.steps, def.steps + def.numSteps);
}

bool keyDefinitionReplace(int32_t key, const KeyDefStep* steps, int32_t count) {
    if (!definable(key) || count < 0 || (count > 0 && !steps)) return false;
    KeyDefStep* copy = count ? new KeyDefStep[count] : nullptr;
    std::copy(steps, steps + count, copy);
    KeyDefStep* old;
    {
        std::lock_guard guard(keyDefinitions.lock);
        old = keyDefinitions.keys[key].steps;
        keyDefinitions.keys[key].steps = copy;
        keyDefinitions.keys[key].numSteps = count;
    }
    delete[] old;
    return true;
}

bool keyDefinitionOffer(int32_t mglKey, bool press) {
    std::lock_guard guard(keyDefinitions.lock);
    if (press) {
        if (!definable(mglKey) || keyDefinitions.keys[mglKey].numSteps == 0) return false;
        // Auto-repeat of the held key does not restart its definition; any other defined key
        // abandons the playing definition wherever it stood.
        if (mglKey != playingKey().load(std::memory_order_relaxed)) setPlayback(mglKey, 0, 0);
        return true;
    }
    int32_t playing = playingKey().load(std::memory_order_relaxed);
    if (playing == 0 || mglKey != playing) return false;
    if (definable(playing)) {
        const KeyDef& def = keyDefinitions.keys[playing];
        if (def.numSteps > 0 && def.steps[def.numSteps - 1].op == KEYDEF_REPEAT) {
            setPlayback(0, 0, 0);
        }
    }
    return true;
}

void keyDefinitionPlaybackStep() {
    if (playingKey().load(std::memory_order_relaxed) == 0) return;
    auto inputEvent = std::atomic_ref(mglevents.inputEvent).load(std::memory_order_acquire);
    if (!inputEvent) return;
    // The client's callback runs outside the lock, in the order the steps produced the events.
    thread_local std::vector<PlayedKey> played;
    played.clear();
    {
        std::lock_guard guard(keyDefinitions.lock);
        runOneFrame(played);
    }
    for (const PlayedKey& event : played) inputEvent(event.kind, event.key, 0);
}

}  // namespace zentravo
