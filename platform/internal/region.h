// A rectangle set over pixman_region32 in PM coordinates (origin lower left, y upwards, right
// and top edges exclusive). Internal to the platform: PM computes visible regions with it and
// GPI hands them out as region handles.
#pragma once

#include <pixman.h>
#include <platform/gpi.h>
#include <platform/os2def.h>

#include <cstddef>
#include <vector>

namespace platform {

class Region {
  public:
    Region() { pixman_region32_init(&r_); }
    Region(LONG x1, LONG y1, LONG x2, LONG y2) {
        if (x2 > x1 && y2 > y1)
            pixman_region32_init_rect(&r_, x1, y1, static_cast<unsigned>(x2 - x1),
                                      static_cast<unsigned>(y2 - y1));
        else
            pixman_region32_init(&r_);
    }
    explicit Region(const RECTL& r) : Region(r.xLeft, r.yBottom, r.xRight, r.yTop) {}
    Region(const Region& other) {
        pixman_region32_init(&r_);
        pixman_region32_copy(&r_, &other.r_);
    }
    Region& operator=(const Region& other) {
        if (this != &other) pixman_region32_copy(&r_, &other.r_);
        return *this;
    }
    ~Region() { pixman_region32_fini(&r_); }

    bool empty() const { return !pixman_region32_not_empty(&r_); }
    bool operator==(const Region& other) const {
        return pixman_region32_equal(&r_, &other.r_) != 0;
    }
    bool operator!=(const Region& other) const { return !(*this == other); }

    Region& unite(const Region& other) {
        pixman_region32_union(&r_, &r_, &other.r_);
        return *this;
    }
    Region& intersect(const Region& other) {
        pixman_region32_intersect(&r_, &r_, &other.r_);
        return *this;
    }
    Region& subtract(const Region& other) {
        pixman_region32_subtract(&r_, &r_, &other.r_);
        return *this;
    }
    Region& translate(LONG dx, LONG dy) {
        pixman_region32_translate(&r_, dx, dy);
        return *this;
    }
    void clear() {
        pixman_region32_fini(&r_);
        pixman_region32_init(&r_);
    }
    bool contains(LONG x, LONG y) const {
        return pixman_region32_contains_point(&r_, x, y, nullptr) != 0;
    }

    // The rectangles in pixman's order: bands from low y to high y, left to right in a band.
    std::vector<RECTL> rects() const {
        int n = 0;
        const pixman_box32_t* boxes = pixman_region32_rectangles(&r_, &n);
        std::vector<RECTL> out;
        out.reserve(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i)
            out.push_back({boxes[i].x1, boxes[i].y1, boxes[i].x2, boxes[i].y2});
        return out;
    }
    RECTL box() const {
        if (empty()) return {0, 0, 0, 0};
        const pixman_box32_t* b = pixman_region32_extents(&r_);
        return {b->x1, b->y1, b->x2, b->y2};
    }
    // RGN_NULL, RGN_RECT or RGN_COMPLEX.
    LONG kind() const {
        int n = pixman_region32_n_rects(&r_);
        return n == 0 ? RGN_NULL : n == 1 ? RGN_RECT : RGN_COMPLEX;
    }
    // The same set with y mirrored about the line y = height / 2: from PM coordinates to
    // screen rows (y downwards) and back.
    Region flipped(LONG height) const {
        std::vector<pixman_box32_t> boxes;
        for (const RECTL& r : rects())
            boxes.push_back({r.xLeft, height - r.yTop, r.xRight, height - r.yBottom});
        Region out;
        if (!boxes.empty()) {
            pixman_region32_fini(&out.r_);
            pixman_region32_init_rects(&out.r_, boxes.data(), static_cast<int>(boxes.size()));
        }
        return out;
    }

    pixman_region32_t* raw() { return &r_; }
    const pixman_region32_t* raw() const { return &r_; }

  private:
    pixman_region32_t r_;
};

// The region's rectangles in a RECTDIR_* order; empty for an unknown direction.
std::vector<RECTL> orderedRects(const Region& region, ULONG direction);

}  // namespace platform
