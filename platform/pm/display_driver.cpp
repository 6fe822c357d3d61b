// The registry of the display backend: "none" until a backend registers itself.
#include "internal/display_driver.h"

#include <atomic>

namespace platform {
namespace {

const DisplayDriver kNone{"none", [] {}, [] {}};
// Constant-initialised, so a backend's registration from its own static initialiser never
// runs before it.
std::atomic<const DisplayDriver*> registered{nullptr};

}  // namespace

void registerDisplayDriver(const DisplayDriver* driver) {
    registered.store(driver);
}

const DisplayDriver& displayDriver() {
    const DisplayDriver* d = registered.load();
    return d ? *d : kNone;
}

}  // namespace platform
