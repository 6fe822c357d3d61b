// Numeric spin buttons: a right-justified number between limits, with up and down arrows. The
// arrow keys and a click on an arrow spin by one; held, they spin faster (a held key's repeats,
// or a held pointer button's ticks, take bigger steps the longer they last). Digits type a new
// value (kept within the limits when read), Backspace removes one.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <string>
#include <thread>

#include "control.h"
#include "control_drawing.h"
#include "internal/pm_colours.h"

namespace platform::pm {
namespace {

// Holds the number as the text in typed_, which value() reads back and keeps within the limits.
// Arrow clicks, arrow keys and timer ticks go through spin(), which changes the value, redraws and
// notifies the owner; the SPBM_* messages that set something only redraw. A held arrow runs a
// thread that does no more than post kSpinTick, so the value itself changes in message(). The
// control lock guards the value and the counters, while tickLock_ guards the flag that ends the
// thread.
constexpr LONG kArrowWidth = 14;
// Private message of the spin button: one tick of a held arrow (mp1: +1 up, -1 down).
constexpr ULONG kSpinTick = 0x0FE1;

// The step for the nth event of one hold: 1 at first, then faster.
LONG stepFor(int held) {
    // Held from 0 with fast spinning, events 0 to 7 add 8, the next eight add 16 and the next
    // eight 40, so the value is 64 before steps of 10 begin.
    return held < 8 ? 1 : held < 16 ? 2 : held < 24 ? 5 : 10;
}

class SpinButton final : public Control {
  public:
    explicit SpinButton(ULONG style) : fast_(style & SPBS_FASTSPIN) {}
    // The thread uses this object, and destroying a std::thread that is still joinable ends the
    // process, so it is joined first.
    ~SpinButton() override { stopTicker(); }

    bool takesCharacter(char c) const override { return c >= '0' && c <= '9'; }

    MRESULT message(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2, bool& handled) override {
        handled = true;
        switch (msg) {
            case WM_BUTTON1DOWN:
            case WM_BUTTON1DBLCLK: {
                POINTL p = pointOf(mp1);
                ControlSize size = sizeOf(hwnd);
                // A press in the number field is taken but spins nothing and starts no ticker.
                if (p.x < size.cx - kArrowWidth) return MRFROMLONG(TRUE);
                // y grows upwards, so the upper half is the up arrow: in a control 20 high, y = 10
                // to 19 spins up and 0 to 9 down.
                int dir = p.y >= size.cy / 2 ? 1 : -1;
                // The press itself is event 0 and spins at once; the ticks that follow count from
                // 1.
                spin(hwnd, dir, 0);
                WinSetCapture(HWND_DESKTOP, hwnd);
                startTicker(hwnd, dir);
                return MRFROMLONG(TRUE);
            }
            case WM_BUTTON1UP:
            case WM_DESTROY:
                stopTicker();
                // The capture is released only if it is this window's, so a WM_DESTROY does not
                // take it from another one.
                if (WinQueryCapture(HWND_DESKTOP) == hwnd) WinSetCapture(HWND_DESKTOP, 0);
                return MRFROMLONG(TRUE);
            case kSpinTick: {
                int n;
                {
                    std::lock_guard guard(lock);
                    n = ++ticks_;
                }
                // A direction of -1 travels as an unsigned ULONG; the cast to LONG makes it -1
                // again.
                spin(hwnd, static_cast<int>(static_cast<LONG>(LONGFROMMP(mp1))), n);
                return nullptr;
            }
            case WM_CHAR:
                return key(hwnd, KeyStroke::from(mp1, mp2), handled);
            case SPBM_SETLIMITS: {
                std::lock_guard guard(lock);
                upper_ = static_cast<LONG>(LONGFROMMP(mp1));
                lower_ = static_cast<LONG>(LONGFROMMP(mp2));
                // value() already applies the new limits, so this rewrites the text to match: 80
                // becomes 50 when the limits change to 0 and 50.
                setValueLocked(value());
                break;
            }
            case SPBM_QUERYLIMITS: {
                std::lock_guard guard(lock);
                if (mp1) *static_cast<LONG*>(mp1) = upper_;
                if (mp2) *static_cast<LONG*>(mp2) = lower_;
                return MRFROMLONG(TRUE);
            }
            case SPBM_SETCURRENTVALUE: {
                std::lock_guard guard(lock);
                setValueLocked(static_cast<LONG>(LONGFROMMP(mp1)));
                break;
            }
            case SPBM_QUERYVALUE: {
                std::lock_guard guard(lock);
                if (mp1) *static_cast<LONG*>(mp1) = value();
                return MRFROMLONG(TRUE);
            }
            case SPBM_SPINUP:
            case SPBM_SPINDOWN: {
                // A count of zero or less still spins one step.
                LONG steps = std::max<LONG>(static_cast<LONG>(LONGFROMMP(mp1)), 1);
                std::lock_guard guard(lock);
                setValueLocked(value() + (msg == SPBM_SPINUP ? steps : -steps));
                break;
            }
            default:
                handled = false;
                return nullptr;
        }
        redraw(hwnd);
        return MRFROMLONG(TRUE);
    }

