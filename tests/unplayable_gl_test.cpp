// A PATH that names nothing the player plays, as a user gives it: the tavrix program of this
// build run as a child process. A picture says its kind and size and points to tavrix-info, a
// Modo object says it is one, an empty file says it is empty, anything else says what a PATH may
// be; all of them exit 2 before any window opens.
#include "content/writer/ilbm_writer.h"
#include "content/writer/jpeg_writer.h"
#include "content/writer/png_writer.h"
#include "content/writer/render_content.h"
#include "content/writer/tga_writer.h"
#include "tests/support/picture_fixture.h"
#include "tests/support/player_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<uint8_t> png_of(int width, int height) {
    PngImage image;
    image.width = width;
    image.height = height;
    image.samples.assign(static_cast<size_t>(width * height * 3), 200);
    return png_writer_encode(image);
}

std::vector<uint8_t> ilbm_of(int width, int height) {
    IlbmPicture picture;
    picture.width = width;
    picture.height = height;
    picture.planes = 1;
    picture.values.assign(static_cast<size_t>(width * height), 1);
    picture.cmap = {0, 0, 0, 255, 255, 255};
    return ilbm_writer_encode(picture);
}

} // namespace

class UnplayableTest : public PlayerTest {};

TEST_F(UnplayableTest, APathThatPlaysNothingSaysWhatItIs) {
    const std::string not_playable =
        "is not a scene, an object, a show file, a folder or an archive the player reads";
    std::vector<uint8_t> cut = png_of(64, 32);
    cut.resize(40);
    // Modo's objects are IFF forms of type LXOB; some exports name them .lwo.
    const std::vector<uint8_t> modo = {'F', 'O', 'R', 'M', 0,   0,   0, 12, 'L', 'X',
                                       'O', 'B', 'V', 'R', 'S', 'N', 0, 0,  0,   0};
    const std::string modo_said = "is a Modo object (LXOB), which the player does not read: it plays "
                                  "LightWave objects (LWO2, LWO3, LWOB)";
    struct Case {
        std::string name;
        std::vector<uint8_t> bytes;
        std::string said;
    } cases[] = {
        {"ship.lxo", modo, modo_said},
        {"ship.lwo", modo, modo_said},
        {"photo.png", png_of(64, 32), "is a picture (PNG, 64 x 32 pixels), not a scene"},
        {"wood.tga", tga_writer_encode(tga_picture_filled(12, 10, 200, 100, 50, 255), {}),
         "is a picture (TGA, 12 x 10 pixels), not a scene"},
        {"sky.jpg", jpeg_writer_encode(16, 8, 3, std::vector<uint8_t>(16 * 8 * 3, 90)),
         "is a picture (JPEG, 16 x 8 pixels), not a scene"},
        {"Sky", ilbm_of(20, 6), "is a picture (IFF ILBM, 20 x 6 pixels), not a scene"},
        {"paint.bmp", picture_fixture_bmp(5, 3), "is a picture (BMP, 5 x 3 pixels), not a scene"},
        {"empty.lws", {}, "is empty: there is nothing in it to play"},
        {"notes.txt", {'n', 'o', 't', 'e', 's', '\n'}, not_playable},
        // Picture bytes cut short decode to no picture: nothing to say of their size.
        {"cut.png", cut, not_playable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = dir.write(c.name, c.bytes);
        ChildRun run = play({path});
        EXPECT_EQ(run.exit_code, 2) << run.err;
        EXPECT_NE(run.err.find("Error : " + path + " " + c.said), std::string::npos) << run.err;
        bool picture = c.said.find("is a picture") != std::string::npos;
        EXPECT_EQ(run.err.find("'tavrix-info " + path + "' says what it holds") != std::string::npos, picture)
            << run.err;
        EXPECT_EQ(run.err.find("Loading scene"), std::string::npos) << run.err;
    }
}
