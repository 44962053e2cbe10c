// Structure-aware mutator for the IFF files the player reads: LWO2, LWO3 and LWOB objects and
// ILBM and PBM pictures. Random bytes rarely keep every chunk size right, so most of libFuzzer's
// own mutations of an object stop at the first size check. This one reads the input as a FORM
// and its chunks (and the sub-chunks the readers walk), changes one chunk or the order of a few,
// and writes every size again, so that the change reaches the reader of that chunk.
//
// What holds sub-chunks: in LWO2, SURF (two names, then sub-chunks with two-byte sizes), CLIP
// (an index, then two-byte sub-chunks), a SURF's BLOK, a BLOK's header (IMAP, PROC, GRAD, SHDR:
// an ordinal string, then sub-chunks) and its TMAP; in LWOB, SURF (a name, then two-byte
// sub-chunks); in LWO3, every FORM at any depth (a type, then sub-chunks with four-byte sizes).
// ILBM and PBM chunks hold no sub-chunks. A chunk whose data does not split into its sub-chunks
// is kept as plain bytes.
//
// Input that is no FORM goes to the byte mutator whole. It does not know what the values inside
// a chunk mean beyond a few big-endian numbers.
#pragma once

#include "fuzz/mutator.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// The kind of file, from the form type: which chunks hold sub-chunks.
constexpr int IFF_FORMAT_OTHER = 0; // ILBM, PBM and any other type: chunks of plain data
constexpr int IFF_FORMAT_LWO2 = 1;
constexpr int IFF_FORMAT_LWO3 = 2;
constexpr int IFF_FORMAT_LWOB = 3;

// What the data of a chunk that holds sub-chunks starts with.
constexpr int IFF_HEAD_NONE = 0;
constexpr int IFF_HEAD_FOUR = 1;      // four bytes: a FORM's type, a CLIP's index
constexpr int IFF_HEAD_NAME = 2;      // one string (NUL, padded to even): an LWOB surface, a block header
constexpr int IFF_HEAD_TWO_NAMES = 3; // an LWO2 surface's name and source

// One chunk of the tree the mutator parses, with its sub-chunks.
struct IffNode {
    uint32_t id;
    int size_bytes;   // width of the size field: 4, or 2 for the sub-chunks of LWO2 and LWOB
    int holds_chunks; // 1: the data is head, then children
    int head_kind;    // IFF_HEAD_*, when holds_chunks
    int child_bytes;  // size width of the children, when holds_chunks
    std::vector<uint8_t> head; // the data before the children; all the data of a plain chunk
    std::vector<IffNode> children;
};

struct IffTree {
    std::vector<uint8_t> prefix; // the harness's own bytes before the file
    int format;                  // IFF_FORMAT_*
    IffNode form;                // "FORM": head is the type, children the chunks
    int32_t mended;              // sizes the parse had to mend (a chunk cut short, bytes after the last)
};

// Reads the bytes after prefix as a FORM. A chunk whose size runs past what holds it is cut to
// fit, and bytes after the last whole chunk of the form are dropped; each such repair counts in
// mended. 0; -1 when the data is not a FORM (fewer than 12 bytes, another ID, a size below 4).
int iff_mutator_parse(const uint8_t* data, size_t size, size_t prefix, IffTree* tree);

// The prefix and the FORM with every size written from what the chunks hold and a pad byte after
// each odd-sized chunk, into out (replaced). 0; -1 when a two-byte size would exceed 65535.
int iff_mutator_write(const IffTree* tree, std::vector<uint8_t>* out);

// The libFuzzer mutation: one change to one chunk (its bytes through bytes, a number, a new ID
// of the same kind) or to the chunk list (delete, duplicate, swap, move a chunk elsewhere, a new
// chunk), then every size written again; sometimes, or when the input is no FORM, bytes on the
// whole input. The first prefix bytes are the harness's own and only ever set to small values.
// The new size, at most max_size.
size_t iff_mutator_mutate(uint8_t* data, size_t size, size_t max_size, uint32_t seed, size_t prefix,
                          MutatorBytes bytes);

// The libFuzzer cross-over: a chunk of second put into first (inserted, or in place of one) where
// a chunk of its size width fits. The size written to out; 0 when either is no FORM or the
// result does not fit in max_out.
size_t iff_mutator_cross_over(const uint8_t* first, size_t first_size, const uint8_t* second, size_t second_size,
                              uint8_t* out, size_t max_out, uint32_t seed, size_t prefix);