    void paint(const ControlPaint& c) override {
        std::lock_guard guard(lock);
        RECTL field{c.box.xLeft, c.box.yBottom, c.box.xRight - kArrowWidth, c.box.yTop};
        c.painter.fill(field, c.enabled ? kField : kFace);
        drawBevel(c.painter, field, false);
        RECTL label{field.xLeft + 3, field.yBottom + 1, field.xRight - 3, field.yTop - 1};
        // The text is drawn as typed, not as value() would give it: with a lower limit of 10, a
        // typed 7 shows as 7 but is read as 10.
        drawLabel(c.painter, label, typed_, text, Align::Right, c.enabled ? kText : kDisabledText);
        if (c.focused)
            drawFocus(c.painter,
                      {field.xLeft + 1, field.yBottom + 1, field.xRight - 1, field.yTop - 1});
        LONG midY = (c.box.yBottom + c.box.yTop) / 2;
        RECTL up{field.xRight, midY, c.box.xRight, c.box.yTop};
        RECTL down{field.xRight, c.box.yBottom, c.box.xRight, midY};
        uint32_t ink = c.enabled ? kDark : kDisabledText;
        for (const RECTL& b : {up, down}) {
            c.painter.fill(b, kFace);
            drawBevel(c.painter, b, true);
        }
        LONG cx = (up.xLeft + up.xRight) / 2;
        // Each arrow is three rows, 1, 3 and 5 pixels wide. The up arrow widens downwards from its
        // tip, the down arrow upwards.
        for (LONG k = 0; k < 3; ++k) {
            LONG uy = (up.yBottom + up.yTop) / 2 + 1 - k;
            LONG dy = (down.yBottom + down.yTop) / 2 - 2 + k;
            c.painter.fill({cx - k, uy, cx + k + 1, uy + 1}, ink);
            c.painter.fill({cx - k, dy, cx + k + 1, dy + 1}, ink);
        }
    }

  private:
    // The value shown, kept within the limits; lock held.
    LONG value() const {
        // An emptied field reads as the lower limit, which also spares std::stol an empty string,
        // on which it throws.
        LONG v = typed_.empty() ? lower_ : std::stol(typed_.substr(0, 9));
        // std::clamp needs its upper bound to be no less than its lower one. With limits reversed,
        // say lower 10 and upper 5, the value is held at 10.
        return std::clamp(v, lower_, std::max(lower_, upper_));
    }
    void setValueLocked(LONG v) {
        typed_ = std::to_string(std::clamp(v, lower_, std::max(lower_, upper_)));
        // A value set by the program or by spinning is replaced, not extended, by the next digit:
        // 25 and then 3 gives 3.
        fresh_ = true;
    }

    // Spins by the step for the nth event of a hold, and tells the owner.
    void spin(HWND hwnd, int dir, int held) {
        {
            std::lock_guard guard(lock);
            LONG step = fast_ ? stepFor(held) : 1;
            setValueLocked(value() + dir * step);
        }
        // Redraw and notify after the guard ends, since the owner may answer by querying the
        // value, which takes the lock.
        redraw(hwnd);
        notifyOwner(hwnd, dir > 0 ? SPBN_UPARROW : SPBN_DOWNARROW);
        notifyOwner(hwnd, SPBN_CHANGE);
    }

