// Percentiles, frame rhythm and the per-hop breakdown.
#include "latency_stats.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>

namespace latency {
namespace {

template <typename T>
double ms(T ns) {
    return static_cast<double>(ns) / 1e6;
}

template <typename T>
T rank(const std::vector<T>& sorted, double q) {
    if (sorted.empty()) return T{};
    const auto n = static_cast<double>(sorted.size());
    const auto at = static_cast<size_t>(std::ceil(q * n));
    return sorted[std::clamp<size_t>(at, 1, sorted.size()) - 1];
}

const char* const kStepNames[] = {
    "key sent -> host event read",
    "  -> machine input written",
    "  -> inputEvent called",
    "  -> present posted",
    "  -> screen changed",
    "  -> texture uploaded",
    "  -> SDL_RenderPresent returned",
    "  -> answer seen in the window",
};

template <typename T>
Spread spreadOfSorted(const std::vector<T>& sorted) {
    Spread s;
    s.count = sorted.size();
    if (sorted.empty()) return s;
    s.p50 = ms(rank(sorted, 0.50));
    s.p95 = ms(rank(sorted, 0.95));
    s.p99 = ms(rank(sorted, 0.99));
    s.worst = ms(sorted.back());
    return s;
}

constexpr uint64_t kPresentLateNs = 50000000;  // 50 ms

const char* const kHopNames[] = {
    "host event read", "machine input written", "inputEvent called",          "present posted",
    "screen changed",  "texture uploaded",      "SDL_RenderPresent returned",
};

}  // namespace

Spread spreadOf(std::vector<uint64_t> ns) {
    std::sort(ns.begin(), ns.end());
    return spreadOfSorted(ns);
}

Spread signedSpreadOf(std::vector<int64_t> ns) {
    std::sort(ns.begin(), ns.end());
    return spreadOfSorted(ns);
}

void RhythmMeter::seen(uint64_t ns, uint32_t green) {
    green &= 0xFF;
    if (!times_.empty()) {
        if (green == lastGreen_) return;  // the same frame drawn again
        lost_ += ((green - lastGreen_) & 0xFF) - 1;
    }
    times_.push_back(ns);
    lastGreen_ = green;
}

Rhythm RhythmMeter::result(double periodMs) const {
    Rhythm r;
    r.pictures = times_.size();
    r.lost = lost_;
    if (times_.size() < 2) return r;
    std::vector<double> deviation;
    for (size_t i = 1; i < times_.size(); ++i)
        deviation.push_back(std::fabs(ms(times_[i] - times_[i - 1]) - periodMs));
    r.meanMs = ms(times_.back() - times_.front()) / static_cast<double>(times_.size() - 1);
    std::sort(deviation.begin(), deviation.end());
    r.p99DeviationMs = rank(deviation, 0.99);
    r.worstDeviationMs = deviation.back();
    return r;
}

std::vector<TraceMark> readTrace(const std::string& path) {
    std::vector<TraceMark> marks;
    std::ifstream in(path);
    TraceMark m;
    while (in >> m.hop >> m.ns) marks.push_back(m);
    std::sort(marks.begin(), marks.end(),
              [](const TraceMark& a, const TraceMark& b) { return a.ns < b.ns; });
    return marks;
}

void HopBreakdown::add(const std::vector<Press>& presses, const std::vector<TraceMark>& marks) {
    for (const Press& p : presses) {
        uint64_t at = p.sentNs;
        uint64_t stamps[kHops] = {};
        bool whole = true;
        // Marks are sorted by time: each hop's first mark after the step before it.
        auto from = std::lower_bound(marks.begin(), marks.end(), at,
                                     [](const TraceMark& m, uint64_t t) { return m.ns < t; });
        for (uint32_t hop = 1; hop <= kHops && whole; ++hop) {
            auto it = std::find_if(from, marks.end(),
                                   [&](const TraceMark& m) { return m.hop == hop && m.ns >= at; });
            // The window may show the answer before SDL_RenderPresent has returned (the X
            // server draws it and reports it while the presenter still waits for its reply):
            // that last mark may come after the answer was seen.
            const uint64_t limit = hop == kHops ? p.seenNs + kPresentLateNs : p.seenNs;
            if (it == marks.end() || it->ns > limit) {
                ++missing_[hop - 1];
                whole = false;
                break;
            }
            stamps[hop - 1] = it->ns;
            at = it->ns;
            from = it;
        }
        if (!whole) continue;
        uint64_t before = p.sentNs;
        for (uint32_t i = 0; i < kHops; ++i) {
            steps_[i].push_back(static_cast<int64_t>(stamps[i] - before));
            before = stamps[i];
        }
        steps_[kHops].push_back(static_cast<int64_t>(p.seenNs - before));
        ++complete_;
    }
}

std::string HopBreakdown::report() const {
    std::string out;
    char line[160];
    for (uint32_t i = 0; i <= kHops; ++i) {
        const Spread s = signedSpreadOf(steps_[i]);
        std::snprintf(line, sizeof line, "    %-34s %8.3f %8.3f %8.3f\n", kStepNames[i], s.p50,
                      s.p95, s.p99);
        out += line;
    }
    for (uint32_t i = 0; i < kHops; ++i) {
        if (!missing_[i]) continue;
        std::snprintf(line, sizeof line, "    (%zu presses without a \"%s\" mark in time)\n",
                      missing_[i], kHopNames[i]);
        out += line;
    }
    return out;
}

}  // namespace latency
