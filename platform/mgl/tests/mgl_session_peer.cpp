// A program for MGL's session tests, started by them as a full-screen session. Usage:
// mgl_session_peer OUT_FD COMMAND_FD WIDTH HEIGHT DEPTH. It takes MGL, sets the mode and draws
// a known picture on it, reports its suspend callbacks, and on the command "events" prints the
// MGL events waiting, read at the record's offsets; "second-display" tries a second display
// context, "index-pixel" draws an 8-bit pixel through the display's palette; "exit" ends MGL
// and the program.
#include <platform/mgl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

int out = 1;

void say(const std::string& line) {
    const std::string text = line + "\n";
    (void)!write(out, text.data(), text.size());  // one write per line: whole lines interleave
}

int suspended(MGLDC*, int flags) {
    say("suspend " + std::to_string(flags));
    return flags == MGL_REACTIVATE ? 1 : 0;
}

// The picture: 32-bit pixel (x, y) is red x, green y, blue 0x55; 8-bit pixel is (x + y) & 255
// with palette entry i = (i, 255 - i, i / 2).
void draw(MGLDC* display, int width, int height, int depth) {
    if (depth == 8) {
        for (int i = 0; i < 256; ++i)
            MGL_setPaletteEntry(display, i, static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i),
                                static_cast<uint8_t>(i / 2));
        MGL_realizePalette(display, 256, 0, 1);
        std::vector<uint8_t> frame(static_cast<size_t>(width) * height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) frame[y * width + x] = static_cast<uint8_t>(x + y);
        MGLDC* dc = MGL_createCustomDC(width, height, 8, nullptr, width, frame.data(), 0);
        MGL_bitBltCoord(display, dc, 0, 0, width, height, 0, 0, MGL_REPLACE_MODE);
        MGL_destroyDC(dc);
        return;
    }
    pixel_format_t rgb4{0xFF, 0, 0, 0xFF, 8, 0, 0xFF, 16, 0, 0xFF, 24, 0};
    std::vector<uint32_t> frame(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            frame[y * width + x] = static_cast<uint32_t>(x & 0xFF) | (y & 0xFF) << 8 | 0x55 << 16;
    MGLDC* dc = MGL_createCustomDC(width, height, 32, &rgb4, width * 4, frame.data(), 0);
    MGL_bitBltCoord(display, dc, 0, 0, width, height, 0, 0, MGL_REPLACE_MODE);
    MGL_destroyDC(dc);
}

uint32_t wordAt(const event_t& e, size_t offset) {
    uint32_t v = 0;
    std::memcpy(&v, reinterpret_cast<const uint8_t*>(&e) + offset, 4);
    return v;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 6) return 2;
    out = std::atoi(argv[1]);
    FILE* commands = fdopen(std::atoi(argv[2]), "r");
    const int width = std::atoi(argv[3]), height = std::atoi(argv[4]), depth = std::atoi(argv[5]);
    if (!MGL_init(".", nullptr)) {
        say("init failed " + std::to_string(MGL_result()));
        return 1;
    }
    const int mode = MGL_findMode(width, height, depth);
    MGLDC* display = mode < 0 ? nullptr : MGL_createDisplayDC(mode, 1, -1);
    if (display) draw(display, width, height, depth);
    MGL_setSuspendAppCallback(suspended);
    say("ready " + std::to_string(mode) + " " + std::to_string(display ? 1 : 0) + " " +
        std::to_string(MGL_result()) + " " + MGL_errorMsg(MGL_result()));
    char line[256];
    while (commands && std::fgets(line, sizeof line, commands)) {
        const std::string command(line, strcspn(line, "\n"));
        if (command == "events") {
            event_t e{};
            while (EVT_getNext(&e, EVT_EVERYEVT))
                say("event " + std::to_string(wordAt(e, 4)) + " " +
                    std::to_string(static_cast<int32_t>(wordAt(e, 12))) + " " +
                    std::to_string(static_cast<int32_t>(wordAt(e, 16))) + " " +
                    std::to_string(wordAt(e, 28)));
            say("end");
        } else if (command == "second-display") {
            // A second display context while the first lives.
            MGLDC* second = MGL_createDisplayDC(mode, 1, -1);
            say("second " + std::to_string(second ? 1 : 0) + " " + std::to_string(MGL_result()));
        } else if (command == "index-pixel") {
            // Index 7 at (0, 0), shown through the display's palette: entry 7 is (1, 2, 3).
            MGL_setPaletteEntry(display, 7, 1, 2, 3);
            MGL_realizePalette(display, 1, 7, 1);
            uint8_t index = 7;
            MGLDC* dc = MGL_createCustomDC(1, 1, 8, nullptr, 1, &index, 0);
            MGL_bitBltCoord(display, dc, 0, 0, 1, 1, 0, 0, MGL_REPLACE_MODE);
            say("drawn " + std::to_string(MGL_result()));
            MGL_destroyDC(dc);
        } else if (command == "exit") {
            break;
        }
    }
    MGL_exit();
    say("bye");
    return 0;
}
