// A region's rectangles in the order GpiQueryRegionRects hands them out. The rectangles are the
// region's y-x bands: bands of equal bottom and top, each band's rectangles side by side.
#include <algorithm>

#include "internal/region.h"

namespace platform {

std::vector<RECTL> orderedRects(const Region& region, ULONG direction) {
    if (direction < RECTDIR_LFRT_TOPBOT || direction > RECTDIR_RTLF_BOTTOP) return {};
    std::vector<RECTL> rects = region.rects();  // bands bottom to top, left to right
    std::vector<std::vector<RECTL>> bands;
    for (const RECTL& r : rects) {
        if (bands.empty() || bands.back().front().yBottom != r.yBottom ||
            bands.back().front().yTop != r.yTop)
            bands.emplace_back();
        bands.back().push_back(r);
    }
    bool topDown = direction == RECTDIR_LFRT_TOPBOT || direction == RECTDIR_RTLF_TOPBOT;
    bool rightToLeft = direction == RECTDIR_RTLF_TOPBOT || direction == RECTDIR_RTLF_BOTTOP;
    if (topDown) std::reverse(bands.begin(), bands.end());
    std::vector<RECTL> out;
    out.reserve(rects.size());
    for (auto& band : bands) {
        if (rightToLeft) std::reverse(band.begin(), band.end());
        out.insert(out.end(), band.begin(), band.end());
    }
    return out;
}

}  // namespace platform
