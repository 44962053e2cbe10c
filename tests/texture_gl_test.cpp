// Runs with SDL_VIDEODRIVER=offscreen: the registry with the classic renderer's textures, and
// the screenshot reader, against Mesa's real OpenGL, not a mock.
#include "content/writer/ilbm_writer.h"
#include "content/writer/png_writer.h"
#include "content/writer/tga_writer.h"
#include "core/block.h"
#include "image/screenshot.h"
#include "image/texture.h"
#include "image/tga.h"
#include "platform/gl_offscreen.h"
#include "render/classic.h"
#include "render/render.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cstring>
#include <deque>
#include <string>
#include <vector>

typedef std::vector<uint8_t> Bytes;

class TextureGlTest : public ::testing::Test {
  protected:
    TempDir dir;
    LogCapture log;
    ScopedEnv drive{"TAVRIX_DRIVE_C", dir.path().c_str()};
    std::deque<TextureRecord> records;

    void SetUp() override {
        ASSERT_EQ(gl_offscreen_open(64, 48), 0);
        ASSERT_EQ(render_open(), 0);
    }
    void TearDown() override {
        texture_delete_all();
        render_close();
        block_free_all();
        gl_offscreen_close();
    }
    // The registry's pictures to the classic backend, the pixels kept.
    static int upload() { return texture_upload_all(classic_backend()->texture_create); }
    static GLuint name_of(const TextureRecord* record) { return classic_texture_name(record->picture); }

    TextureRecord* add(const char* path) {
        records.emplace_back();
        TextureRecord* record = &records.back();
        *record = {};
        strcpy(record->path, path);
        return record;
    }
    Bytes texture_level(GLuint name, int level, int* width, int* height) {
        glBindTexture(GL_TEXTURE_2D, name);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, width);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_HEIGHT, height);
        Bytes texels(static_cast<size_t>(*width) * static_cast<size_t>(*height) * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_2D, level, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        return texels;
    }
};

static TgaPicture four_by_two() {
    TgaPicture picture;
    picture.width = 4;
    picture.height = 2;
    for (int i = 0; i < 8; i++) {
        picture.rgba.insert(picture.rgba.end(),
                            {static_cast<uint8_t>(i * 30), static_cast<uint8_t>(200 - i * 20),
                             static_cast<uint8_t>(i * 7), static_cast<uint8_t>(255 - i)});
    }
    return picture;
}

TEST_F(TextureGlTest, UploadGivesAMipmappedTextureOfTheImage) {
    TgaWriterOptions options;
    options.depth = 32;
    TgaPicture picture = four_by_two();
    dir.write("tex/wall.tga", tga_writer_encode(picture, options));
    TextureRecord* wall = add("C:\\Tex\\Wall.tga");
    TextureRecord* alias = add("\\tex\\wall.TGA");
    ASSERT_EQ(texture_register(wall), 0);
    ASSERT_EQ(texture_register(alias), 0);

    EXPECT_EQ(upload(), 0);
    ASSERT_NE(name_of(wall), 0u);
    EXPECT_EQ(name_of(alias), name_of(wall));

    int width = 0;
    int height = 0;
    EXPECT_EQ(texture_level(name_of(wall), 0, &width, &height), picture.rgba);
    EXPECT_EQ(width, 4);
    EXPECT_EQ(height, 2);
    // Every level down to 1 x 1 was built.
    struct Level {
        int level;
        int width;
        int height;
    } levels[] = {{1, 2, 1}, {2, 1, 1}};
    for (const Level& l : levels) {
        texture_level(name_of(wall), l.level, &width, &height);
        EXPECT_EQ(width, l.width) << "level " << l.level;
        EXPECT_EQ(height, l.height) << "level " << l.level;
    }
    struct Parameter {
        GLenum name;
        GLint value;
    } parameters[] = {{GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST},
                      {GL_TEXTURE_MAG_FILTER, GL_LINEAR},
                      {GL_TEXTURE_WRAP_S, GL_REPEAT},
                      {GL_TEXTURE_WRAP_T, GL_REPEAT}};
    for (const Parameter& p : parameters) {
        GLint value = 0;
        glGetTexParameteriv(GL_TEXTURE_2D, p.name, &value);
        EXPECT_EQ(value, p.value) << "parameter 0x" << std::hex << p.name;
    }
    GLint mode = 0;
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &mode);
    EXPECT_EQ(mode, GL_REPLACE);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(TextureGlTest, SidesThatAreNotPowersOfTwoAreScaled) {
    dir.write("odd.tga", tga_writer_encode(tga_picture_filled(3, 5, 90, 160, 30, 255), {}));
    TextureRecord* odd = add("\\odd.tga");
    ASSERT_EQ(texture_register(odd), 0);
    upload();
    int width = 0;
    int height = 0;
    Bytes texels = texture_level(name_of(odd), 0, &width, &height);
    EXPECT_EQ(width & (width - 1), 0) << width;
    EXPECT_EQ(height & (height - 1), 0) << height;
    for (size_t i = 0; i < texels.size(); i += 4) {
        ASSERT_EQ(Bytes(texels.begin() + static_cast<long>(i), texels.begin() + static_cast<long>(i) + 4),
                  Bytes({90, 160, 30, 255}))
            << "texel " << i / 4;
    }
}

