// Which instruction set's row kernels the blitters use: chosen once from what the processor
// reports, narrowed on request.
#include <algorithm>
#include <atomic>

#include "blitters/row_kernels.h"

namespace zentravo {

namespace blit {

namespace {

// Picks the row kernels for each conversion rule. The first call of choices() asks the processor
// what it supports and fills a table with one row per limit; rowKernels then only indexes it by
// the lower of the current limit and the widest supported set. The limit is kept outside the
// table, so changing it rebuilds nothing.
constexpr int kSets = kInstructionSets;

bool processorHas(InstructionSet set) {
#if defined(__x86_64__)
    __builtin_cpu_init();  // may run before the constructors that would call it
    switch (set) {
        case InstructionSet::Scalar:
        case InstructionSet::Sse2:
            return true;
        case InstructionSet::Ssse3:
            return __builtin_cpu_supports("ssse3");
        case InstructionSet::Avx2:
            return __builtin_cpu_supports("avx2");
        case InstructionSet::Avx512Vbmi:
            return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                   __builtin_cpu_supports("avx512vbmi");
    }
    return false;
#else
    return set == InstructionSet::Scalar;
#endif
}

const RowKernels* kernelsOf(InstructionSet set) {
#if defined(__x86_64__)
    switch (set) {
        case InstructionSet::Sse2:
            return kSse2Rows;
        case InstructionSet::Ssse3:
            return kSsse3Rows;
        case InstructionSet::Avx2:
            return kAvx2Rows;
        case InstructionSet::Avx512Vbmi:
            return kAvx512VbmiRows;
        default:
            break;
    }
#else
    (void)set;
#endif
    return nullptr;
}

// For every limit, the kernel of each rule taken from the widest set that has one; built once,
// so a blit's choice is one look-up.
struct Choices {
    RowKernels at[kSets][kRowOps] = {};
    InstructionSet widest = InstructionSet::Scalar;

    Choices() {
        for (int limit = 0; limit < kSets; ++limit) {
            const auto top = static_cast<InstructionSet>(limit);
            if (processorHas(top)) widest = top;
            for (int set = 0; set <= limit; ++set) {
                const auto s = static_cast<InstructionSet>(set);
                const RowKernels* rows = kernelsOf(s);
                if (!rows || !processorHas(s)) continue;
                for (int op = 0; op < kRowOps; ++op) {
                    RowKernels& k = at[limit][op];
                    // Wider sets come later and overwrite, but a null slot keeps the narrower
                    // set's kernel: if Sse2 has run and half and Avx2 only run, the Avx2 limit
                    // gets Avx2's run with Sse2's half. A slot that no set fills stays null.
                    if (rows[op].run) k.run = rows[op].run;
                    if (rows[op].half) k.half = rows[op].half;
                    if (rows[op].twice) k.twice = rows[op].twice;
                }
            }
        }
    }
};

const Choices& choices() {
    // Built on the first call; other threads calling meanwhile wait until the table is complete.
    static const Choices c;
    return c;
}

std::atomic<InstructionSet> limit{kWidestSet};

}  // namespace

// Plane 0 takes the lowest byte: entry 0x123456 gives 0x56, 0x34 and 0x12 in planes 0, 1 and 2.
// The fourth byte is dropped.
void splitPalettePlanes(PreparedPalette& palette) {
    for (int b = 0; b < 3; ++b)
        for (int i = 0; i < 256; ++i)
            palette.planes[b][i] = static_cast<uint8_t>(palette.entries[i] >> (8 * b));
}

const RowKernels& rowKernels(RowOp op) {
    const Choices& c = choices();
    // Relaxed order is enough, as the limit publishes no other data.
    const InstructionSet set = std::min(limit.load(std::memory_order_relaxed), c.widest);
    return c.at[static_cast<int>(set)][static_cast<int>(op)];
}

InstructionSet limitRowKernels(InstructionSet widest) {
    limit.store(widest, std::memory_order_relaxed);
    // Returns the set that takes effect, while the request itself is stored unreduced.
    return std::min(widest, choices().widest);
}

InstructionSet supportedRowKernels() {
    return choices().widest;
}

}  // namespace blit

}  // namespace zentravo
