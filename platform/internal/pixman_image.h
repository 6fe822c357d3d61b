// A pixman image owned by one scope: released when the scope ends, whatever way it ends.
#pragma once

#include <pixman.h>

namespace platform {

struct PixmanImage {
    pixman_image_t* image = nullptr;

    PixmanImage() = default;
    explicit PixmanImage(pixman_image_t* owned) : image(owned) {}
    PixmanImage(const PixmanImage&) = delete;
    PixmanImage& operator=(const PixmanImage&) = delete;
    ~PixmanImage() {
        if (image) pixman_image_unref(image);
    }
};

}  // namespace platform
