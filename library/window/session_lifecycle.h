// Ending a session: shared by KVC_shutdown, KVC_waitForShutdown and a KVC_init that finds an
// earlier session still in the record.
#pragma once

namespace zentravo {

// Waits for the display thread to end; with quit set, first tells its loop to end.
void waitForDisplayThread(bool quit);
// Releases what an ended session still holds (the log and semaphores of a start that failed
// before the display thread took them over), keeps its shared blocks for release by the next
// KVC_init, and zeroes the record.
void finishSession();

}  // namespace zentravo
