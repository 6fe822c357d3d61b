// libpng's write path, with its errors turned into a result (setjmp is libpng's way of
// reporting them).
#include "png_file.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

namespace platformctl {
namespace {

// libpng requires that an error handler does not return. The message is stored first, in the
// string writePng passed to png_create_write_struct, and the jump then lands at the setjmp in
// writeRows.
void onError(png_structp png, png_const_charp message) {
    auto* error = static_cast<std::string*>(png_get_error_ptr(png));
    if (error) *error = message;
    png_longjmp(png, 1);
}
void onWarning(png_structp, png_const_charp) {}

// The parts of one write that must outlive a longjmp: kept out of the function's locals.
struct Writer {
    FILE* file = nullptr;
    png_structp png = nullptr;
    png_infop info = nullptr;
    std::vector<uint8_t> line;
    // `info` is passed only if it was created. The file is closed after the libpng structure that
    // refers to it is gone.
    ~Writer() {
        if (png) png_destroy_write_struct(&png, info ? &info : nullptr);
        if (file) std::fclose(file);
    }
};

bool writeRows(Writer& w, uint32_t width, uint32_t height,
               const std::function<bool(uint32_t, uint8_t*)>& row, std::string* error) {
    // Returns 0 when first reached and non-zero after a jump from onError, with the reason already
    // stored. The jump needs this call still active, so the writing calls stay in this function.
    if (setjmp(png_jmpbuf(w.png))) return false;
    png_init_io(w.png, w.file);
    png_set_IHDR(w.png, w.info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(w.png, w.info);
    for (uint32_t y = 0; y < height; ++y) {
        if (!row(y, w.line.data())) {
            *error = "the screen could not be read";
            return false;
        }
        png_write_row(w.png, w.line.data());
    }
    png_write_end(w.png, nullptr);
    return true;
}

}  // namespace

bool writePng(const std::string& path, uint32_t width, uint32_t height,
              const std::function<bool(uint32_t, uint8_t*)>& row, std::string* error) {
    if (width == 0 || height == 0) {
        *error = "the screen is empty";
        return false;
    }
    // A temporary file renamed into place: a failed shot never leaves half a PNG behind.
    const std::string temporary = path + ".part";
    bool ok = false;
    {
        // The inner block ends the Writer, closing the file, before the rename or removal below.
        Writer w;
        w.line.resize(size_t{width} * 3);
        w.file = std::fopen(temporary.c_str(), "wb");
        if (!w.file) {
            *error = std::strerror(errno);
            return false;
        }
        w.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, error, onError, onWarning);
        if (w.png) w.info = png_create_info_struct(w.png);
        if (!w.png || !w.info) {
            *error = "libpng could not start";
        } else {
            ok = writeRows(w, width, height, row, error);
        }
        // Forces buffered bytes out, so a full disk is noticed before the rename replaces an
        // existing picture.
        if (ok && (std::fflush(w.file) != 0 || std::ferror(w.file))) {
            *error = std::strerror(errno);
            ok = false;
        }
    }
    if (ok && std::rename(temporary.c_str(), path.c_str()) != 0) {
        *error = std::strerror(errno);
        ok = false;
    }
    // Also reached when the rename itself failed.
    if (!ok) std::remove(temporary.c_str());
    return ok;
}

}  // namespace platformctl
