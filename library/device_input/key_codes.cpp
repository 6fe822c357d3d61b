// The exported look-ups over the key table.
#include "device_input/pm_keys.h"
#include "zentravo.h"

namespace zentravo {

// A scan code outside the table gets the "Invalid" entry: its name, and key code 0, which no
// real key carries.
extern "C" KVC_API const char* KVC_getKeyName(int32_t pmScanCode) {
    return pmKeys[isPMScanCode(pmScanCode) ? pmScanCode : 0].keyName;
}

extern "C" KVC_API int32_t KVC_PMkeyToMGLKeycode(int32_t pmScanCode) {
    return pmKeys[isPMScanCode(pmScanCode) ? pmScanCode : 0].mglKey;
}

// The lowest scan code that carries mglKey; 0 when none does. The comparison is on the whole
// 32-bit argument, so 256 + 72 or -1 never match an entry.
extern "C" KVC_API int32_t KVC_MGLkeyToPMKeycode(int32_t mglKey) {
    for (size_t scan = 0; scan < kPMKeyCount; ++scan)
        if (static_cast<int32_t>(pmKeys[scan].mglKey) == mglKey) return static_cast<int32_t>(scan);
    return 0;
}

}  // namespace zentravo
