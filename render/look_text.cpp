#include "render/look_text.h"

#include "core/log.h"
#include "platform/window.h"
#include "render/look_gl.h"
#include "render/look_glsl.h"
#include "render/look_program.h"

#include <cstring>
#include <string>

// Glyphs one draw call takes: a longer text is drawn in several.
constexpr int LOOK_TEXT_BATCH = 256;

// Each glyph is a quad in window pixels; the shader turns pixels into clip space and keeps the
// atlas texel for texel (nearest), so the glyph is the font's bitmap as glBitmap would draw it.
static const char* const LOOK_TEXT_VERTEX = R"(
layout(location = 0) in vec4 a_corner; // pixel x, y (from the bottom), atlas texel u, v
uniform vec2 u_size;
out vec2 v_texel;
void main() {
    v_texel = a_corner.zw;
    gl_Position = vec4(a_corner.xy / u_size * 2.0 - 1.0, 0.0, 1.0);
}
)";

static const char* const LOOK_TEXT_FRAGMENT = R"(
uniform sampler2D u_atlas;
in vec2 v_texel;
out vec4 o_color;
void main() {
    float ink = texelFetch(u_atlas, ivec2(v_texel), 0).r;
    if (ink < 0.5) discard;
    o_color = vec4(1.0, 1.0, 0.9, 1.0);
}
)";

// A filled rectangle: its corners in window pixels (y from the bottom), one colour blended over.
static const char* const LOOK_FILL_VERTEX = R"(
layout(location = 0) in vec2 a_corner;
uniform vec2 u_size;
void main() {
    gl_Position = vec4(a_corner / u_size * 2.0 - 1.0, 0.0, 1.0);
}
)";

static const char* const LOOK_FILL_FRAGMENT = R"(
uniform vec4 u_color;
out vec4 o_color;
void main() {
    o_color = u_color;
}
)";

static struct {
    GLuint program;
    GLint size;
    GLint color;
    GLuint vertex_array;
    GLuint buffer;
} look_fill;

static struct {
    GLuint program;
    GLint size;
    GLuint texture;
    GLuint vertex_array;
    GLuint buffer;
    int width;
    int height;
    WindowFontAtlas atlas; // its metrics; pixels not kept
} look_text;

static GLuint look_text_link(int es) {
    std::string head = look_glsl_prelude(es);
    return look_program_build(head + LOOK_TEXT_VERTEX, head + LOOK_TEXT_FRAGMENT, "text");
}

static void look_text_atlas(const WindowFontAtlas* atlas) {
    glGenTextures(1, &look_text.texture);
    glBindTexture(GL_TEXTURE_2D, look_text.texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, WINDOW_ATLAS_SIDE, WINDOW_ATLAS_SIDE, 0, GL_RED, GL_UNSIGNED_BYTE,
                 atlas->pixels);
    look_text.atlas = *atlas;
    look_text.atlas.pixels = nullptr;
}

static void look_fill_open(int es) {
    look_fill = {};
    std::string head = look_glsl_prelude(es);
    look_fill.program = look_program_build(head + LOOK_FILL_VERTEX, head + LOOK_FILL_FRAGMENT, "backing");
    if (look_fill.program == 0) return;
    look_fill.size = glGetUniformLocation(look_fill.program, "u_size");
    look_fill.color = glGetUniformLocation(look_fill.program, "u_color");
    glGenVertexArrays(1, &look_fill.vertex_array);
    glGenBuffers(1, &look_fill.buffer);
    glBindVertexArray(look_fill.vertex_array);
    glBindBuffer(GL_ARRAY_BUFFER, look_fill.buffer);
    glBufferData(GL_ARRAY_BUFFER, 6 * 2 * sizeof(float), nullptr, GL_STREAM_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    glBindVertexArray(0);
}

static void look_fill_close(void) {
    if (look_fill.program != 0) glDeleteProgram(look_fill.program);
    if (look_fill.buffer != 0) glDeleteBuffers(1, &look_fill.buffer);
    if (look_fill.vertex_array != 0) glDeleteVertexArrays(1, &look_fill.vertex_array);
    look_fill = {};
}

void look_text_open(int es) {
    look_text = {};
    look_fill_open(es);
    const WindowFontAtlas* atlas = window_font_atlas();
    if (atlas == nullptr) return; // no font: no texts, as with the classic backend
    look_text.program = look_text_link(es);
    if (look_text.program == 0) return;
    look_text.size = glGetUniformLocation(look_text.program, "u_size");
    look_text_atlas(atlas);
    glGenVertexArrays(1, &look_text.vertex_array);
    glGenBuffers(1, &look_text.buffer);
    glBindVertexArray(look_text.vertex_array);
    glBindBuffer(GL_ARRAY_BUFFER, look_text.buffer);
    glBufferData(GL_ARRAY_BUFFER, LOOK_TEXT_BATCH * 6 * 4 * sizeof(float), nullptr, GL_STREAM_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, 0, nullptr);
    glBindVertexArray(0);
}

void look_text_close(void) {
    look_fill_close();
    if (look_text.program != 0) glDeleteProgram(look_text.program);
    if (look_text.texture != 0) glDeleteTextures(1, &look_text.texture);
    if (look_text.buffer != 0) glDeleteBuffers(1, &look_text.buffer);
    if (look_text.vertex_array != 0) glDeleteVertexArrays(1, &look_text.vertex_array);
    look_text = {};
}

// Depth cleared, no blending, no culling: texts lie over the finished frame.
void look_text_begin(int width, int height) {
    look_text.width = width;
    look_text.height = height;
    glDepthMask(GL_TRUE);
    glClear(GL_DEPTH_BUFFER_BIT);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
}

// Two triangles of one glyph: its box in pixels (y from the bottom) and in atlas texels (rows
// from the top, so the box's top row is the cell's first).
static float* look_text_quad(float* out, int byte, float left, float top) {
    const WindowGlyph* g = &look_text.atlas.glyphs[byte];
    float u = static_cast<float>((byte % 16) * WINDOW_ATLAS_CELL);
    float v = static_cast<float>((byte / 16) * WINDOW_ATLAS_CELL);
    float w = static_cast<float>(g->width);
    float h = static_cast<float>(g->height);
    const float corners[6][4] = {
        {left, top - h, u, v + h}, {left + w, top - h, u + w, v + h}, {left + w, top, u + w, v},
        {left, top - h, u, v + h}, {left + w, top, u + w, v},         {left, top, u, v},
    };
    memcpy(out, corners, sizeof corners);
    return out + 24;
}

static void look_text_batch(const float* corners, int glyphs) {
    if (glyphs == 0) return;
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(glyphs) * 24 * sizeof(float), corners);
    glDrawArrays(GL_TRIANGLES, 0, glyphs * 6);
}

