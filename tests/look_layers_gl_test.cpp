// The look's texture layers (render/look_layers.h) evaluated on the GPU by a small harness: a
// full-screen pass whose fragment shader builds a LookFragment per pixel (from a list of points,
// a flat grid, or a ray-cast sphere), calls look_layers_apply and writes the surface into a float
// frame read back here. Each case compares with values worked out by hand from the layer's
// placement, or with the UV map LightWave's Make UVs wrote for the same projection.
#define GL_GLEXT_PROTOTYPES 1

#include "content/writer/corpus_locate.h"
#include "core/block.h"
#include "object/object.h"
#include "object/object_load.h"
#include "object/shading.h"
#include "platform/gl_offscreen.h"
#include "render/look_glsl.h"
#include "render/look_layers.h"
#include "render/look_program.h"
#include "tests/support/golden.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glext.h>

#include <array>
#include <cmath>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

namespace {

using Vec4 = std::array<float, 4>;

constexpr int FRAME_WIDTH = 160;
constexpr int FRAME_HEIGHT = 120;

// What the harness writes: the colour, the scalar channels, or the normal.
enum HarnessOutput { OUT_COLOR = 0, OUT_SCALARS_A = 1, OUT_SCALARS_B = 2, OUT_NORMAL = 3 };
// Where the fragments are: one point per 2 x 2 block (so derivatives are 0 and mip level 0 is
// read), a flat grid in the z = 0.37 plane, or a sphere of radius 1 seen from -z.
enum HarnessShape { SHAPE_POINTS = 0, SHAPE_GRID = 1, SHAPE_SPHERE = 2 };

const char* const HARNESS_VERTEX = R"(
void main() {
    vec2 corner = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
    gl_Position = vec4(corner, 0.0, 1.0);
}
)";

const char* const HARNESS_FRAGMENT = R"(
uniform int harness_out;
uniform int harness_shape;
uniform vec2 harness_grid_min;
uniform vec2 harness_grid_max;
uniform sampler2D harness_positions;
uniform sampler2D harness_normals;
uniform sampler2D harness_uvs;
uniform vec3 harness_eye;
uniform vec3 harness_light;
uniform vec2 harness_frame;
out vec4 harness_color;
void main() {
    LookFragment f;
    vec2 cell = gl_FragCoord.xy / harness_frame;
    vec3 p = vec3(0.0), n = vec3(0.0, 0.0, -1.0); // file axes
    vec4 uv = vec4(0.0);
    if (harness_shape == 0) {
        ivec2 at = ivec2(gl_FragCoord.xy) / 2;
        p = texelFetch(harness_positions, at, 0).xyz;
        n = texelFetch(harness_normals, at, 0).xyz;
        uv = texelFetch(harness_uvs, at, 0);
    } else if (harness_shape == 1) {
        // Off the lattice's planes, so that grids and dots show on it.
        p = vec3(mix(harness_grid_min, harness_grid_max, cell), 0.37);
        uv = vec4(cell, cell);
    } else {
        vec2 d = (cell * 2.0 - 1.0) * vec2(harness_frame.x / harness_frame.y, 1.0) * 1.1;
        float r2 = dot(d, d);
        if (r2 >= 1.0) { harness_color = vec4(0.1, 0.1, 0.15, 1.0); return; }
        p = vec3(d, -sqrt(1.0 - r2));
        n = p;
    }
    f.object_position = p;
    f.world_position = p * vec3(1.0, 1.0, -1.0);
    f.object_normal = normalize(n);
    f.world_normal = normalize(n * vec3(1.0, 1.0, -1.0));
    f.eye_position = harness_eye;
    f.light_direction = harness_light;
    f.screen = cell;
    f.uv[0] = uv.xy;
    f.uv[1] = uv.zw;
    f.uv[2] = vec2(0.0);
    f.uv[3] = vec2(0.0);
    LookSurface s = LookSurface(vec3(0.5, 0.25, 0.125), 0.5, 0.0, 0.25, 0.4, 0.0, 0.0, 0.0, 1.0,
                                f.world_normal);
    look_layers_apply(s, f);
    if (harness_out == 0) harness_color = vec4(s.color, 1.0);
    else if (harness_out == 1) harness_color = vec4(s.diffuse, s.luminosity, s.specular, s.glossiness);
    else if (harness_out == 2) harness_color = vec4(s.reflection, s.transparency, s.translucency, s.bump);
    else harness_color = vec4(s.normal, 1.0);
}
)";

// The pictures a test made, by picture number (1 up): what the backend's table would hold.
std::vector<GLuint> g_texture_names;

uint32_t harness_texture_name(int32_t picture) {
    if (picture < 1 || picture > static_cast<int32_t>(g_texture_names.size())) return 0;
    return g_texture_names[static_cast<size_t>(picture - 1)];
}

int32_t harness_uv_slot(const char* name, void*) {
    if (std::strcmp(name, "first") == 0) return 0;
    if (std::strcmp(name, "second") == 0) return 1;
    return -1;
}

struct Point {
    float position[3];
    float normal[3];
    float uv[2];
};

// The harness program, built by the look's own shader function; what the compiler or the
// linker said goes into log.
GLuint link_harness(int es, std::string* log) {
    LogCapture said;
    std::string prelude = look_glsl_prelude(es);
    GLuint program = look_program_build(prelude + HARNESS_VERTEX,
                                        prelude + LOOK_GLSL_TYPES + LOOK_LAYERS_GLSL + HARNESS_FRAGMENT, "harness");
    for (const std::string& line : said.lines) *log += line + "\n";
    return program;
}

class LookLayersGlTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(gl_offscreen_open(FRAME_WIDTH, FRAME_HEIGHT), 0);
        int major = 0, minor = 0;
        glGetIntegerv(GL_MAJOR_VERSION, &major);
        glGetIntegerv(GL_MINOR_VERSION, &minor);
        if (major * 10 + minor < 33) GTEST_SKIP() << "OpenGL 3.3 is needed, the context has " << major << "." << minor;
        std::string log;
        program_ = link_harness(0, &log);
        ASSERT_NE(program_, 0u) << log;
        ASSERT_EQ(look_layers_program(program_), 0);
        glGenVertexArrays(1, &vao_);
        glGenFramebuffers(1, &fbo_);
        glGenRenderbuffers(1, &color_);
        glBindRenderbuffer(GL_RENDERBUFFER, color_);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA32F, FRAME_WIDTH, FRAME_HEIGHT);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color_);
        ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
        glGenTextures(3, inputs_);
    }
    void TearDown() override {
        if (program_ != 0) {
            look_layers_close();
            glDeleteProgram(program_);
            glDeleteTextures(3, inputs_);
            glDeleteFramebuffers(1, &fbo_);
            glDeleteRenderbuffers(1, &color_);
            glDeleteVertexArrays(1, &vao_);
            for (GLuint name : g_texture_names) glDeleteTextures(1, &name);
        }
        g_texture_names.clear();
        block_free_all();
        gl_offscreen_close();
    }

    // A picture of w x h RGBA pixels (bottom row first) with its mip levels, as the backend makes
    // them; its record shows it to the layers.
    TextureRecord* image(int w, int h, const std::vector<uint8_t>& rgba) {
        GLuint name = 0;
        glGenTextures(1, &name);
        glBindTexture(GL_TEXTURE_2D, name);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        glGenerateMipmap(GL_TEXTURE_2D);
        g_texture_names.push_back(name);
        records_.emplace_back();
        TextureRecord* record = &records_.back();
        std::memset(record, 0, sizeof(*record));
        record->picture = static_cast<int32_t>(g_texture_names.size());
        record->width = w;
        record->height = h;
        return record;
    }
    TextureRecord* plain_image(float r, float g, float b, float a = 1.0f) {
        auto byte = [](float v) { return static_cast<uint8_t>(std::lround(v * 255.0f)); };
        return image(1, 1, {byte(r), byte(g), byte(b), byte(a)});
    }
    // 256 x 256: red is the column, green the row, so a pixel read back says where it was taken.
    TextureRecord* coordinate_image() {
        std::vector<uint8_t> rgba(256 * 256 * 4);
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x) {
                uint8_t* p = &rgba[(static_cast<size_t>(y) * 256 + static_cast<size_t>(x)) * 4];
                p[0] = static_cast<uint8_t>(x);
                p[1] = static_cast<uint8_t>(y);
                p[2] = 0;
                p[3] = 255;
            }
        return image(256, 256, rgba);
    }

    static TextureLayer layer_of(int32_t kind, int32_t channel) {
        TextureLayer layer;
        std::memset(&layer, 0, sizeof(layer));
        shading_layer_defaults(&layer);
        layer.kind = kind;
        layer.channel = channel;
        return layer;
    }
    static TextureLayer image_layer(TextureRecord* texture, int32_t channel = CHANNEL_COLOR,
                                    int32_t projection = PROJECTION_PLANAR, int32_t axis = 2) {
        TextureLayer layer = layer_of(LAYER_IMAGE, channel);
        layer.texture = texture;
        layer.projection = projection;
        layer.axis = axis;
        layer.pixel_blending = 0;
        return layer;
    }
    static TextureLayer procedural_layer(int32_t kind, int32_t channel = CHANNEL_COLOR) {
        TextureLayer layer = layer_of(LAYER_PROCEDURAL, channel);
        layer.procedural_kind = kind;
        layer.value[0] = 1.0f;
        layer.value[1] = 1.0f;
        layer.value[2] = 1.0f;
        return layer;
    }
    static TextureLayer gradient_layer(int32_t input, std::vector<GradientKey> keys, int32_t channel = CHANNEL_COLOR) {
        TextureLayer layer = layer_of(LAYER_GRADIENT, channel);
        layer.gradient_input = input;
        layer.key_count = static_cast<int32_t>(keys.size());
        for (size_t k = 0; k < keys.size(); ++k) layer.keys[k] = keys[k];
        return layer;
    }

    // The surface of the layers, drawn over the shape; the frame's pixels, bottom row first.
    std::vector<Vec4> draw(std::vector<TextureLayer> layers, int shape, int output, float frame_number = 0.0f) {
        SurfaceShading shading;
        std::memset(&shading, 0, sizeof(shading));
        shading_defaults(&shading);
        shading.layers = layers.data();
        shading.layer_count = static_cast<int32_t>(layers.size());
        LookLayerContext ctx = {harness_texture_name, harness_uv_slot, nullptr, frame_number / 30.0f,
                                frame_number,         4,               nullptr, nullptr,
                                nullptr,              -1};
        glUseProgram(program_);
        EXPECT_EQ(look_layers_bind(program_, &shading, &ctx), LOOK_LAYER_CAPACITY);
        set_inputs(shape, output);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
        glViewport(0, 0, FRAME_WIDTH, FRAME_HEIGHT);
        glBindVertexArray(vao_);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        std::vector<Vec4> pixels(static_cast<size_t>(FRAME_WIDTH) * FRAME_HEIGHT);
        glReadPixels(0, 0, FRAME_WIDTH, FRAME_HEIGHT, GL_RGBA, GL_FLOAT, pixels.data());
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        return pixels;
    }

    // One value per point (SHAPE_POINTS).
    std::vector<Vec4> draw_points(const std::vector<TextureLayer>& layers, const std::vector<Point>& points,
                                  int output = OUT_COLOR, float frame_number = 0.0f) {
        points_ = points;
        std::vector<Vec4> frame = draw(layers, SHAPE_POINTS, output, frame_number);
        std::vector<Vec4> values;
        for (size_t k = 0; k < points.size(); ++k) {
            int x = static_cast<int>(k % POINT_ROW) * 2, y = static_cast<int>(k / POINT_ROW) * 2;
            values.push_back(frame[static_cast<size_t>(y) * FRAME_WIDTH + static_cast<size_t>(x)]);
        }
        return values;
    }
    Vec4 draw_point(const std::vector<TextureLayer>& layers, Point point, int output = OUT_COLOR) {
        return draw_points(layers, {point}, output)[0];
    }

    static constexpr int POINT_ROW = FRAME_WIDTH / 2;

    void set_inputs(int shape, int output) {
        std::vector<float> data[3];
        for (auto& d : data) d.assign(static_cast<size_t>(POINT_ROW) * (FRAME_HEIGHT / 2) * 4, 0.0f);
        for (size_t k = 0; k < points_.size() && k < data[0].size() / 4; ++k) {
            for (int c = 0; c < 3; ++c) {
                data[0][k * 4 + static_cast<size_t>(c)] = points_[k].position[c];
                data[1][k * 4 + static_cast<size_t>(c)] = points_[k].normal[c];
            }
            data[2][k * 4] = points_[k].uv[0];
            data[2][k * 4 + 1] = points_[k].uv[1];
        }
        const char* names[3] = {"harness_positions", "harness_normals", "harness_uvs"};
        for (int t = 0; t < 3; ++t) {
            glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(t));
            glBindTexture(GL_TEXTURE_2D, inputs_[t]);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, POINT_ROW, FRAME_HEIGHT / 2, 0, GL_RGBA, GL_FLOAT, data[t].data());
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
            glUniform1i(glGetUniformLocation(program_, names[t]), t);
        }
        glActiveTexture(GL_TEXTURE0);
        glUniform1i(glGetUniformLocation(program_, "harness_out"), output);
        glUniform1i(glGetUniformLocation(program_, "harness_shape"), shape);
        glUniform2f(glGetUniformLocation(program_, "harness_grid_min"), grid_min_[0], grid_min_[1]);
        glUniform2f(glGetUniformLocation(program_, "harness_grid_max"), grid_max_[0], grid_max_[1]);
        glUniform3f(glGetUniformLocation(program_, "harness_eye"), eye_[0], eye_[1], eye_[2]);
        glUniform3f(glGetUniformLocation(program_, "harness_light"), light_[0], light_[1], light_[2]);
        glUniform2f(glGetUniformLocation(program_, "harness_frame"), FRAME_WIDTH, FRAME_HEIGHT);
    }

    GLuint program_ = 0;
    GLuint vao_ = 0, fbo_ = 0, color_ = 0;
    GLuint inputs_[3] = {0, 0, 0};
    std::deque<TextureRecord> records_;
    std::vector<Point> points_;
    float grid_min_[2] = {-1.0f, -1.0f};
    float grid_max_[2] = {1.0f, 1.0f};
    float eye_[3] = {0.0f, 0.0f, 5.0f};
    float light_[3] = {0.0f, 0.0f, 1.0f};
};

