// What the structure-aware mutators (fuzz/iff_mutator.h, fuzz/lws_mutator.h) share: the byte
// mutator they hand the insides of a chunk or a line to, a small random source, and the macro
// that makes a harness hand libFuzzer's mutation hooks to one of them.
//
// The mutators are plain code: the byte mutator is passed in (libFuzzer's LLVMFuzzerMutate in a
// fuzzing build, anything in a test), so their bookkeeping can be tested without libFuzzer. The
// hooks exist only in libFuzzer builds (TAVRIX_FUZZ_HOOKS, set by fuzz/CMakeLists.txt); the
// replay build of the harnesses links neither the hooks nor the mutators.
#pragma once

#include <cstddef>
#include <cstdint>

// Mutates the size bytes at data in place within a buffer of max_size bytes; the new size.
typedef size_t (*MutatorBytes)(uint8_t* data, size_t size, size_t max_size);

// xorshift64*: the same seed gives the same mutation, which libFuzzer needs to replay one.
struct MutatorRandom {
    uint64_t state;
};

inline MutatorRandom mutator_random_start(uint32_t seed) {
    return MutatorRandom{(static_cast<uint64_t>(seed) << 1) ^ 0x9E3779B97F4A7C15ull};
}

// A number below count (0 when count is 0).
inline uint32_t mutator_random_below(MutatorRandom* random, uint32_t count) {
    random->state ^= random->state >> 12;
    random->state ^= random->state << 25;
    random->state ^= random->state >> 27;
    uint64_t value = random->state * 0x2545F4914F6CDD1Dull;
    return count == 0 ? 0 : static_cast<uint32_t>((value >> 32) % count);
}

#ifdef TAVRIX_FUZZ_HOOKS
#include <cstdlib>
#include <cstring>

extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t max_size);

// TAVRIX_FUZZ_MUTATOR=off: the hooks give every mutation to libFuzzer's own byte mutator and
// make no cross-over, so one program measures the coverage with and without its mutator.
inline int mutator_switched_off(void) {
    static const int off = getenv("TAVRIX_FUZZ_MUTATOR") != nullptr && strcmp(getenv("TAVRIX_FUZZ_MUTATOR"), "off") == 0;
    return off;
}

// libFuzzer's mutation and cross-over hooks for a harness whose input is prefix bytes of its own
// (a layer number, a SubPatch level) and then what mutate and cross_over understand.
#define MUTATOR_HOOKS(mutate, cross_over, prefix)                                                                 \
    extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t max_size, unsigned int seed) { \
        if (mutator_switched_off()) return LLVMFuzzerMutate(data, size, max_size);                             \
        return mutate(data, size, max_size, seed, prefix, LLVMFuzzerMutate);                                    \
    }                                                                                                            \
    extern "C" size_t LLVMFuzzerCustomCrossOver(const uint8_t* first, size_t first_size, const uint8_t* second, \
                                                size_t second_size, uint8_t* out, size_t max_out,               \
                                                unsigned int seed) {                                            \
        if (mutator_switched_off()) return 0;                                                                   \
        return cross_over(first, first_size, second, second_size, out, max_out, seed, prefix);                  \
    }
#else
#define MUTATOR_HOOKS(mutate, cross_over, prefix)
#endif
