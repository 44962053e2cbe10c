#include "content/writer/jpeg_writer.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

namespace {

struct WriterError {
    jpeg_error_mgr manager;
    jmp_buf recovery;
};

void jpeg_writer_fatal(j_common_ptr info) {
    (*info->err->output_message)(info);
    longjmp(reinterpret_cast<WriterError*>(info->err)->recovery, 1);
}

struct WriterSession {
    jpeg_compress_struct info;
    WriterError error;
    unsigned char* buffer;
    unsigned long size;
};

void jpeg_writer_setup(WriterSession* s, int width, int height, int components,
                       const JpegWriterOptions& options) {
    s->info.image_width = static_cast<JDIMENSION>(width);
    s->info.image_height = static_cast<JDIMENSION>(height);
    s->info.input_components = components;
    s->info.in_color_space = components == 1 ? JCS_GRAYSCALE : components == 4 ? JCS_CMYK : JCS_RGB;
    jpeg_set_defaults(&s->info);
    jpeg_set_quality(&s->info, options.quality, TRUE);
    if (options.full_chroma) {
        for (int i = 0; i < s->info.num_components; i++) {
            s->info.comp_info[i].h_samp_factor = 1;
            s->info.comp_info[i].v_samp_factor = 1;
        }
    }
    if (options.progressive) jpeg_simple_progression(&s->info);
}

bool jpeg_writer_run(WriterSession* s, int width, int height, int components,
                     const std::vector<uint8_t>& samples, const JpegWriterOptions& options) {
    s->info.err = jpeg_std_error(&s->error.manager);
    s->error.manager.error_exit = jpeg_writer_fatal;
    if (setjmp(s->error.recovery) != 0) {
        jpeg_destroy_compress(&s->info);
        return false;
    }
    jpeg_create_compress(&s->info);
    jpeg_mem_dest(&s->info, &s->buffer, &s->size);
    jpeg_writer_setup(s, width, height, components, options);
    jpeg_start_compress(&s->info, TRUE);
    size_t stride = static_cast<size_t>(width) * static_cast<size_t>(components);
    while (s->info.next_scanline < s->info.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(samples.data() + s->info.next_scanline * stride);
        jpeg_write_scanlines(&s->info, &row, 1);
    }
    jpeg_finish_compress(&s->info);
    jpeg_destroy_compress(&s->info);
    return true;
}

} // namespace

std::vector<uint8_t> jpeg_writer_encode(int width, int height, int components,
                                        const std::vector<uint8_t>& samples,
                                        const JpegWriterOptions& options) {
    if (width <= 0 || height <= 0 || (components != 1 && components != 3 && components != 4)) return {};
    if (samples.size() !=
        static_cast<size_t>(width) * static_cast<size_t>(height) * static_cast<size_t>(components)) {
        return {};
    }
    WriterSession session = {};
    bool done = jpeg_writer_run(&session, width, height, components, samples, options);
    std::vector<uint8_t> bytes;
    if (done) bytes.assign(session.buffer, session.buffer + session.size);
    free(session.buffer);
    return bytes;
}