Point at(float x, float y, float z, float nx = 0.0f, float ny = 0.0f, float nz = -1.0f) {
    return Point{{x, y, z}, {nx, ny, nz}, {0.0f, 0.0f}};
}

// The image coordinates a pixel of the coordinate image was read at (the middle of its texel).
void expect_coordinates(const Vec4& color, float u, float v) {
    EXPECT_NEAR(color[0] * 255.0f, std::floor(u * 256.0f), 0.51f) << "u " << u;
    EXPECT_NEAR(color[1] * 255.0f, std::floor(v * 256.0f), 0.51f) << "v " << v;
}

}  // namespace

TEST_F(LookLayersGlTest, ShadersCompileAsOpenGl33AndAsOpenGlEs300) {
    int major = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    std::string log;
    GLuint es = link_harness(1, &log);
    if (es == 0 && log.find("version") != std::string::npos) GTEST_SKIP() << "no GLSL ES 3.00 here: " << log;
    ASSERT_NE(es, 0u) << log;
    EXPECT_EQ(look_layers_program(es), 0);
    glDeleteProgram(es);
    EXPECT_EQ(look_layers_program(0), -1);
}

// Each projection at points whose image coordinates follow from the placement by hand.
TEST_F(LookLayersGlTest, ProjectionsTakeTheImageWhereThePlacementPutsIt) {
    TextureRecord* coords = coordinate_image();
    struct Case {
        const char* name;
        int32_t projection;
        int32_t axis;
        float center[3];
        float size[3];
        float heading;
        float wrap_width;
        Point point;
        float u, v;
    };
    const float s30 = 0.5f, c30 = 0.8660254f;
    const Case cases[] = {
        {"planar z", PROJECTION_PLANAR, 2, {0, 0, 0}, {2, 2, 2}, 0, 1, at(0.5f, -0.5f, 0.3f), 0.75f, 0.25f},
        {"planar y", PROJECTION_PLANAR, 1, {0, 0, 0}, {2, 2, 2}, 0, 1, at(0.5f, 0.7f, 0.5f), 0.75f, 0.75f},
        {"planar x", PROJECTION_PLANAR, 0, {0, 0, 0}, {2, 2, 2}, 0, 1, at(0.2f, 0.5f, -0.5f), 0.25f, 0.75f},
        {"planar off centre", PROJECTION_PLANAR, 2, {1, 1, 0}, {4, 2, 1}, 0, 1, at(2.0f, 1.5f, 0.0f), 0.75f, 0.75f},
        {"planar turned by heading", PROJECTION_PLANAR, 2, {0, 0, 0}, {2, 2, 2}, 1.5707963f, 1, at(0.0f, 0.5f, 0.5f), 0.25f, 0.75f},
        {"cylindrical y facing -z", PROJECTION_CYLINDRICAL, 1, {0, 0, 0}, {1, 2, 1}, 0, 1, at(0, 0.5f, -1), 0.25f, 0.75f},
        {"cylindrical y facing +x", PROJECTION_CYLINDRICAL, 1, {0, 0, 0}, {1, 2, 1}, 0, 1, at(1, -0.5f, 0), 0.5f, 0.25f},
        {"cylindrical y facing +z", PROJECTION_CYLINDRICAL, 1, {0, 0, 0}, {1, 2, 1}, 0, 1, at(0, 0, 1), 0.75f, 0.5f},
        {"cylindrical wraps twice", PROJECTION_CYLINDRICAL, 1, {0, 0, 0}, {1, 2, 1}, 0, 2, at(0, 0, 1), 0.5f, 0.5f},
        {"cylindrical z", PROJECTION_CYLINDRICAL, 2, {0, 0, 0}, {1, 1, 2}, 0, 1, at(0, 1, 0.5f), 0.5f, 0.75f},
        {"cylindrical x", PROJECTION_CYLINDRICAL, 0, {0, 0, 0}, {2, 1, 1}, 0, 1, at(-0.5f, 0, 1), 0.5f, 0.25f},
        {"spherical y at 30 degrees", PROJECTION_SPHERICAL, 1, {0, 0, 0}, {1, 1, 1}, 0, 1, at(0, s30, -c30), 0.25f, 2.0f / 3.0f},
        {"spherical y below", PROJECTION_SPHERICAL, 1, {0, 0, 0}, {1, 1, 1}, 0, 1, at(c30, -s30, 0), 0.5f, 1.0f / 3.0f},
        {"cubic on a side facing x", PROJECTION_CUBIC, 1, {0, 0, 0}, {2, 2, 2}, 0, 1, Point{{1, 0.5f, -0.5f}, {1, 0.1f, 0}, {0, 0}}, 0.25f, 0.75f},
        {"cubic on the top", PROJECTION_CUBIC, 1, {0, 0, 0}, {2, 2, 2}, 0, 1, Point{{0.5f, 1, 0.5f}, {0, 1, 0.2f}, {0, 0}}, 0.75f, 0.75f},
        {"uv", PROJECTION_UV, 1, {0, 0, 0}, {1, 1, 1}, 0, 1, Point{{9, 9, 9}, {0, 0, -1}, {0.3f, 0.6f}}, 0.3f, 0.6f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TextureLayer layer = image_layer(coords, CHANNEL_COLOR, c.projection, c.axis);
        std::memcpy(layer.center, c.center, sizeof(layer.center));
        std::memcpy(layer.size, c.size, sizeof(layer.size));
        layer.rotation[0] = c.heading;
        layer.wrap_width_count = c.wrap_width;
        std::strcpy(layer.uv_map_name, "first");
        expect_coordinates(draw_point({layer}, c.point), c.u, c.v);
    }
}

TEST_F(LookLayersGlTest, FrontProjectionAndWorldCoordinatesTakeTheirOwnPositions) {
    TextureRecord* coords = coordinate_image();
    TextureLayer front = image_layer(coords, CHANNEL_COLOR, PROJECTION_FRONT);
    std::vector<Vec4> frame = draw({front}, SHAPE_GRID, OUT_COLOR);
    // The pixel at column 40, row 90 is at (40.5 / 160, 90.5 / 120) of the frame; 256 texels on
    // 160 pixels read a smaller mip level too, so the texel is known to about one.
    const Vec4& pixel = frame[90 * FRAME_WIDTH + 40];
    EXPECT_NEAR(pixel[0] * 255.0f, 40.5f / FRAME_WIDTH * 256.0f, 1.5f);
    EXPECT_NEAR(pixel[1] * 255.0f, 90.5f / FRAME_HEIGHT * 256.0f, 1.5f);

    // The harness puts world = object with z negated; a layer in world coordinates reads z
    // back in file axes, so both placements agree on a point off the z = 0 plane.
    TextureLayer world = image_layer(coords, CHANNEL_COLOR, PROJECTION_PLANAR, 0);
    world.world_coordinates = 1;
    world.size[0] = world.size[1] = world.size[2] = 2.0f;
    expect_coordinates(draw_point({world}, at(0.0f, 0.5f, -0.5f)), 0.25f, 0.75f);
}

TEST_F(LookLayersGlTest, WrapModesAndPixelBlendingPerDirection) {
    TextureRecord* coords = coordinate_image();
    struct Case {
        const char* name;
        int32_t wrap;
        float x;          // planar z, size 1: u = x + 0.5
        bool base_colour; // the layer shows nothing there
        float u;
    };
    const Case cases[] = {
        {"repeat", WRAP_REPEAT, 1.25f, false, 0.75f},
        {"mirror", WRAP_MIRROR, 1.25f, false, 0.25f},
        {"edge", WRAP_EDGE, 1.25f, false, 255.5f / 256.0f},
        {"reset outside", WRAP_RESET, 1.25f, true, 0.0f},
        {"reset inside", WRAP_RESET, 0.25f, false, 0.75f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TextureLayer layer = image_layer(coords);
        layer.wrap_width = c.wrap;
        layer.wrap_height = WRAP_RESET; // v stays inside, so reset up there changes nothing
        Vec4 color = draw_point({layer}, at(c.x, 0.0f, 0.0f));
        if (c.base_colour) {
            EXPECT_NEAR(color[0], 0.5f, 1e-4f);
            EXPECT_NEAR(color[1], 0.25f, 1e-4f);
        } else {
            expect_coordinates(color, c.u, 0.5f);
        }
    }

    // Two pixels, black and white: between their middles nearest shows black, blending mixes.
    TextureRecord* pair = image(2, 1, {0, 0, 0, 255, 255, 255, 255, 255});
    for (int blending : {0, 1}) {
        SCOPED_TRACE(blending ? "pixel blending" : "nearest");
        TextureLayer layer = image_layer(pair);
        layer.pixel_blending = blending;
        layer.wrap_width = WRAP_EDGE;
        Vec4 color = draw_point({layer}, at(-0.1f, 0.0f, 0.0f)); // u 0.4: 30% of the way from black
        EXPECT_NEAR(color[0], blending ? 0.3f : 0.0f, 0.01f);
    }
}

// Blend modes and opacity on the colour and on a scalar channel, with the image's alpha.
TEST_F(LookLayersGlTest, LayersBlendInFileOrderByTheirModes) {
    // The harness's base colour is (0.5, 0.25, 0.125), its diffuse 0.5.
    struct Case {
        const char* name;
        int32_t blend;
        float opacity;
        float texel;  // grey of the layer's image
        float alpha;  // the image's alpha
        float red;    // what the colour's red becomes
        float diffuse;
    };
    const Case cases[] = {
        {"normal", BLEND_NORMAL, 1.0f, 0.8f, 1.0f, 0.8f, 0.8f},
        {"normal at half opacity", BLEND_NORMAL, 0.5f, 0.8f, 1.0f, 0.65f, 0.65f},
        {"normal through the image's alpha", BLEND_NORMAL, 1.0f, 0.8f, 0.5f, 0.65f, 0.65f},
        {"additive", BLEND_ADDITIVE, 0.5f, 0.4f, 1.0f, 0.7f, 0.7f},
        {"subtractive", BLEND_SUBTRACTIVE, 1.0f, 0.2f, 1.0f, 0.3f, 0.3f},
        {"difference", BLEND_DIFFERENCE, 1.0f, 0.8f, 1.0f, 0.3f, 0.3f},
        {"multiply", BLEND_MULTIPLY, 1.0f, 0.6f, 1.0f, 0.3f, 0.3f},
        {"divide", BLEND_DIVIDE, 1.0f, 0.8f, 1.0f, 0.625f, 0.625f},
        {"displacement shows nothing", BLEND_DISPLACEMENT, 1.0f, 0.8f, 1.0f, 0.5f, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TextureRecord* grey = plain_image(c.texel, c.texel, c.texel, c.alpha);
        TextureLayer color = image_layer(grey);
        color.blend = c.blend;
        color.opacity = c.opacity;
        TextureLayer diffuse = color;
        diffuse.channel = CHANNEL_DIFFUSE;
        EXPECT_NEAR(draw_point({color}, at(0, 0, 0))[0], c.red, 0.006f);
        EXPECT_NEAR(draw_point({diffuse}, at(0, 0, 0), OUT_SCALARS_A)[0], c.diffuse, 0.006f);
    }
}

TEST_F(LookLayersGlTest, AlphaNegativeAndDisabledLayers) {
    TextureRecord* white = plain_image(1, 1, 1);
    TextureRecord* quarter = plain_image(0.25f, 0.25f, 0.25f);
    TextureLayer gate = image_layer(quarter);
    gate.blend = BLEND_ALPHA;
    TextureLayer over = image_layer(white);
    // The alpha layer's value (0.25) is the opacity of the layer after it.
    EXPECT_NEAR(draw_point({gate, over}, at(0, 0, 0))[0], 0.5f + 0.25f * 0.5f, 0.006f);
    // Before it, it changes nothing.
    EXPECT_NEAR(draw_point({over, gate}, at(0, 0, 0))[0], 1.0f, 0.006f);

    TextureLayer negative = image_layer(quarter);
    negative.negative = 1;
    EXPECT_NEAR(draw_point({negative}, at(0, 0, 0))[0], 0.75f, 0.006f);

    TextureLayer disabled = image_layer(white);
    disabled.enabled = 0;
    EXPECT_NEAR(draw_point({disabled}, at(0, 0, 0))[0], 0.5f, 1e-4f);
}

// Every scalar channel takes an image's luminance; each layer changes its own channel only.
TEST_F(LookLayersGlTest, ScalarChannelsTakeTheImagesLuminance) {
    TextureRecord* green = plain_image(0.0f, 1.0f, 0.0f);
    const float luminance = 0.587f;
    struct Case {
        int32_t channel;
        int output;
        int component;
    };
    const Case cases[] = {
        {CHANNEL_DIFFUSE, OUT_SCALARS_A, 0},      {CHANNEL_LUMINOSITY, OUT_SCALARS_A, 1},
        {CHANNEL_SPECULAR, OUT_SCALARS_A, 2},     {CHANNEL_GLOSSINESS, OUT_SCALARS_A, 3},
        {CHANNEL_REFLECTION, OUT_SCALARS_B, 0},   {CHANNEL_TRANSPARENCY, OUT_SCALARS_B, 1},
        {CHANNEL_TRANSLUCENCY, OUT_SCALARS_B, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(shading_channel_name(c.channel));
        Vec4 a = draw_point({image_layer(green, c.channel)}, at(0, 0, 0), c.output);
        Vec4 untouched = draw_point({}, at(0, 0, 0), c.output);
        for (int k = 0; k < 4; ++k) {
            if (k == c.component) EXPECT_NEAR(a[static_cast<size_t>(k)], luminance, 0.004f);
            else EXPECT_FLOAT_EQ(a[static_cast<size_t>(k)], untouched[static_cast<size_t>(k)]);
        }
        EXPECT_FLOAT_EQ(draw_point({image_layer(green, c.channel)}, at(0, 0, 0))[0], 0.5f) << "colour untouched";
    }
}

TEST_F(LookLayersGlTest, AnImageSequenceShowsTheFramesImage) {
    TextureRecord* frames[2] = {plain_image(0.2f, 0, 0), plain_image(0.9f, 0, 0)};
    TextureLayer layer = image_layer(frames[0]);
    layer.sequence = frames;
    layer.sequence_count = 2;
    layer.sequence_first = 10;
    EXPECT_NEAR(draw_points({layer}, {at(0, 0, 0)}, OUT_COLOR, 10.0f)[0][0], 0.2f, 0.006f);
    EXPECT_NEAR(draw_points({layer}, {at(0, 0, 0)}, OUT_COLOR, 11.0f)[0][0], 0.9f, 0.006f);
}

// Layers the look cannot draw are left out with one message per surface, naming what is missing.
TEST_F(LookLayersGlTest, LayersThatCannotBeDrawnAreLeftOutAndSaidOnce) {
    LogCapture capture;
    TextureLayer unknown = procedural_layer(PROCEDURAL_UNKNOWN);
    std::strcpy(unknown.procedural, "Honeycomb");
    TextureLayer no_map = image_layer(plain_image(1, 1, 1), CHANNEL_COLOR, PROJECTION_UV);
    std::strcpy(no_map.uv_map_name, "elsewhere");
    TextureLayer no_image = image_layer(nullptr);
    std::vector<TextureLayer> layers = {unknown, no_map, no_image};
    EXPECT_NEAR(draw_point(layers, at(0, 0, 0))[0], 0.5f, 1e-4f);
    EXPECT_TRUE(capture.contains("\"Honeycomb\"")) << "the procedural named";
    EXPECT_TRUE(capture.contains("\"elsewhere\"")) << "the UV map named";
    size_t said = capture.lines.size();
    EXPECT_GE(said, 3u);
    draw_point(layers, at(0, 0, 0));
    EXPECT_EQ(capture.lines.size(), said) << "said once, not every frame";

    // More layers than one draw holds: the first ones are drawn.
    TextureRecord* red = plain_image(1, 0, 0);
    std::vector<TextureLayer> many(LOOK_LAYER_CAPACITY, image_layer(plain_image(0.1f, 0, 0)));
    many.push_back(image_layer(red));
    EXPECT_NEAR(draw_point(many, at(0, 0, 0))[0], 0.1f, 0.006f);
}

// Checkerboard, grid and dots at points whose answer is plain; every procedural stays within
// 0..1, varies, and (but the three with edges) changes little between neighbouring pixels on
// the whole.
TEST_F(LookLayersGlTest, ProceduralsGiveTheirPatterns) {
    struct Plain {
        const char* name;
        int32_t kind;
        Point point;
        float pattern;
    };
    const Plain plain[] = {
        {"checker on", PROCEDURAL_CHECKERBOARD, at(0.5f, 0.5f, 0.5f), 1.0f},
        {"checker off", PROCEDURAL_CHECKERBOARD, at(1.5f, 0.5f, 0.5f), 0.0f},
        {"checker on again", PROCEDURAL_CHECKERBOARD, at(1.5f, -0.5f, 0.5f), 1.0f},
        {"grid on a line", PROCEDURAL_GRID, at(1.02f, 0.5f, 0.5f), 1.0f},
        {"grid between lines", PROCEDURAL_GRID, at(0.5f, 0.5f, 0.5f), 0.0f},
        {"dot in its middle", PROCEDURAL_DOTS, at(2.5f, 0.5f, 0.5f), 1.0f},
        {"dot's corner", PROCEDURAL_DOTS, at(2.0f, 0.0f, 0.0f), 0.0f},
        {"noise on the lattice", PROCEDURAL_FRACTAL_NOISE, at(3.0f, 1.0f, 2.0f), 0.5f},
    };
    for (const Plain& c : plain) {
        SCOPED_TRACE(c.name);
        TextureLayer layer = procedural_layer(c.kind);
        layer.param_count = c.kind == PROCEDURAL_FRACTAL_NOISE ? 1 : 0;
        layer.params[0] = 1.0f; // one octave: exactly Perlin's noise
        EXPECT_NEAR(draw_point({layer}, c.point)[0], 0.5f + 0.5f * c.pattern, 1e-3f);
    }

    const int32_t kinds[] = {PROCEDURAL_FRACTAL_NOISE, PROCEDURAL_TURBULENCE, PROCEDURAL_CHECKERBOARD,
                             PROCEDURAL_GRID, PROCEDURAL_DOTS, PROCEDURAL_MARBLE, PROCEDURAL_WOOD,
                             PROCEDURAL_RIPPLES, PROCEDURAL_CRUMPLE, PROCEDURAL_VEINS};
    grid_min_[0] = grid_min_[1] = -2.0f;
    grid_max_[0] = grid_max_[1] = 2.0f;
    for (int32_t kind : kinds) {
        SCOPED_TRACE(kind);
        TextureLayer layer = procedural_layer(kind, CHANNEL_DIFFUSE);
        layer.value[0] = 1.0f;
        std::vector<Vec4> frame = draw({layer}, SHAPE_GRID, OUT_SCALARS_A);
        float low = 1.0f, high = 0.0f, steps = 0.0f;
        for (int y = 0; y < FRAME_HEIGHT; ++y)
            for (int x = 0; x + 1 < FRAME_WIDTH; ++x) {
                float d = frame[static_cast<size_t>(y) * FRAME_WIDTH + static_cast<size_t>(x)][0];
                float next = frame[static_cast<size_t>(y) * FRAME_WIDTH + static_cast<size_t>(x) + 1][0];
                ASSERT_TRUE(std::isfinite(d));
                low = std::fmin(low, d);
                high = std::fmax(high, d);
                steps += std::fabs(next - d);
            }
        EXPECT_GE(low, 0.5f - 1e-4f) << "diffuse 0.5 blended towards 1 by the pattern";
        EXPECT_LE(high, 1.0f + 1e-4f);
        EXPECT_GT(high - low, 0.1f) << "the pattern varies";
        bool edged = kind == PROCEDURAL_CHECKERBOARD || kind == PROCEDURAL_GRID || kind == PROCEDURAL_DOTS;
        if (!edged) {
            EXPECT_LT(steps / (FRAME_WIDTH * FRAME_HEIGHT), 0.05f) << "smooth from pixel to pixel on the whole";
        }
    }
}

TEST_F(LookLayersGlTest, GradientsFollowTheirInputsAndKeys) {
    auto key = [](float input, float value, int32_t shape = 0) {
        return GradientKey{input, {value, value, value, 1.0f}, shape};
    };
    struct Case {
        const char* name;
        int32_t input;
        std::vector<GradientKey> keys;
        Point point;
        float red;
    };
    const float c60 = 0.5f, s60 = 0.8660254f;
    const std::vector<Case> cases = {
        {"y distance, linear", GRADIENT_Y_DISTANCE, {key(0, 0), key(1, 1)}, at(0, -0.25f, 0), 0.25f},
        {"y distance, step", GRADIENT_Y_DISTANCE, {key(0, 0, 2), key(1, 1)}, at(0, 0.25f, 0), 0.0f},
        {"y distance, spline", GRADIENT_Y_DISTANCE, {key(0, 0, 1), key(1, 1)}, at(0, 0.5f, 0), 0.5f},
        {"x distance past the last key", GRADIENT_X_DISTANCE, {key(0, 0), key(1, 0.6f)}, at(3, 0, 0), 0.6f},
        {"z distance before the first key", GRADIENT_Z_DISTANCE, {key(1, 0.2f), key(2, 1)}, at(0, 0, 0.5f), 0.2f},
        {"three keys", GRADIENT_X_DISTANCE, {key(0, 0), key(1, 1), key(2, 0)}, at(1.5f, 0, 0), 0.5f},
        {"camera distance", GRADIENT_CAMERA_DISTANCE, {key(0, 0), key(10, 1)}, at(0, 0, 0), 0.5f},
        {"slope of a wall", GRADIENT_SLOPE, {key(0, 0), key(90, 1)}, at(0, 0, 0, 1, 0, 0), 1.0f},
        {"incidence facing the eye", GRADIENT_INCIDENCE, {key(0, 0.1f), key(90, 1)}, at(0, 0, 0), 0.1f},
        {"incidence at 60 degrees", GRADIENT_INCIDENCE, {key(0, 0), key(90, 1)}, at(0, 0, 0, s60, 0, -c60), 2.0f / 3.0f},
        {"light from the side", GRADIENT_LIGHT_INCIDENCE, {key(0, 0), key(180, 1)}, at(0, 0, 0, 1, 0, 0), 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        eye_[2] = std::strcmp(c.name, "camera distance") == 0 ? 5.0f : 50.0f;
        EXPECT_NEAR(draw_point({gradient_layer(c.input, c.keys)}, c.point)[0], c.red, 0.01f);
    }
    // Previous layer: the diffuse value so far (0.25 from the image) read through keys that
    // turn it around.
    TextureLayer image = image_layer(plain_image(0.25f, 0.25f, 0.25f), CHANNEL_DIFFUSE);
    TextureLayer previous = gradient_layer(GRADIENT_PREVIOUS_LAYER, {key(0, 1), key(1, 0)}, CHANNEL_DIFFUSE);
    EXPECT_NEAR(draw_point({image, previous}, at(0, 0, 0), OUT_SCALARS_A)[0], 0.75f, 0.01f);
}

// Bump layers tilt the normal, the more the larger the bump amount; flat heights leave it be;
// a normal map replaces it in the frame of its image's axes.
TEST_F(LookLayersGlTest, BumpAndNormalMapsChangeTheNormal) {
    auto tilt = [](const std::vector<Vec4>& frame) {
        float most = 0.0f;
        for (const Vec4& n : frame) {
            EXPECT_NEAR(n[0] * n[0] + n[1] * n[1] + n[2] * n[2], 1.0f, 1e-3f);
            most = std::fmax(most, std::sqrt(n[0] * n[0] + n[1] * n[1]));
        }
        return most;
    };
    TextureLayer ripples = procedural_layer(PROCEDURAL_RIPPLES, CHANNEL_BUMP);
    float ripple_tilt = tilt(draw({ripples}, SHAPE_GRID, OUT_NORMAL));
    EXPECT_GT(ripple_tilt, 0.05f);
    EXPECT_LT(ripple_tilt, 0.95f);
    ripples.opacity = 0.0f;
    EXPECT_LT(tilt(draw({ripples}, SHAPE_GRID, OUT_NORMAL)), 1e-4f) << "opacity 0";
    EXPECT_LT(tilt(draw({image_layer(plain_image(0.7f, 0.7f, 0.7f), CHANNEL_BUMP)}, SHAPE_GRID, OUT_NORMAL)), 1e-4f)
        << "a flat image";

    // An image of a slope in u: heights rise along x, so the normal leans towards -x.
    std::vector<uint8_t> ramp;
    for (int x = 0; x < 64; ++x) ramp.insert(ramp.end(), {static_cast<uint8_t>(x * 4), static_cast<uint8_t>(x * 4), static_cast<uint8_t>(x * 4), 255});
    TextureLayer slope = image_layer(image(64, 1, ramp), CHANNEL_BUMP);
    slope.pixel_blending = 1;
    slope.size[0] = slope.size[1] = 2.0f;
    std::vector<Vec4> bumped = draw({slope}, SHAPE_GRID, OUT_NORMAL);
    Vec4 middle = bumped[60 * FRAME_WIDTH + 80];
    EXPECT_LT(middle[0], -0.01f);
    EXPECT_NEAR(middle[1], 0.0f, 1e-3f);

    struct Case {
        const char* name;
        float texel[3];
        float normal[3];
    };
    const Case cases[] = {
        {"straight up", {0.5f, 0.5f, 1.0f}, {0, 0, 1}},
        {"along u", {1.0f, 0.5f, 0.5f}, {1, 0, 0}},
        {"along v", {0.5f, 1.0f, 0.5f}, {0, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TextureLayer map = image_layer(plain_image(c.texel[0], c.texel[1], c.texel[2]), CHANNEL_BUMP, PROJECTION_UV);
        map.normal_map = 1;
        std::strcpy(map.uv_map_name, "first");
        Vec4 n = draw({map}, SHAPE_GRID, OUT_NORMAL)[60 * FRAME_WIDTH + 80];
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(n[static_cast<size_t>(k)], c.normal[k], 0.02f);
    }
}

// A cylindrical map's seam: derivatives taken the short way round keep the finest mip level.
TEST_F(LookLayersGlTest, TheCylindricalSeamReadsTheFinestLevel) {
    TextureRecord* levels = plain_image(1, 0, 0);
    GLuint name = harness_texture_name(levels->picture);
    glBindTexture(GL_TEXTURE_2D, name);
    // Level 0 red, every smaller level green: a seam that picks a small level shows green.
    std::vector<uint8_t> red(64 * 64 * 4), green(32 * 32 * 4);
    for (size_t k = 0; k < red.size(); k += 4) red[k] = red[k + 3] = 255;
    for (size_t k = 0; k < green.size(); k += 4) green[k + 1] = green[k + 3] = 255;
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 64, 64, 0, GL_RGBA, GL_UNSIGNED_BYTE, red.data());
    for (int level = 1, side = 32; side >= 1; ++level, side /= 2)
        glTexImage2D(GL_TEXTURE_2D, level, GL_RGBA8, side, side, 0, GL_RGBA, GL_UNSIGNED_BYTE, green.data());
    TextureLayer layer = image_layer(levels, CHANNEL_COLOR, PROJECTION_CYLINDRICAL, 1);
    layer.pixel_blending = 1;
    layer.size[1] = 4.0f;
    // Turned so that the seam (facing -x) faces the viewer down the middle of the sphere.
    layer.rotation[0] = -1.5707963f;
    std::vector<Vec4> frame = draw({layer}, SHAPE_SPHERE, OUT_COLOR);
    int green_pixels = 0, red_pixels = 0;
    for (int y = 0; y < FRAME_HEIGHT; ++y)
        for (int x = 0; x < FRAME_WIDTH; ++x) {
            // The middle of the sphere, where no level but the finest is needed (the harness's
            // sphere spans 1.1 of the frame's half height).
            float dx = ((x + 0.5f) / FRAME_WIDTH * 2.0f - 1.0f) * FRAME_WIDTH / FRAME_HEIGHT * 1.1f;
            float dy = ((y + 0.5f) / FRAME_HEIGHT * 2.0f - 1.0f) * 1.1f;
            if (std::fabs(dx) > 0.5f || std::fabs(dy) > 0.5f) continue;
            const Vec4& p = frame[static_cast<size_t>(y) * FRAME_WIDTH + static_cast<size_t>(x)];
            green_pixels += p[1] > 0.01f ? 1 : 0;
            red_pixels += p[0] > 0.99f ? 1 : 0;
        }
    EXPECT_EQ(green_pixels, 0);
    EXPECT_GT(red_pixels, 1000);
}

// LightWave's Make UVs wrote the UV map of earth_uv_cylindrical_y.lwo for the same cylindrical
// placement as earth_cylindrical_y.lwo: at every point the projection reads where the map does.
TEST_F(LookLayersGlTest, CylindricalProjectionMatchesLightWavesMakeUvs) {
    std::string corpus = corpus_locate_dir();
    std::string path = corpus + "/LWO/LWO2/MappingModes/earth_uv_cylindrical_y.lwo";
    if (corpus.empty()) GTEST_SKIP() << "no corpus";
    ObjectRecord object;
    std::memset(&object, 0, sizeof(object));
    ASSERT_EQ(object_load(&object, path.c_str(), 1.0f), 0);
    ASSERT_GE(object.uv_map_count, 1);
    const UvMapSlot& map = object.uv_maps[0];
    std::vector<Point> points;
    std::vector<float> map_uv;
    for (int32_t k = 0; k < object.point_count && k < POINT_ROW * (FRAME_HEIGHT / 2); ++k) {
        // The loader keeps points in drawing axes: z back to the file's.
        const float* p = &object.points[3 * k];
        points.push_back(at(p[0], p[1], -p[2]));
        map_uv.push_back(map.point_uvs[2 * k]);
        map_uv.push_back(map.point_uvs[2 * k + 1]);
    }
    // earth_cylindrical_y.lwo's placement (its TMAP): centre, size, no rotation, y axis.
    TextureLayer layer = image_layer(coordinate_image(), CHANNEL_COLOR, PROJECTION_CYLINDRICAL, 1);
    const float center[3] = {-0.55f, 0.2f, 0.0f}, size[3] = {5.7f, 5.3f, 5.7f};
    std::memcpy(layer.center, center, sizeof(center));
    std::memcpy(layer.size, size, sizeof(size));
    std::vector<Vec4> read = draw_points({layer}, points);
    int differ = 0;
    for (size_t k = 0; k < points.size(); ++k) {
        float du = read[k][0] * 255.0f / 256.0f - map_uv[2 * k];
        du -= std::round(du);
        float dv = read[k][1] * 255.0f / 256.0f - map_uv[2 * k + 1];
        bool on_axis = std::hypot(points[k].position[0] - center[0], points[k].position[2] - center[2]) < 1e-3f;
        if (!on_axis && (std::fabs(du) > 2.0f / 256.0f || std::fabs(dv) > 2.0f / 256.0f)) ++differ;
    }
    EXPECT_EQ(differ, 0) << "of " << points.size() << " points";
    object_release(&object);
}

// The ten procedurals side by side on a flat grid, colour channel, each in its own 32 x 60 tile
// (left to right, bottom row first: Fractal Noise .. Dots, then Marble .. Veins).
TEST_F(LookLayersGlTest, GoldenProceduralSampler) {
    grid_min_[0] = grid_min_[1] = -2.0f;
    grid_max_[0] = grid_max_[1] = 2.0f;
    std::vector<uint8_t> mosaic(static_cast<size_t>(FRAME_WIDTH) * FRAME_HEIGHT * 3);
    for (int32_t kind = PROCEDURAL_FRACTAL_NOISE; kind <= PROCEDURAL_VEINS; ++kind) {
        TextureLayer layer = procedural_layer(kind);
        layer.value[0] = 0.95f, layer.value[1] = 0.9f, layer.value[2] = 0.7f;
        layer.size[0] = layer.size[1] = layer.size[2] = 0.8f;
        std::vector<Vec4> frame = draw({layer}, SHAPE_GRID, OUT_COLOR);
        int tile_x = (kind - 1) % 5 * 32, tile_y = (kind - 1) / 5 * 60;
        for (int y = tile_y; y < tile_y + 60; ++y)
            for (int x = tile_x; x < tile_x + 32; ++x)
                for (int c = 0; c < 3; ++c) {
                    float v = frame[static_cast<size_t>(y) * FRAME_WIDTH + static_cast<size_t>(x)][static_cast<size_t>(c)];
                    mosaic[(static_cast<size_t>(y) * FRAME_WIDTH + static_cast<size_t>(x)) * 3 + static_cast<size_t>(c)] =
                        static_cast<uint8_t>(std::lround(std::fmin(std::fmax(v, 0.0f), 1.0f) * 255.0f));
                }
    }
    GoldenResult result = golden_compare("look_layers_procedural_sampler", FRAME_WIDTH, FRAME_HEIGHT, mosaic);
    EXPECT_TRUE(result.same) << result.message;
}
