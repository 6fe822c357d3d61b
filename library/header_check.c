/* The public header must stay usable from C: this unit compiles it as C, with its layout
 * checks, into the library. */
#include "zentravo.h"
