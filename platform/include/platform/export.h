// What libplatform exports: the library is built with hidden visibility, and only the calls
// that the public headers mark PLATFORM_API are seen from outside it.
#pragma once

#define PLATFORM_API __attribute__((visibility("default")))
