// Row conversions written with the vector instructions of one instruction set each, behind the
// direct blitters: when a column map follows a simple rule (every frame pixel, every second one,
// each one twice), a blit converts the whole row with one of these instead of pixel by pixel.
// The policies' per-pixel conversions stay the reference and the fallback.
//
// Each row_kernels_<set>.cpp is compiled with its own target flags, so this header holds
// declarations only: an inline function here would be compiled once per instruction set, and
// the linker could keep the AVX2 copy for every caller.
#pragma once

#include <cstdint>

namespace zentravo {

namespace blit {

enum class RowOp : uint8_t {
    None,          // no vector form: the policy's own loop
    Copy32,        // a 4-byte pixel unchanged
    Swap32,        // first and third byte swapped, fourth byte 0
    From565To32,   // "R565" to red, green, blue, 0
    From565To32B,  // "R565" to blue, green, red, 0
    To565From32,   // red, green, blue, any to "R565"
    To565From32B,  // blue, green, red, any to "R565"
    Lut8To32,      // an index to the 32-bit entry of the blit's prepared palette
};
inline constexpr int kRowOps = 8;

// The prepared palette of a look-up (Lut8To32): the 256 entries as screen pixels, then byte 0, 1
// and 2 of every entry as three planes of 256 bytes, for kernels that look bytes up.
struct PreparedPalette {
    alignas(64) uint32_t entries[256];
    alignas(64) uint8_t planes[3][256];
};

// Fills the planes of a palette from its entries.
void splitPalettePlanes(PreparedPalette& palette);

// Converts n screen pixels at d from frame pixels at s; lut is the entries of the prepared
// palette (Lut8To32), the first member of its PreparedPalette.
// A kernel reads no frame pixel past the last one its rule shows, and writes exactly n pixels.
using RowFn = void (*)(const uint8_t* s, uint8_t* d, int32_t n, const uint32_t* lut);

// One conversion's kernels for the three simple column rules; null where a set has none.
struct RowKernels {
    RowFn run;    // pixel i shows frame pixel i
    RowFn half;   // pixel i shows frame pixel 2i
    RowFn twice;  // pixel i shows frame pixel i / 2
};

// Avx512Vbmi: AVX-512 F, BW and VBMI together.
enum class InstructionSet : uint8_t { Scalar, Sse2, Ssse3, Avx2, Avx512Vbmi };
inline constexpr int kInstructionSets = 5;
inline constexpr InstructionSet kWidestSet = InstructionSet::Avx512Vbmi;
// Lower-case names, as tests and benchmarks print them.
inline constexpr const char* kInstructionSetNames[kInstructionSets] = {"scalar", "sse2", "ssse3",
                                                                       "avx2", "avx512vbmi"};

// Each instruction set's kernels, indexed by RowOp.
extern const RowKernels kSse2Rows[kRowOps];
extern const RowKernels kSsse3Rows[kRowOps];
extern const RowKernels kAvx2Rows[kRowOps];
extern const RowKernels kAvx512VbmiRows[kRowOps];

// The kernels a blit uses for op: for each rule, those of the widest instruction set that this
// processor has, that the limit allows and that has one; null members mean the scalar loop.
const RowKernels& rowKernels(RowOp op);

// Limits the instruction sets the blitters use (Scalar: the per-pixel conversions only), so tests
// can check every set and benchmarks can compare them. Returns the set now in use, which is
// never wider than the processor has.
InstructionSet limitRowKernels(InstructionSet widest);

// The widest instruction set this processor gives the blitters.
InstructionSet supportedRowKernels();

}  // namespace blit

}  // namespace zentravo
