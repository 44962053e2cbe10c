// Texture registry: each distinct image named by a clip is decoded once, handed once to the
// renderer (texture_upload_all) when the rendering context exists, and its pixels released after.
//
// The registry does not own the records: they live in their objects' texture arrays and are linked
// here in registration order. A record whose normalised path was registered before (the same
// name whatever its case and separators, on the same drive) becomes an alias of that earlier record and
// shares its picture. A path holding "scup", "scdn", "scrt" or "sclt" asks for a texture that
// scrolls up, down, right or left.
//
// Every picture the registry hands out has a number (TextureRecord.picture, shared by its
// aliases), the smallest one free when it is handed out: what a renderer knows its texture by.
// The registry never calls a renderer itself but through the two functions its owner gives it.
// A record released with its object (texture_release) hands its picture on to an alias of it
// that stays; the last record of a picture lets it go, and the renderer's texture with it.
//
// The file is loaded once and its kind found from its first bytes: JPEG (FF D8 FF), PNG, GIF,
// BMP ("BM"), PSD ("8BPS"), IFF ILBM or PBM ("FORM....ILBM", "FORM....PBM "). TGA has no
// signature: bytes that match none of those are read as TGA when the path contains ".tga",
// else as JPEG when it contains ".jpg" (".tga" is tested first, so "logo.tga.jpg" holding TGA
// bytes is a TGA), and a ".tga" that holds a PNG is read as the PNG it is. Bytes that match no
// kind under any other name are refused with -1 and image_kind IMAGE_UNKNOWN, without a message
// of the registry's own: the caller knows what the picture was for and says so.
//
// Whoever releases linked records without releasing their objects (block_free_all at shutdown, a
// test's tear-down) calls texture_delete_all first, which unlinks them all. Decoding is done by
// the TGA, JPEG, stb_image (PNG, BMP, GIF, PSD) and ILBM readers; drawing and scrolling by the
// renderer.
#pragma once

#include "core/status.h"

#include <cstdint>

enum ImageKind : int32_t {
    IMAGE_UNKNOWN = -1, // the file was loaded, and neither its bytes nor its name give a kind
    IMAGE_NONE = 0,     // not looked at: an alias, or a file that could not be loaded
    IMAGE_TGA = 1,
    IMAGE_JPEG = 2,
    IMAGE_PNG = 3,
    IMAGE_BMP = 4,
    IMAGE_GIF = 5,
    IMAGE_PSD = 6,
    IMAGE_ILBM = 7,
    IMAGE_PBM = 8,
};

enum ScrollKind : int32_t {
    SCROLL_NONE = 0,
    SCROLL_UP = 1,
    SCROLL_DOWN = 2,
    SCROLL_LEFT = 3,
    SCROLL_RIGHT = 4,
};

struct TextureRecord {
    // The number of the picture the record shows, shared with its aliases: set by
    // texture_upload_all, 0 before (and for a record whose picture was never handed out).
    int32_t picture;
    char path[TEXT_SIZE];   // image path; normalised by texture_register, rewritten by the loader
    // The image as the content names it (an object's clip or surface), before its conversion and
    // search, for reports of what a file asks for; "" for records registered by path alone.
    char name[TEXT_SIZE];
    int32_t width;
    int32_t height;
    uint8_t* pixels;        // width x height x 4 bytes RGBA, bottom row first; null for an alias
    int32_t image_kind;     // ImageKind, from the file's first bytes or its name
    int32_t scroll;         // ScrollKind
    TextureRecord* next;    // next record of the registry
    TextureRecord* alias;   // the earlier record whose image this one shares, or null
    int32_t retired;        // 1: passed over when a later record looks for its image by name
};

// Empties the registry. 0; -1 (nothing changed) while it holds records.
int texture_init(void);

// Normalises the record's path, loads and decodes its image (or makes it an alias) and links it.
// 0 (registered, possibly as an alias; also for a record linked already, which is left as it
// is); -1 (not registered: the file was not found, the loader's lines and then "Error while
// reading %s !"; its bytes and name give no kind, without a message and with image_kind
// IMAGE_UNKNOWN; or the reader failed: its lines, then "Error while reading %s !"); -2 (null).
int texture_register(TextureRecord* record);

// Retired records (those of a scene about to be loaded again) stay linked, keep their textures
// until texture_delete_all, and are passed over when a record registered later looks for an
// earlier one of the same image, so that a picture changed on disk is read again.
void texture_set_retired(TextureRecord* record, int retired);

// 1 when record is linked into the registry (registered, possibly as an alias), else 0.
int texture_is_registered(const TextureRecord* record);

// A renderer's side of a picture: make its texture from the decoded pixels (width x height x 4
// bytes RGBA, bottom row first; 0, or a failure the registry passes on), and let it go.
typedef int (*TextureUpload)(int32_t picture, int32_t width, int32_t height, const uint8_t* pixels);
typedef void (*TextureRemove)(int32_t picture);

// Who lets the registry's pictures go (the renderer that made their textures); null, the
// default: nobody holds them, and a picture that goes needs nothing done.
void texture_set_remove(TextureRemove remove);

// Gives every record that still has its pixels and no alias a picture number and hands it to
// upload (the renderer's context must be current), then gives every alias its record's number.
// 0; -1 when an upload failed or no block held the numbers in use (the rest are still handed
// out); -2 when upload is null.
int texture_upload_all(TextureUpload upload);

// Releases every record's pixels. The records stay linked and keep picture, width, height and
// scroll, so that texture_delete_all can still find the pictures at shutdown. Returns 0.
int texture_free_pixels(void);

// Unlinks one record (its object is being released): its aliases that stay take its picture and
// pixels over, and a picture no record shows any more goes (the remove function is told). A
// record that is not linked is only cleared. Null: nothing.
void texture_release(TextureRecord* record);

// Shutdown: lets every picture go (the remove function is told of each; the renderer's context
// must still be current then), releases pixels still held, clears every picture number and
// empties the registry, so that texture_init succeeds again. Returns 0.
int texture_delete_all(void);

// In place: lowers ASCII capitals, and keeps a leading drive letter, in upper case: a picture
// that the content search found on another drive is read from that drive (each drive maps to a
// folder of its own, storage/host_path.h), not from C:.
void texture_normalize_path(char* path);
