// The mode table: parsed once per process from its environment. Modes are this process's
// matter (only the process that holds MGL uses them), so each process reads its own settings.
#include "mgl_modes.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <sstream>

#include "mgl_blit.h"

namespace platform::mgl {
namespace {

// The size limit is the blitter's, so a surface made for a valid mode can always be handed to it.
bool validMode(const Mode& m) {
    const bool depth = m.bits == 8 || m.bits == 16 || m.bits == 24 || m.bits == 32;
    return depth && m.width > 0 && m.height > 0 && m.width <= kMaxSide && m.height <= kMaxSide;
}

// A mode's index is its place in listed followed by custom. Failing modes are kept apart and are
// not taken out of either. The lock guards all the other fields.
struct Table {
    std::mutex lock;
    bool loaded = false;
    std::vector<Mode> listed;
    std::vector<Mode> custom;
    std::vector<Mode> failing;
};
Table& table() {
    static Table* t = new Table;  // never destroyed: MGL's thread may ask during exit
    return *t;
}

// One bad item discards the whole setting for the fallback, with a message on stderr. A variable
// that is set but empty is no error: it gives an empty list, not the fallback.
std::vector<Mode> fromSetting(const char* name, const std::vector<Mode>& fallback) {
    std::string error;
    const char* value = std::getenv(name);
    if (!value) return fallback;
    auto parsed = parseModes(value, &error);
    if (parsed) return *parsed;
    std::fprintf(stderr, "platform: %s: %s; using the default\n", name, error.c_str());
    return fallback;
}

// The table with the settings read; the lock is held.
Table& loaded(Table& t) {
    if (!t.loaded) {
        t.listed = fromSetting("PLATFORM_FS_MODES", defaultModes());
        t.failing = fromSetting("PLATFORM_FS_FAILING_MODES", {});
        t.loaded = true;
    }
    return t;
}

}  // namespace

// Reads a comma-separated list, skipping empty items: "640x480x8,,800x600x16" gives two modes.
// Null text gives an empty list.
std::optional<std::vector<Mode>> parseModes(const char* text, std::string* error) {
    std::vector<Mode> out;
    std::stringstream in(text ? text : "");
    std::string item;
    while (std::getline(in, item, ',')) {
        if (item.empty()) continue;
        Mode m;
        char x1 = 0, x2 = 0;
        std::stringstream one(item);
        // The eof test demands that the depth ends the item, so "640x480x8z" is refused, as is a
        // trailing space.
        if (!(one >> m.width >> x1 >> m.height >> x2 >> m.bits) || x1 != 'x' || x2 != 'x' ||
            !one.eof() || !validMode(m)) {
            if (error)
                *error = "'" + item + "' is not a mode WIDTHxHEIGHTxDEPTH (depth 8, 16, 24 or 32)";
            return std::nullopt;
        }
        out.push_back(m);
    }
    return out;
}

const std::vector<Mode>& defaultModes() {
    static const std::vector<Mode> modes = [] {
        std::vector<Mode> all;
        const int sizes[][2] = {{320, 200}, {320, 240},  {640, 400},  {640, 480},
                                {800, 600}, {1024, 768}, {1280, 1024}};
        // Depth varies fastest, so the 7 sizes give 28 modes and, with this list in use, 640x480
        // at 8 bits has index 3 * 4 + 0 = 12.
        for (const auto& size : sizes)
            for (int bits : {8, 16, 24, 32}) all.push_back({size[0], size[1], bits});
        return all;
    }();
    return modes;
}

// Returns a copy, so callers can walk it without the lock while another thread adds modes.
std::vector<Mode> modeTable() {
    Table& t = table();
    std::lock_guard guard(t.lock);
    std::vector<Mode> all = loaded(t).listed;
    all.insert(all.end(), t.custom.begin(), t.custom.end());
    return all;
}

bool addCustomMode(const Mode& mode) {
    if (!validMode(mode)) return false;
    Table& t = table();
    std::lock_guard guard(t.lock);
    // The settings must be read before the search, or a mode they list would be added a second
    // time.
    loaded(t);
    // A mode already in the table counts as added and keeps its index.
    for (const Mode& m : t.listed)
        if (m == mode) return true;
    for (const Mode& m : t.custom)
        if (m == mode) return true;
    t.custom.push_back(mode);
    return true;
}

bool modeFails(const Mode& mode) {
    Table& t = table();
    std::lock_guard guard(t.lock);
    for (const Mode& m : loaded(t).failing)
        if (m == mode) return true;
    return false;
}

}  // namespace platform::mgl
