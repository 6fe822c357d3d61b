// The input router (platform/pm/input_router.cpp): the host thread that turns the machine's
// input into PM's pointer and keyboard messages while a host anchor block lives.
#pragma once

namespace platform::pm {

void startInputRouter();
void stopInputRouter();

}  // namespace platform::pm
