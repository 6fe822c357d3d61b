// Notifications carry their whole content in the queue element.
#include "notifications.h"

#include <platform/dos.h>

#include <cstdint>

namespace kavrith {

APIRET notifyClient(HQUEUE queue, KavrithNotification code, uint32_t value) {
    return DosWriteQueue(queue, code, kKavrithNotificationLength,
                         reinterpret_cast<PVOID>(static_cast<uintptr_t>(value)), 0);
}

}  // namespace kavrith
