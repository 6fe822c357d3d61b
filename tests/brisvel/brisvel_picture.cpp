/*
 * Finds the game's frame in an image by the exact colours of its four corners and measures what
 * lies inside it. The corner findFrame reports is the x, y the other functions take; a bare
 * capture of the frame uses 0, 0.
 */
#include "brisvel_picture.h"

namespace brisveltest {

Corners cornersAt(const Image& image, int x, int y) {
    return {image.at(x, y), image.at(x + kWidth - 1, y), image.at(x, y + kHeight - 1),
            image.at(x + kWidth - 1, y + kHeight - 1)};
}

bool findFrame(const Image& image, int* cornerX, int* cornerY) {
    const Corners wanted{kZenith, kZenith, kGround, kGround};
    // The loop bounds keep all four corners inside the image, so one smaller than the frame, even
    // an empty one, gives false.
    for (int y = 0; y + kHeight <= image.height; ++y)
        for (int x = 0; x + kWidth <= image.width; ++x)
            if (image.at(x, y) == kZenith && cornersAt(image, x, y) == wanted &&
                (x == 0 || !(image.at(x - 1, y) == kZenith))) {
                *cornerX = x;
                *cornerY = y;
                return true;
            }
    return false;
}

bool frameIsBlack(const Image& image, int x, int y) {
    for (int row = y; row < y + kHeight; ++row)
        for (int column = x; column < x + kWidth; ++column)
            if (!(image.at(column, row) == Rgb{0, 0, 0})) return false;
    return true;
}

bool findComet(const Image& image, int x, int y, int* cometX, int* cometY) {
    long sumX = 0, sumY = 0, count = 0;
    for (int row = y; row < y + kHeight; ++row)
        for (int column = x; column < x + kWidth; ++column)
            if (image.at(column, row) == kCometCore) {
                // Summed relative to the frame's corner; white columns 10 and 11 average to 21 / 2
                // = 10.
                sumX += column - x;
                sumY += row - y;
                ++count;
            }
    // Leaves the outputs untouched and avoids dividing by zero.
    if (count == 0) return false;
    *cometX = static_cast<int>(sumX / count);
    *cometY = static_cast<int>(sumY / count);
    return true;
}

}  // namespace brisveltest
