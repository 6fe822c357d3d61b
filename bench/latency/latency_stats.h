// Figures of the latency benchmark: percentiles of a set of times, the frame rhythm, and where
// the time of each press went by the marks the measured machine stamped.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace latency {

struct Spread {
    size_t count = 0;
    double p50 = 0, p95 = 0, p99 = 0, worst = 0;  // milliseconds
};
// Nearest-rank percentiles of times in nanoseconds (of differences, which may be negative).
Spread spreadOf(std::vector<uint64_t> ns);
Spread signedSpreadOf(std::vector<int64_t> ns);

// The pictures seen in the window: their times and the frame counter (the green byte).
struct Rhythm {
    size_t pictures = 0;
    double meanMs = 0;          // between successive pictures
    double p99DeviationMs = 0;  // |interval - period|, 99th percentile
    double worstDeviationMs = 0;
    uint32_t lost = 0;  // frames whose counter never showed
};
class RhythmMeter {
  public:
    void seen(uint64_t ns, uint32_t green);
    Rhythm result(double periodMs) const;

  private:
    std::vector<uint64_t> times_;
    uint32_t lastGreen_ = 0;
    uint32_t lost_ = 0;
};

// One press as the benchmark saw it: the key sent and the answer seen.
struct Press {
    uint64_t sentNs = 0;
    uint64_t seenNs = 0;
};
struct TraceMark {
    uint32_t hop = 0;
    uint64_t ns = 0;
};
// Reads a trace file of the measured client ("HOP NS" lines).
std::vector<TraceMark> readTrace(const std::string& path);

// For each press, the first mark of each hop in turn (each after the one before, all before the
// answer was seen), and the time from one step to the next.
class HopBreakdown {
  public:
    static constexpr uint32_t kHops = 7;
    void add(const std::vector<Press>& presses, const std::vector<TraceMark>& marks);
    // Lines "  step  median  p95  p99" for each step, with the step names.
    std::string report() const;
    size_t presses() const { return complete_; }

  private:
    std::vector<int64_t> steps_[kHops + 1];  // step i ends at hop i + 1; the last at "seen"
    size_t complete_ = 0;
    size_t missing_[kHops] = {};  // presses whose marks stopped before hop i + 1
};

}  // namespace latency
