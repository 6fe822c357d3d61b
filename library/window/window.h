// The display thread and the client window's procedure. Internal to the session.
#pragma once

#include <platform/pm.h>

#include <optional>

namespace zentravo {

// The display thread: creates the window, runs its message loop and, when the loop ends,
// tears down DIVE, the window, the timer thread, the semaphores and the log.
void windowThread(ULONG);

// The client window's procedure.
MRESULT windowProcedure(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// Frame-creation flags for the frame-decoration bits given to KVC_init.
ULONG frameCreationFlags(ULONG frameFlags);

// The visible rectangles of the client window: a block in the shared arena (so its address
// fits DIVE's set-up) with room for capacity entries.
struct VisibleRects {
    RECTL* rects = nullptr;
    ULONG capacity = 0;
};
extern VisibleRects visibleRects;

// Branches of the window procedure, each kept beside what it works on. Each returns the answer
// when it has handled the message itself, or nothing when the message goes on to default
// processing (the client's windowProc, else PM's), which only the window procedure calls.
std::optional<MRESULT> visibleRegionDisabled();
std::optional<MRESULT> visibleRegionEnabled(HWND hwnd);
// WM_SET_SCALE: mp1 holds the scale in thousandths, mp2 whether to centre the window.
std::optional<MRESULT> setScale(MPARAM mp1, MPARAM mp2);
// WM_SIZE: mp2 holds the new size.
std::optional<MRESULT> sizeChanged(MPARAM mp2);
// WM_CAPTURE: the viewport of the frame onto the clipboard as a 24-bit bitmap.
std::optional<MRESULT> captureToClipboard();
// Frees every valid region's offset maps and marks none valid; sessionLocks.offsetMaps is held.
void discardRegions();
// Frees the visible rectangles and the regions array; the window is gone.
void releaseVisibleRegionStore();

// Start-up hand-shake between KVC_init and the display thread: the thread waits for the go
// that KVC_init gives once it has logged the thread's id, and reports when its window is up or
// has failed (and when it has ended).
void displayThreadGo();
bool waitDisplayThreadStarted();
// The display thread's message queue while its loop runs, for KVC_shutdown's quit message.
HMQ displayQueue();
// Resets the hand-shake for a new session; false when its semaphores cannot be made.
bool prepareDisplayThread();
// The display thread has run to its end (it touches nothing of the session any more).
bool displayThreadEnded();

}  // namespace zentravo
