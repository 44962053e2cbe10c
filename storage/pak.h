// PAK1: the static Huffman codec of packed archive members.
//
// A stream carries "PAK1", a 32-bit additive checksum of the unpacked bytes, the unpacked length,
// a presence map of the 256 byte values, the code table and the codes of the bytes, most
// significant bit first, closed by zero bits. The player only unpacks; pak_pack is the writer's
// side and produces the very streams the unpacker reads.
//
// Unlike the stream format, every reader here is told how many bytes it may read: a damaged or
// cut stream is refused with a reason and never read past its end. The codec does not know about
// archives, does not log and keeps no block after it returns (its working records are the
// module's own static state, so one codec operation runs at a time).
#pragma once

#include <cstdint>

// Bytes before the code table: signature, checksum, length, presence map and code-length width.
constexpr uint32_t PAK_HEADER_SIZE = 45;

// The unpacked length from the header, or 0 when the stream does not begin with "PAK1" or its
// 12 header bytes are not all there.
uint32_t pak_unpacked_size(const uint8_t* stream, uint32_t available);

// The checksum field, or 0 when the stream does not begin with "PAK1" or is shorter than 8 bytes.
uint32_t pak_checksum(const uint8_t* stream, uint32_t available);

// Whether the header of a stream of `available` bytes can be believed before an output block is
// obtained for it: 0 when it can (a stream without the "PAK1" signature passes: it unpacks to
// nothing); -1 when the header is cut short or claims more bytes than the stream could carry
// (every unpacked byte costs at least one bit), with *problem set to a static text.
int pak_check_header(const uint8_t* stream, uint32_t available, const char** problem);

// Unpacks a stream of `available` bytes into out, which holds out_size bytes.
// 0: out holds the unpacked bytes; or all of them are zero when the checksum does not match;
//    or nothing was written at all when the stream does not begin with "PAK1".
// -2: stream missing, or out missing or shorter than the unpacked length.
// -1: the stream is damaged (*problem names what is wrong; problem may be null): cut short, a
//    header claiming more than the stream holds, a code longer than 32 bits, or data that walk
//    into a branch of the code tree that no code made. The unpacked length of out is zeroed.
int pak_unpack(const uint8_t* stream, uint32_t available, uint8_t* out, uint32_t out_size,
               const char** problem);

// Packs length bytes of input into a new memory block (release with block_free) holding the
// whole stream; *stream_length is its length in bytes. The stream may be longer than the input:
// whether it is worth keeping is the caller's call.
// 0 done; -2 input (with length > 0) or an output missing; -1 the format cannot carry the input
// (fewer than two distinct byte values, or a code longer than 32 bits); -5 no memory.
// On failure *stream is null and *stream_length 0.
int pak_pack(const uint8_t* input, uint32_t length, uint8_t** stream, uint32_t* stream_length);
