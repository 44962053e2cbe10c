// Structure-aware mutator for LWS scene text (LightWave 5 to 2020). The readers act on lines by
// their first word and read numbers from the words after it, and envelopes and motions are runs
// of lines, so random bytes mostly make lines nobody reads. This one changes the text by lines:
// it duplicates, deletes and swaps runs of lines, puts a keyword the readers act on in place of
// a line's first word, sets a number of a line to a value at an edge (0, -1, huge, NaN), or hands
// one line to the byte mutator. Every line keeps its own end (CR LF or LF).
//
// Sometimes the whole text goes to the byte mutator, so the readers also get what no line edit
// makes. It knows nothing of what a keyword's numbers mean.
#pragma once

#include "fuzz/mutator.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// One line of the text: what stands before its end, and the end ("\r\n", "\n", or "" for a last
// line without one).
struct LwsLine {
    std::string text;
    std::string end;
};

// The text as lines; joining them gives the text back.
std::vector<LwsLine> lws_mutator_split(const uint8_t* data, size_t size);

// The lines joined, a line without an end that is not the last given "\n" (it was moved).
std::string lws_mutator_join(const std::vector<LwsLine>& lines);

// The words a mutation puts first on a line: every keyword of both readers' tables, the bone
// lines they share (lws_bone_keyword_name) and the words they test elsewhere (the header,
// pre-pass words, envelope and plug-in lines). index from 0; null past the last.
const char* lws_mutator_keyword(int32_t index);

// The libFuzzer mutation (prefix is the harness's own bytes, none for the scene harnesses): one
// line edit, or bytes on the whole text. The new size, at most max_size.
size_t lws_mutator_mutate(uint8_t* data, size_t size, size_t max_size, uint32_t seed, size_t prefix,
                          MutatorBytes bytes);

// The libFuzzer cross-over: a run of lines of second put into first at a line boundary. The size
// written to out; 0 when it does not fit in max_out.
size_t lws_mutator_cross_over(const uint8_t* first, size_t first_size, const uint8_t* second, size_t second_size,
                              uint8_t* out, size_t max_out, uint32_t seed, size_t prefix);