    MRESULT key(HWND hwnd, KeyStroke k, bool& handled) {
        if (k.virtualKey == VK_UP || k.virtualKey == VK_DOWN) {
            if (!k.down) {
                std::lock_guard guard(lock);
                keyHeld_ = 0;
                return MRFROMLONG(TRUE);
            }
            int n;
            {
                std::lock_guard guard(lock);
                // A first press restarts the count at 0 and each repeat raises it, so the steps
                // grow only within one hold.
                n = k.repeat ? ++keyHeld_ : (keyHeld_ = 0);
            }
            spin(hwnd, k.virtualKey == VK_UP ? 1 : -1, n);
            return MRFROMLONG(TRUE);
        }
        // Digits with Alt or Ctrl are left unhandled, for others to use.
        bool digit = takesCharacter(k.character) && !(k.flags & (KC_ALT | KC_CTRL));
        if (!digit && k.virtualKey != VK_BACKSPACE) {
            handled = false;
            return nullptr;
        }
        if (k.down) {
            std::lock_guard guard(lock);
            if (fresh_) typed_.clear();
            fresh_ = false;
            // Nine digits, at most 999999999, fit a 32-bit LONG; further digits are ignored.
            if (digit && typed_.size() < 9)
                typed_ += k.character;
            else if (!digit && !typed_.empty())
                typed_.pop_back();
        }
        redraw(hwnd);
        if (k.down) notifyOwner(hwnd, SPBN_CHANGE);
        return MRFROMLONG(TRUE);
    }

    // A held arrow: a thread posts ticks, 400 ms after the press, then every 80 ms.
    void startTicker(HWND hwnd, int dir) {
        // Must come before the lock is taken, as stopTicker() takes it too. Assigning to a thread
        // that is still running would end the process.
        stopTicker();
        std::lock_guard guard(lock);
        ticks_ = 0;
        holding_ = true;
        ticker_ = std::thread([this, hwnd, dir] {
            std::unique_lock held(tickLock_);
            auto wait = std::chrono::milliseconds(400);
            // The wait gives up tickLock_ while it sleeps. A timeout returns false and posts a
            // tick; the stop flag returns true and ends the loop, even in the middle of a wait.
            while (!tickStop_.wait_for(held, wait, [this] { return stopTicks_; })) {
                WinPostMsg(hwnd, kSpinTick, MPFROMLONG(static_cast<ULONG>(dir)), nullptr);
                wait = std::chrono::milliseconds(80);
            }
        });
    }
    void stopTicker() {
        std::thread t;
        {
            std::lock_guard guard(lock);
            if (!holding_) return;
            holding_ = false;
            // Moving the thread out under the lock leaves it to one caller to join; a later call
            // finds holding_ false and returns.
            t = std::move(ticker_);
        }
        {
            std::lock_guard held(tickLock_);
            // Set under tickLock_, so the change cannot fall between the thread's test of the flag
            // and its sleep, where the wake-up would be missed.
            stopTicks_ = true;
        }
        tickStop_.notify_all();
        if (t.joinable()) t.join();
        std::lock_guard held(tickLock_);
        // Cleared only after the join, so the old thread has seen it and the next one does not
        // stop at once.
        stopTicks_ = false;
    }

    const bool fast_;
    LONG lower_ = 0, upper_ = 100;
    std::string typed_ = "0";
    bool fresh_ = true;  // the next digit replaces the value
    // Repeats of the arrow key now held; releasing the key sets it to 0.
    int keyHeld_ = 0;
    int ticks_ = 0;
    bool holding_ = false;
    std::thread ticker_;
    std::mutex tickLock_;
    std::condition_variable tickStop_;
    // Guarded by tickLock_, not by the control lock.
    bool stopTicks_ = false;
};

}  // namespace

std::unique_ptr<Control> makeSpinButton(ULONG style) {
    return std::make_unique<SpinButton>(style);
}

}  // namespace platform::pm
