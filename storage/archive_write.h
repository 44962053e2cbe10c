// DAT1 archive writer: the other side of the player's archive reader, for the packer tool and
// the show builder.
//
// Members are written in sorted order of their normalised names (so the same files always give
// the same bytes), each entry followed by its data. A member is packed with PAK1 when the stream
// is shorter than its bytes and stored (method 0) otherwise. Nothing here reads archives.
#pragma once

#include "core/status.h"

#include <cstdint>

// One member to write: its name as the archive will hold it and its bytes (not owned).
struct ArchiveSource {
    char name[TEXT_SIZE]; // e.g. "\Demo\scns\0.lws"
    const uint8_t* data;
    uint32_t size;
};

// Builds the image of an archive holding the count sources in a new memory block (release with
// block_free). 0; -2 (an argument missing); -1 (two names equal once normalised, or an image
// over 2 GB, which the signed offsets cannot address: logged); -5 (no memory: logged).
// On failure *image is null and *size 0.
int archive_write_image(const ArchiveSource* sources, int32_t count, uint8_t** image, uint32_t* size);

// Builds the image and writes it to path, a host path taken as it is (no drive letters). The
// bytes go to a temporary file beside it (path + ".part") that replaces path only when every
// byte is written, so a failed write never leaves a damaged archive behind.
// 0; the codes of archive_write_image; -4 ("Cannot write archive file (%s)").
int archive_write_file(const char* path, const ArchiveSource* sources, int32_t count);
