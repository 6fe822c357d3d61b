// What changed on the machine's screens since whoever shows them last looked: every writer of
// a surface (PM's painting, DIVE's blits and direct writes, MGL's blits onto a display context)
// marks the area it wrote, and the presenter takes the union of those areas and uploads only
// that. The areas of all surfaces share one union, in the coordinates of the surface written;
// the presenter uploads everything anyway when it starts showing another surface. Internal to
// the platform.
#pragma once

#include <atomic>
#include <cstdint>

namespace platform {

// A rectangle of a surface, rows counted down from the top; right and bottom are exclusive.
struct ScreenArea {
    int32_t left = 0, top = 0, right = 0, bottom = 0;

    bool empty() const { return right <= left || bottom <= top; }
    bool operator==(const ScreenArea&) const = default;
};

// Larger than any surface (sides are at most 16384): the area of "everything".
inline constexpr int32_t kScreenAreaLimit = 0xFFFF;
inline constexpr ScreenArea kWholeScreen{0, 0, kScreenAreaLimit, kScreenAreaLimit};

// Tells whoever shows the screen that its pixels changed: the whole of it, for a writer that
// cannot say where it wrote.
void markScreenChanged();
// ...or only inside `area` (clipped to 0..kScreenAreaLimit; an empty area marks nothing and
// wakes nobody).
void markScreenChanged(const ScreenArea& area);
// The union of the areas marked since the last call, which starts a new union; empty when
// nothing was marked (or without a machine).
ScreenArea takeScreenChanges();
// The change counter that markScreenChanged bumps (for waiting with waitWord); null without a
// machine.
std::atomic<uint32_t>* screenChangeCounter();

// The smallest rectangle holding both (an empty one adds nothing).
ScreenArea unite(const ScreenArea& a, const ScreenArea& b);
// The area from sides in any range, each clipped to 0..kScreenAreaLimit.
ScreenArea screenArea(int64_t left, int64_t top, int64_t right, int64_t bottom);

}  // namespace platform
