// The machine's joystick table: a short list in plugging order in the machine segment, changed
// and read under the machine lock, so every process of the machine sees the same joysticks.
#include <platform/joysticks.h>

#include "internal/machine.h"

namespace platform {
namespace {

// Keeps the joysticks packed at the front of a shared array: slots 0 to count - 1 are in use, and
// an index is simply a position there. Plugging appends, unplugging closes the gap, and the other
// calls search the table or work on one slot. The functions fetch the machine before locking,
// because MachineLock dereferences the attached segment, and check an index only under the lock,
// since another process may change the count.
static_assert(kJoystickSlots == kMaxJoysticks);

bool valid(const JoystickTable& t, int index) {
    return index >= 0 && static_cast<uint32_t>(index) < t.count;
}

}  // namespace

int plugJoystick(JoystickSource source, uint32_t hostId) {
    MachineSegment* m = machine();
    if (!m) return -1;
    MachineLock lock;
    JoystickTable& t = m->display.joysticks;
    if (t.count >= static_cast<uint32_t>(kJoystickSlots)) return -1;
    t.slots[t.count] = JoystickSlot{static_cast<uint32_t>(source), hostId, 0, 0, 0};
    // The old count is the new index: with two joysticks plugged in, the third gets 2 and count
    // becomes 3.
    return static_cast<int>(t.count++);
}

// Later joysticks move down one, so indexes held by callers go stale: unplugging 0 of three turns
// 1 and 2 into 0 and 1.
bool unplugJoystick(int index) {
    MachineSegment* m = machine();
    if (!m) return false;
    MachineLock lock;
    JoystickTable& t = m->display.joysticks;
    if (!valid(t, index)) return false;
    for (uint32_t i = static_cast<uint32_t>(index); i + 1 < t.count; ++i)
        t.slots[i] = t.slots[i + 1];
    t.slots[--t.count] = JoystickSlot{};
    return true;
}

bool moveJoystick(int index, int16_t x, int16_t y) {
    MachineSegment* m = machine();
    if (!m) return false;
    MachineLock lock;
    JoystickTable& t = m->display.joysticks;
    if (!valid(t, index)) return false;
    t.slots[index].x = x;
    t.slots[index].y = y;
    return true;
}

bool pressJoystickButton(int index, int button, bool pressed) {
    MachineSegment* m = machine();
    if (!m || button < 1 || button > 16) return false;
    MachineLock lock;
    JoystickTable& t = m->display.joysticks;
    if (!valid(t, index)) return false;
    // Buttons count from 1: button 1 is bit 0 and button 16 is bit 15, which still fits the
    // reading's uint16_t.
    const uint32_t bit = 1u << (button - 1);
    t.slots[index].buttons =
        pressed ? (t.slots[index].buttons | bit) : (t.slots[index].buttons & ~bit);
    return true;
}

int joystickCount() {
    MachineSegment* m = machine();
    if (!m) return 0;
    MachineLock lock;
    return static_cast<int>(m->display.joysticks.count);
}

bool readJoystick(int index, JoystickReading* reading) {
    MachineSegment* m = machine();
    if (!m || !reading) return false;
    MachineLock lock;
    const JoystickTable& t = m->display.joysticks;
    if (!valid(t, index)) return false;
    const JoystickSlot& s = t.slots[index];
    *reading = JoystickReading{static_cast<int16_t>(s.x), static_cast<int16_t>(s.y),
                               static_cast<uint16_t>(s.buttons),
                               static_cast<JoystickSource>(s.source), s.hostId};
    return true;
}

int findHostJoystick(uint32_t hostId) {
    MachineSegment* m = machine();
    if (!m) return -1;
    MachineLock lock;
    const JoystickTable& t = m->display.joysticks;
    // Ids are compared only for Host joysticks; if one id was plugged twice, the lowest index
    // wins.
    for (uint32_t i = 0; i < t.count; ++i)
        if (t.slots[i].source == static_cast<uint32_t>(JoystickSource::Host) &&
            t.slots[i].hostId == hostId)
            return static_cast<int>(i);
    return -1;
}

}  // namespace platform