// Lines are counted down from the top edge, the pen starts on the line's baseline.
void look_text_draw(int x, int line, const char* text) {
    if (text == nullptr || look_text.program == 0) return;
    glUseProgram(look_text.program);
    glUniform2f(look_text.size, static_cast<float>(look_text.width), static_cast<float>(look_text.height));
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, look_text.texture);
    glBindVertexArray(look_text.vertex_array);
    glBindBuffer(GL_ARRAY_BUFFER, look_text.buffer);
    glDisable(GL_DEPTH_TEST);
    static float corners[LOOK_TEXT_BATCH * 24];
    float* at = corners;
    int glyphs = 0;
    int pen = x;
    float top = static_cast<float>(look_text.height - line * look_text.atlas.line_height);
    for (const unsigned char* c = reinterpret_cast<const unsigned char*>(text); *c != 0; c++) {
        const WindowGlyph* g = &look_text.atlas.glyphs[*c];
        if (g->width > 0 && g->height > 0) {
            at = look_text_quad(at, *c, static_cast<float>(pen - g->origin_x), top);
            if (++glyphs == LOOK_TEXT_BATCH) {
                look_text_batch(corners, glyphs);
                at = corners;
                glyphs = 0;
            }
        }
        pen += g->advance;
    }
    look_text_batch(corners, glyphs);
    glBindVertexArray(0);
    glEnable(GL_DEPTH_TEST);
}

void look_text_fill(int x, int y, int width, int height, const float rgba[4]) {
    if (look_fill.program == 0) return;
    int frame_width = look_text.width;
    int frame_height = look_text.height;
    if (frame_width <= 0 || frame_height <= 0) {
        GLint viewport[4] = {0, 0, 0, 0};
        glGetIntegerv(GL_VIEWPORT, viewport);
        frame_width = viewport[2];
        frame_height = viewport[3];
    }
    float left = static_cast<float>(x);
    float right = static_cast<float>(x + width);
    float top = static_cast<float>(frame_height - y);
    float bottom = static_cast<float>(frame_height - y - height);
    const float corners[12] = {left, bottom, right, bottom, right, top, left, bottom, right, top, left, top};
    GLboolean blend = glIsEnabled(GL_BLEND);
    GLboolean depth = glIsEnabled(GL_DEPTH_TEST);
    glUseProgram(look_fill.program);
    glUniform2f(look_fill.size, static_cast<float>(frame_width), static_cast<float>(frame_height));
    glUniform4f(look_fill.color, rgba[0], rgba[1], rgba[2], rgba[3]);
    glBindVertexArray(look_fill.vertex_array);
    glBindBuffer(GL_ARRAY_BUFFER, look_fill.buffer);
    glBufferSubData(GL_ARRAY_BUFFER, 0, sizeof corners, corners);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDrawArrays(GL_TRIANGLES, 0, 6);
    if (!blend) glDisable(GL_BLEND);
    if (depth) glEnable(GL_DEPTH_TEST);
    glBindVertexArray(0);
}
