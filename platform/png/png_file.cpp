// libpng's write path, with its errors turned into a result (setjmp is libpng's way of
// reporting them).
#include "internal/png_file.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>

namespace platform::png {
namespace {

// libpng does not allow an error handler to return. The message is stored in the caller's string
// first, then the jump lands at the setjmp in encodeRows.
void onError(png_structp png, png_const_charp message) {
    auto* error = static_cast<std::string*>(png_get_error_ptr(png));
    if (error) *error = message;
    png_longjmp(png, 1);
}
// Having a handler at all keeps libpng from printing warnings to stderr.
void onWarning(png_structp, png_const_charp) {}

void appendBytes(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}
// The output is memory, so there is nothing to flush. Passing null instead would make libpng's
// default flush treat the vector as a FILE.
void flushNothing(png_structp) {}

// The parts of one encoding that must outlive a longjmp: kept out of the function's locals.
struct Encoder {
    png_structp png = nullptr;
    png_infop info = nullptr;
    std::vector<uint8_t> line;
    ~Encoder() {
        // info is still null when only the first of the two create calls succeeded.
        if (png) png_destroy_write_struct(&png, info ? &info : nullptr);
    }
};

bool encodeRows(Encoder& e, uint32_t width, uint32_t height, const RowSource& row,
                std::vector<uint8_t>* out, std::string* error) {
    // The frame that called setjmp must still be active when libpng jumps, so all the writing
    // happens in this function. onError has filled in the message by then.
    if (setjmp(png_jmpbuf(e.png))) return false;
    png_set_write_fn(e.png, out, appendBytes, flushNothing);
    png_set_IHDR(e.png, e.info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(e.png, e.info);
    for (uint32_t y = 0; y < height; ++y) {
        if (!row(y, e.line.data())) {
            *error = "the pixels could not be read";
            return false;
        }
        png_write_row(e.png, e.line.data());
    }
    png_write_end(e.png, nullptr);
    return true;
}

}  // namespace

bool encodePng(uint32_t width, uint32_t height, const RowSource& row, std::vector<uint8_t>* out,
               std::string* error) {
    out->clear();
    if (width == 0 || height == 0) {
        *error = "the image is empty";
        return false;
    }
    Encoder e;
    // Widened before multiplying: a width of 2,000,000,000 needs 6,000,000,000 bytes, which does
    // not fit 32 bits.
    e.line.resize(size_t{width} * 3);
    e.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, error, onError, onWarning);
    if (e.png) e.info = png_create_info_struct(e.png);
    if (!e.png || !e.info) {
        *error = "libpng could not start";
        return false;
    }
    return encodeRows(e, width, height, row, out, error);
}

// Encodes fully in memory, then writes a neighbouring .part file and renames it over path, so a
// failed write leaves an existing file as it was.
bool writePng(const std::string& path, uint32_t width, uint32_t height, const RowSource& row,
              std::string* error) {
    std::vector<uint8_t> bytes;
    if (!encodePng(width, height, row, &bytes, error)) return false;
    const std::string temporary = path + ".part";
    FILE* file = std::fopen(temporary.c_str(), "wb");
    if (!file) {
        *error = std::strerror(errno);
        return false;
    }
    bool ok =
        std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size() && std::fflush(file) == 0;
    if (!ok) *error = std::strerror(errno);
    // Closing can also report a failed write. An earlier error keeps its message.
    if (std::fclose(file) != 0 && ok) {
        *error = std::strerror(errno);
        ok = false;
    }
    if (ok && std::rename(temporary.c_str(), path.c_str()) != 0) {
        *error = std::strerror(errno);
        ok = false;
    }
    if (!ok) std::remove(temporary.c_str());
    return ok;
}

}  // namespace platform::png