// The new kinds reach the upload in the same layout as TGA: level 0 of each texture holds the
// picture's pixels, bottom row first, alpha included.
TEST_F(TextureGlTest, PicturesOfTheNewKindsUploadAsTheyDecode) {
    TgaPicture picture = four_by_two();
    PngImage png;
    png.width = 4;
    png.height = 2;
    png.colour_type = PNG_RGBA;
    for (int y = 1; y >= 0; y--) { // PNG rows run top first
        png.samples.insert(png.samples.end(), picture.rgba.begin() + y * 16,
                           picture.rgba.begin() + y * 16 + 16);
    }
    dir.write("tex/wall.png", png_writer_encode(png));
    IlbmPicture ilbm;
    ilbm.width = 4;
    ilbm.height = 2;
    ilbm.planes = 32;
    for (int y = 1; y >= 0; y--) {
        for (int x = 0; x < 4; x++) {
            const uint8_t* p = picture.rgba.data() + (y * 4 + x) * 4;
            ilbm.values.push_back(p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24));
        }
    }
    dir.write("tex/wall.iff", ilbm_writer_encode(ilbm));
    TextureRecord* from_png = add("\\tex\\wall.png");
    TextureRecord* from_ilbm = add("\\tex\\wall.iff");
    ASSERT_EQ(texture_register(from_png), 0);
    ASSERT_EQ(texture_register(from_ilbm), 0);
    EXPECT_EQ(from_png->image_kind, IMAGE_PNG);
    EXPECT_EQ(from_ilbm->image_kind, IMAGE_ILBM);

    EXPECT_EQ(upload(), 0);
    for (TextureRecord* record : {from_png, from_ilbm}) {
        ASSERT_NE(name_of(record), 0u) << record->path;
        int width = 0;
        int height = 0;
        EXPECT_EQ(texture_level(name_of(record), 0, &width, &height), picture.rgba) << record->path;
        EXPECT_EQ(width, 4);
        EXPECT_EQ(height, 2);
    }
    EXPECT_NE(name_of(from_png), name_of(from_ilbm));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// The run order: upload, release the pixels, play, delete at shutdown. Releasing the pixels
// must not lose the list, or shutdown would find no texture to delete.
TEST_F(TextureGlTest, ShutdownDeletesTexturesAfterThePixelsWereReleased) {
    dir.write("a.tga", tga_writer_encode(tga_picture_filled(2, 2, 1, 2, 3, 255), {}));
    dir.write("b.tga", tga_writer_encode(tga_picture_filled(1, 1, 4, 5, 6, 255), {}));
    TextureRecord* a = add("\\a.tga");
    TextureRecord* b = add("\\b.tga");
    TextureRecord* alias = add("C:\\A.TGA");
    for (TextureRecord* record : {a, b, alias}) ASSERT_EQ(texture_register(record), 0);
    upload();
    GLuint names[] = {name_of(a), name_of(b)};

    EXPECT_EQ(texture_free_pixels(), 0);
    EXPECT_EQ(block_held_count(), 1); // the classic backend's table of texture names
    EXPECT_EQ(name_of(a), names[0]);
    EXPECT_EQ(name_of(alias), names[0]);
    // A second upload finds no pixels left and makes no new texture.
    upload();
    EXPECT_EQ(name_of(a), names[0]);
    EXPECT_EQ(name_of(b), names[1]);
    for (GLuint name : names) EXPECT_TRUE(glIsTexture(name)) << name;

    EXPECT_EQ(texture_delete_all(), 0);
    for (GLuint name : names) EXPECT_FALSE(glIsTexture(name)) << name;
    EXPECT_EQ(a->picture, 0);
    EXPECT_EQ(alias->picture, 0);
    EXPECT_EQ(texture_init(), 0);
}

// 7 pixels of 3 bytes make 21-byte rows: with the default pack alignment of 4 the rows would
// arrive with gaps.
TEST_F(TextureGlTest, ScreenshotOfAnOddWidthHasNoRowGaps) {
    gl_offscreen_close();
    ASSERT_EQ(gl_offscreen_open(7, 5), 0);
    render_viewport(7, 5);
    glClearColor(10 / 255.0f, 120 / 255.0f, 250 / 255.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    // The bottom row gets its own colour, so the row order shows.
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, 7, 1);
    glClearColor(200 / 255.0f, 0, 0, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);

    std::string path = dir.at("shot.tga");
    ASSERT_EQ(render_save_screenshot(path.c_str(), 7, 5), 0);
    GLint alignment = 0;
    glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
    EXPECT_EQ(alignment, 4); // restored
    EXPECT_EQ(read_file_bytes(path).size(), 7u * 5u * 3u + 18u);

    TextureRecord shot = {};
    strcpy(shot.path, path.c_str());
    ASSERT_EQ(tga_read(&shot), 0);
    ASSERT_EQ(shot.width, 7);
    ASSERT_EQ(shot.height, 5);
    for (int i = 0; i < 35; i++) {
        Bytes want = i < 7 ? Bytes{200, 0, 0, 255} : Bytes{10, 120, 250, 255};
        EXPECT_EQ(Bytes(shot.pixels + i * 4, shot.pixels + i * 4 + 4), want) << "pixel " << i;
    }
    EXPECT_EQ(render_save_screenshot(nullptr, 7, 5), STATUS_MISSING_ARGUMENT);
    EXPECT_EQ(render_save_screenshot(path.c_str(), 0, 5), STATUS_MISSING_ARGUMENT);
}

TEST_F(TextureGlTest, OneOffscreenWindowAtATime) {
    EXPECT_EQ(gl_offscreen_open(8, 8), -1);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0], "gl_offscreen: a window is open already");
    gl_offscreen_close();
    gl_offscreen_close(); // nothing open: nothing happens
    EXPECT_EQ(gl_offscreen_open(0, 8), -2);
    EXPECT_EQ(gl_offscreen_open(8, 0), -2);
    ASSERT_EQ(gl_offscreen_open(8, 8), 0);
}
