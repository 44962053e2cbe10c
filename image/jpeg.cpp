#include "image/jpeg.h"

#include "core/block.h"
#include "core/log.h"
#include "image/picture_size.h"
#include "storage/file.h"

#include <csetjmp>

#include <jpeglib.h>

// libjpeg's standard error manager extended by a recovery point: the library calls error_exit
// on any fatal error and expects it never to return, so the handler jumps back to the decoder.
struct JpegError {
    jpeg_error_mgr manager; // first: the library's pointer to the manager points at this record
    jmp_buf recovery;
};

struct JpegSession {
    jpeg_decompress_struct info;
    JpegError error;
};

static void jpeg_reader_fatal(j_common_ptr info) {
    (*info->err->output_message)(info);
    longjmp(reinterpret_cast<JpegError*>(info->err)->recovery, 1);
}

static void jpeg_reader_clear(TextureRecord* record) {
    record->pixels = nullptr;
    record->width = 0;
    record->height = 0;
}

// After a fatal error the half-decoded image is of no use to anyone: its block goes back at once.
static int jpeg_reader_recover(JpegSession* session, TextureRecord* record) {
    jpeg_destroy_decompress(&session->info);
    block_free(record->pixels);
    jpeg_reader_clear(record);
    log_message("Error while decompressing JPEG image with %s !", record->path);
    return STATUS_FAILED;
}

// Every three samples (red, green, blue) become one pixel with alpha 255.
static void jpeg_reader_convert_row(const JSAMPLE* samples, uint32_t width, uint8_t* out) {
    for (uint32_t i = 0; i < width; i++, samples += 3, out += 4) {
        out[0] = samples[0];
        out[1] = samples[1];
        out[2] = samples[2];
        out[3] = 255;
    }
}

// The library hands out rows top first; the registry wants the bottom row first, so scan line i
// lands in row height - 1 - i.
static int jpeg_reader_decode_lines(JpegSession* session, TextureRecord* record) {
    jpeg_decompress_struct* info = &session->info;
    uint32_t width = info->output_width;
    uint32_t height = info->output_height;
    // Within the picture size limit, which the header was checked against: a block's size holds it.
    uint8_t* pixels = static_cast<uint8_t*>(block_alloc(width * height * 4));
    if (pixels == nullptr) {
        jpeg_destroy_decompress(info);
        log_message("Not enough memory for the pixels of %s (%u x %u)", record->path, width, height);
        return STATUS_NO_MEMORY;
    }
    record->width = static_cast<int32_t>(width);
    record->height = static_cast<int32_t>(height);
    record->pixels = pixels;
    JDIMENSION row_samples = width * static_cast<JDIMENSION>(info->output_components);
    JSAMPARRAY row =
        (*info->mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(info), JPOOL_IMAGE, row_samples, 1);
    while (info->output_scanline < height) {
        uint32_t line = info->output_scanline;
        // The file source never suspends; should a line still not come, finishing below reports
        // too few scan lines as a fatal error.
        if (jpeg_read_scanlines(info, row, 1) != 1) break;
        jpeg_reader_convert_row(row[0], width, pixels + static_cast<size_t>(height - 1 - line) * width * 4);
    }
    jpeg_finish_decompress(info);
    jpeg_destroy_decompress(info);
    return 0;
}

// A picture beyond the size limit is refused from its header, before jpeg_start_decompress sets
// up the library's buffers (for a progressive file, the coefficients of the whole picture).
static int jpeg_reader_check_size(JpegSession* session, const TextureRecord* record) {
    int status = picture_size_check(record->path, session->info.image_width, session->info.image_height);
    if (status != 0) jpeg_destroy_decompress(&session->info);
    return status;
}

// Holds the recovery point; the locals that change while decoding live in the callee's frame.
static int jpeg_reader_run(JpegSession* session, TextureRecord* record, FILE* stream) {
    session->info.err = jpeg_std_error(&session->error.manager);
    session->error.manager.error_exit = jpeg_reader_fatal;
    if (setjmp(session->error.recovery) != 0) return jpeg_reader_recover(session, record);
    jpeg_create_decompress(&session->info);
    jpeg_stdio_src(&session->info, stream);
    jpeg_read_header(&session->info, TRUE);
    if (jpeg_reader_check_size(session, record) != 0) return STATUS_NO_MEMORY;
    // Greyscale images would otherwise come out one sample per pixel; the library converts them
    // to RGB and refuses, as a fatal error, what it cannot convert (CMYK, YCCK).
    session->info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&session->info);
    return jpeg_reader_decode_lines(session, record);
}

int jpeg_decode(TextureRecord* record, FILE* stream) {
    if (record == nullptr || stream == nullptr) return STATUS_MISSING_ARGUMENT;
    jpeg_reader_clear(record);
    JpegSession session = {};
    return jpeg_reader_run(&session, record, stream);
}

// A failed or short write would leave the library a cut file that it decodes with a warning
// into a grey image, so the copy is checked.
static int jpeg_reader_copy(FILE* temporary, const uint8_t* data, uint32_t size) {
    size_t written = size > 0 ? fwrite(data, 1, size, temporary) : 0;
    if (written != size || fflush(temporary) != 0) return STATUS_FAILED;
    rewind(temporary);
    return 0;
}

static int jpeg_reader_decode_copy(TextureRecord* record, FILE* temporary, const uint8_t* data,
                                   uint32_t size) {
    if (jpeg_reader_copy(temporary, data, size) != 0) {
        log_message("Error : can not write temporary file (JPEG) !");
        return STATUS_FAILED;
    }
    return jpeg_decode(record, temporary);
}

int jpeg_decode_bytes(TextureRecord* record, const uint8_t* data, uint32_t size) {
    if (record == nullptr || (data == nullptr && size > 0)) return STATUS_MISSING_ARGUMENT;
    jpeg_reader_clear(record);
    FILE* temporary = tmpfile();
    if (temporary == nullptr) {
        log_message("Error : can not open temporary file (JPEG) !");
        return STATUS_FAILED;
    }
    int status = jpeg_reader_decode_copy(record, temporary, data, size);
    fclose(temporary);
    return status;
}

int jpeg_read(TextureRecord* record) {
    if (record == nullptr) return STATUS_MISSING_ARGUMENT;
    jpeg_reader_clear(record);
    FILE* temporary = tmpfile();
    if (temporary == nullptr) {
        log_message("Error : can not open temporary file (JPEG) !");
        return STATUS_FAILED;
    }
    FileBuffer file = {};
    if (file_load(&file, record->path) != 0) {
        log_message("Error : can not open %s !", record->path);
        fclose(temporary);
        return STATUS_NOT_FOUND;
    }
    // The file's block goes back before decoding starts: the library reads the temporary copy.
    int status = jpeg_reader_copy(temporary, file.data, file.size);
    file_release(&file);
    if (status != 0) {
        log_message("Error : can not write temporary file (JPEG) !");
    } else {
        status = jpeg_decode(record, temporary);
    }
    fclose(temporary);
    return status;
}
