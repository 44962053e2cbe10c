// The content search: where a file named by another machine's path is looked for, in which order,
// the index of names under the content root with its bounds, what a load keeps, the archive, and
// a scene of objects and pictures named by their author's paths loading from content laid out as
// LightWave keeps it.
#include "storage/search.h"

#include "content/writer/lwo2_layers.h"
#include "content/writer/lws_writer.h"
#include "content/writer/png_writer.h"
#include "content/writer/tga_writer.h"
#include "core/block.h"
#include "core/text.h"
#include "image/texture.h"
#include "scene/scene_load.h"
#include "storage/archive.h"
#include "storage/archive_write.h"
#include "storage/file.h"
#include "tests/support/object_fixture.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

const char* const OTHER_MACHINE = "Z:\\Dev\\cubicvr\\samples\\metacube.lwo";

class SearchTest : public ::testing::Test {
  protected:
    TempDir dir;
    LogCapture log;
    std::string scene; // where the scene that names the object stands

    void SetUp() override {
        block_free_all();
        file_set_root(dir.at("root").c_str());
        scene = dir.write("Content/Scenes/s.lws", "LWSC");
    }
    void TearDown() override {
        file_set_root("");
        archive_close();
        block_free_all();
    }

    // The status, with name set to what the search made of it.
    int locate(std::string* name, const std::string& near, const SearchKind& kind = SEARCH_OBJECTS) {
        char buffer[TEXT_SIZE];
        text_copy(buffer, sizeof buffer, name->c_str());
        int status = search_locate(buffer, near.c_str(), &kind);
        *name = buffer;
        return status;
    }

    // What the search finds for the other machine's name, or "" when it finds nothing.
    std::string found(const std::string& near) {
        std::string name = OTHER_MACHINE;
        return locate(&name, near) == 1 ? name : "";
    }
};

std::vector<std::string> used(const std::string& near, const std::string& found) {
    return {"Warning : " + near + " names the object " + OTHER_MACHINE + ", which is not there",
            "Warning : " + found + " is used in its place"};
}

} // namespace

TEST_F(SearchTest, ObjectsAreLookedForWhereLightWaveContentKeepsThem) {
    struct Case {
        const char* what;
        std::vector<const char*> present;
        const char* found;    // relative to the layout's folder, or else
        const char* found_as; // the name as found, after the root when it starts with a slash
    } cases[] = {
        {"beside the scene, before every other place",
         {"Content/Scenes/metacube.lwo", "Content/Objects/metacube.lwo", "root/metacube.lwo"},
         "Content/Scenes/metacube.lwo",
         ""},
        {"in the scene folder's Objects folder, whatever the case",
         {"Content/Scenes/OBJECTS/MetaCube.LWO", "Content/Objects/metacube.lwo"},
         "Content/Scenes/Objects/metacube.lwo",
         ""},
        {"in the Objects folder beside the scene's folder",
         {"Content/Objects/metacube.lwo", "root/metacube.lwo"},
         "Content/Objects/metacube.lwo",
         ""},
        {"in the content root", {"root/metacube.lwo", "root/Objects/metacube.lwo"}, "", "metacube.lwo"},
        {"in the content root's Objects folder", {"root/Objects/metacube.lwo"}, "", "Objects/metacube.lwo"},
        {"anywhere under the content root",
         {"root/models/cars/metacube.lwo"},
         "",
         "/models/cars/metacube.lwo"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir layout;
        scene = layout.write("Content/Scenes/s.lws", "LWSC");
        for (const char* present : c.present) layout.write(present, "FORM");
        file_set_root(layout.at("root").c_str());
        log.clear();
        std::string expected = c.found[0] != '\0'     ? layout.at(c.found)
                               : c.found_as[0] == '/' ? layout.at("root") + c.found_as
                                                      : c.found_as;
        EXPECT_EQ(found(scene), expected);
        EXPECT_EQ(log.lines, used(scene, expected));
    }
}

TEST_F(SearchTest, ANameFoundAsItStandsOrNowhereIsLeftAsItIs) {
    std::string there = dir.write("Content/Objects/box.lwo", "FORM");
    std::string name = there;
    EXPECT_EQ(locate(&name, scene), 0);
    EXPECT_EQ(name, there);
    name = OTHER_MACHINE;
    EXPECT_EQ(locate(&name, scene), -3);
    EXPECT_EQ(name, OTHER_MACHINE);
    name = "Z:\\Dev\\"; // no file name to look for
    EXPECT_EQ(locate(&name, scene), -3);
    EXPECT_TRUE(log.lines.empty());
    char buffer[TEXT_SIZE] = "x";
    EXPECT_EQ(search_locate(nullptr, "s.lws", &SEARCH_OBJECTS), -2);
    EXPECT_EQ(search_locate(buffer, nullptr, &SEARCH_OBJECTS), -2);
    EXPECT_EQ(search_locate(buffer, "s.lws", nullptr), -2);
}

// A relative name with a folder is tried under the naming file's folder and the folders above
// it, the nearest first, before any other place, silently: it names a file of the content tree
// that was copied, not another machine's. The path found is a host path throughout, slashes
// only, whatever separators the name and the naming file's path were written with.
TEST_F(SearchTest, ARelativeNameIsTriedUnderTheFoldersAboveTheFileThatNamesIt) {
    const std::string eight = "a/b/c/d/e/f/g/h/"; // the naming file's folder and seven above it
    struct Case {
        const char* what;
        std::vector<std::string> present;
        std::string near; // the naming file, relative to the layout
        const char* name; // as the object or scene line gives it, converted
        const SearchKind* kind;
        int status;
        std::string found; // relative to the layout; "" leaves the name as it was
        const char* cwd;   // the current folder, relative to the layout; null: the test's
    } cases[] = {
        {"an object's image under the folder above its Objects folder",
         {"models/Images/y.png"},
         "models/Objects/LWO3/x.lwo",
         "Images\\y.png",
         &SEARCH_IMAGES,
         0,
         "models/Images/y.png",
         nullptr},
        {"the nearest folder that holds it",
         {"models/Images/y.png", "Images/y.png"},
         "models/Objects/LWO3/x.lwo",
         "Images\\y.png",
         &SEARCH_IMAGES,
         0,
         "models/Images/y.png",
         nullptr},
        {"a scene's object above two folders of scenes",
         {"proj/Objects/Cars/car.lwo"},
         "proj/Scenes/Race/s.lws",
         "Objects\\Cars\\car.lwo",
         &SEARCH_OBJECTS,
         0,
         "proj/Objects/Cars/car.lwo",
         nullptr},
        {"a naming file's path written with backslashes",
         {"models/Images/y.png"},
         "models\\Objects\\LWO3\\x.lwo",
         "Images\\y.png",
         &SEARCH_IMAGES,
         0,
         "models/Images/y.png",
         nullptr},
        {"a name written with slashes and backslashes",
         {"proj/Objects/Cars/Fast/car.lwo"},
         "proj/Scenes/s.lws",
         "Objects/Cars\\Fast\\car.lwo",
         &SEARCH_OBJECTS,
         0,
         "proj/Objects/Cars/Fast/car.lwo",
         nullptr},
        {"a name without extension, as LightWave 5 writes it",
         {"proj/Objects/Ship.lwo"},
         "proj/Scenes/s.lws",
         "Objects\\Ship",
         &SEARCH_OBJECTS,
         0,
         "proj/Objects/Ship.lwo",
         nullptr},
        {"the eighth folder is the last",
         {"a/Images/y.png"},
         eight + "x.lwo",
         "Images\\y.png",
         &SEARCH_IMAGES,
         0,
         "a/Images/y.png",
         nullptr},
        {"the ninth is not looked into",
         {"Images/y.png"},
         eight + "x.lwo",
         "Images\\y.png",
         &SEARCH_IMAGES,
         -3,
         "",
         nullptr},
        {"from a relative path, above the current folder too",
         {"Images/y.png"},
         "x.lwo",
         "Images\\y.png",
         &SEARCH_IMAGES,
         0,
         "../../Images/y.png",
         "deep/er"},
        {"a bare name is not looked for above",
         {"models/y.png"},
         "models/Objects/x.lwo",
         "y.png",
         &SEARCH_IMAGES,
         -3,
         "",
         nullptr},
        {"the content root comes first",
         {"root/Images/y.png", "models/Images/y.png"},
         "models/Objects/x.lwo",
         "Images\\y.png",
         &SEARCH_IMAGES,
         0,
         "",
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir layout;
        for (const std::string& present : c.present) layout.write(present, "FORM");
        file_set_root(layout.at("root").c_str());
        std::string near = c.cwd != nullptr ? c.near : layout.at(c.near);
        std::string expected = c.found.empty()    ? c.name
                               : c.cwd != nullptr ? c.found
                                                  : layout.at("") + c.found;
        std::unique_ptr<ScopedCwd> cwd;
        if (c.cwd != nullptr) {
            layout.write(std::string(c.cwd) + "/" + c.near, "FORM");
            cwd = std::make_unique<ScopedCwd>(layout.at(c.cwd));
        }
        log.clear();
        std::string name = c.name;
        EXPECT_EQ(locate(&name, near, *c.kind), c.status);
        EXPECT_EQ(name, expected);
        EXPECT_TRUE(log.lines.empty());
    }
}

// Images share the search: their folder is Images.
TEST_F(SearchTest, ImagesAreLookedForInImagesFolders) {
    std::string object = dir.write("Content/Objects/metacube.lwo", "FORM");
    dir.write("Content/Images/DiffMap.tga", "TGA");
    std::string name = "C:\\Users\\bob\\Images\\DiffMap.tga";
    ASSERT_EQ(locate(&name, object, SEARCH_IMAGES), 1);
    EXPECT_EQ(name, dir.at("Content/Images/DiffMap.tga"));
    ASSERT_EQ(log.lines.size(), 2u);
    EXPECT_EQ(log.lines[0], "Warning : " + object +
                                " names the image C:\\Users\\bob\\Images\\DiffMap.tga, which is not there");
}

TEST_F(SearchTest, TheIndexGoesSixFoldersDeepAndPrefersTheLeastDeepThenByteOrder) {
    std::string six = "root/a1/a2/a3/a4/a5/a6/";
    dir.write(six + "deep.tga", "x");
    dir.write("root/b1/b2/b3/b4/b5/b6/b7/deeper.tga", "x");
    dir.write("root/z/Wood.tga", "x");
    dir.write("root/a/b/Wood.tga", "x");
    dir.write("root/b/Stone.tga", "x");
    dir.write("root/a/STONE.tga", "x");
    dir.write("root/.git/objects/Grass.tga", "x");
    struct Case {
        const char* name;
        const char* found; // under the root, "" for nowhere
    } cases[] = {
        {"Q:\\x\\deep.tga", "a1/a2/a3/a4/a5/a6/deep.tga"},
        {"Q:\\x\\deeper.tga", ""},
        {"Q:\\x\\wood.tga", "z/Wood.tga"},
        {"Q:\\x\\stone.tga", "a/STONE.tga"},
        {"Q:\\x\\Grass.tga", ""}, // folders starting with '.' hold no content
    };
    static_assert(SEARCH_INDEX_DEPTH == 6, "the six folders above");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string name = c.name;
        int status = locate(&name, scene, SEARCH_IMAGES);
        EXPECT_EQ(status, c.found[0] != '\0' ? 1 : -3);
        if (c.found[0] != '\0') {
            EXPECT_EQ(name, dir.at("root/") + c.found);
        }
    }
}

// A folder of more entries than the index reads of one folder gives only its share, and its
// neighbours are still indexed.
TEST_F(SearchTest, AHugeFolderGivesTheIndexOnlyItsShare) {
    const int files = SEARCH_FOLDER_ENTRIES + 200;
    std::string huge = dir.at("root/huge");
    dir.write("root/huge/f00000.tga", "x");
    for (int i = 1; i < files; i++) {
        char name[32];
        snprintf(name, sizeof name, "/f%05d.tga", i);
        FILE* file = fopen((huge + name).c_str(), "wb");
        ASSERT_NE(file, nullptr);
        fclose(file);
    }
    dir.write("root/textures/Wood.tga", "x");
    search_begin();
    std::string name = "Q:\\x\\Wood.tga";
    EXPECT_EQ(locate(&name, scene, SEARCH_IMAGES), 1);
    EXPECT_EQ(name, dir.at("root/textures/Wood.tga"));
    int indexed = 0;
    for (int i = 0; i < files; i++) {
        char wanted[32];
        snprintf(wanted, sizeof wanted, "Q:\\x\\f%05d.tga", i);
        std::string probe = wanted;
        indexed += locate(&probe, scene, SEARCH_IMAGES) == 1;
    }
    search_end();
    EXPECT_GT(indexed, 0);
    EXPECT_LE(indexed, SEARCH_FOLDER_ENTRIES);
}

TEST_F(SearchTest, ALoadKeepsEachResultAndSaysOnceWhichFileItUsed) {
    dir.write("Content/Objects/metacube.lwo", "FORM");
    search_begin();
    search_begin(); // loads nest: an object's inside its scene's
    EXPECT_EQ(found(scene), dir.at("Content/Objects/metacube.lwo"));
    search_end();
    EXPECT_EQ(found(scene), dir.at("Content/Objects/metacube.lwo"));
    EXPECT_EQ(log.lines.size(), 2u);
    // Named from another folder, the same name is looked for again.
    std::string other = dir.write("Content/Other/s.lws", "LWSC");
    EXPECT_EQ(found(other), dir.at("Content/Objects/metacube.lwo"));
    EXPECT_EQ(log.lines.size(), 4u);
    // Found nowhere, and still nowhere for this load after the file appears; the next load finds it.
    std::string name = "Z:\\Dev\\late.lwo";
    EXPECT_EQ(locate(&name, scene), -3);
    dir.write("Content/Objects/late.lwo", "FORM");
    EXPECT_EQ(locate(&name, scene), -3);
    search_end();
    EXPECT_EQ(locate(&name, scene), 1);
    EXPECT_EQ(name, dir.at("Content/Objects/late.lwo"));
}

TEST_F(SearchTest, TheArchiveIsLookedIntoByTheSameNamesAndItsMembersAreTheIndex) {
    ScopedEnv drive("TAVRIX_DRIVE_C", dir.at("empty").c_str()); // nothing of the show is on disk
    file_set_root("");
    const char* members[] = {"\\DEMO\\OBJECTS\\MetaCube.lwo", "\\Demo\\maps\\wood\\Wood.tga",
                             "\\Demo\\Wood.tga"};
    std::vector<ArchiveSource> sources(3);
    std::string bytes = "FORM";
    for (int i = 0; i < 3; i++) {
        text_copy(sources[i].name, TEXT_SIZE, members[i]);
        sources[i].data = reinterpret_cast<const uint8_t*>(bytes.data());
        sources[i].size = static_cast<uint32_t>(bytes.size());
    }
    uint8_t* image = nullptr;
    uint32_t size = 0;
    ASSERT_EQ(archive_write_image(sources.data(), 3, &image, &size), 0);
    ASSERT_EQ(archive_open_memory(image, size), 0);
    EXPECT_EQ(found("\\Demo\\scns\\0.lws"), "C:\\Demo\\Objects\\metacube.lwo");
    std::string name = "Q:\\x\\WOOD.tga";
    EXPECT_EQ(locate(&name, "\\Demo\\objs\\ship.lwo", SEARCH_IMAGES), 1);
    EXPECT_EQ(name, "C:\\Demo\\Wood.tga"); // the least deep of the two
    name = "Q:\\x\\stone.tga";
    EXPECT_EQ(locate(&name, "\\Demo\\objs\\ship.lwo", SEARCH_IMAGES), -6);
}

// Scenes as real projects are: the scene names its objects, and the objects their pictures, by the
// author's drive and folders, while the files sit in a folder laid out as LightWave content
// (Scenes, Objects, Images, and a textures folder of the project's own) or in an archive of it.
namespace {

// A square of one surface whose image is clip 1, named image.
std::vector<uint8_t> textured_square(Lwo2Writer& w, const std::string& image) {
    w.still_clip(1, image);
    Lwo2Surface surface;
    surface.name = "Skin";
    Lwo2ImageBlock block;
    block.projection = 0;
    surface.blocks.push_back(block);
    w.surface(surface);
    return w.finish();
}

std::vector<uint8_t> metacube_file() {
    Lwo2Writer w;
    w.tags({"Skin"}).layer().points(lwo2_square_points()).polygons({{0, 1, 2, 3}});
    return textured_square(w, "C:/Users/bob/Dev/cubicvr/textures/DiffMap.png");
}

// Two layers; the scene loads the second.
std::vector<uint8_t> track_file() {
    Lwo2Writer w;
    w.tags({"Skin"});
    for (uint16_t n = 0; n < 2; n++) {
        Lwo2Layer layer;
        layer.number = n;
        lwo2_layer_geometry(w, layer, lwo2_square_points(), {{0, 1, 2, 3}});
    }
    return textured_square(w, "Z:/Dev/track/Images/Road.tga");
}

std::vector<uint8_t> diffmap_png() {
    PngImage png;
    png.width = 3;
    png.height = 2;
    png.samples = std::vector<uint16_t>(3 * 2 * 3, 200);
    return png_writer_encode(png);
}

std::string authors_scene() {
    LwsWriter w;
    lws_begin(&w);
    lws_line(&w, "LoadObjectLayer 1 Z:\\Dev\\cubicvr\\samples\\metacube.lwo");
    lws_line(&w, "LoadObjectLayer 2 Users/bob/Dev/tracks/track-road1.lwo");
    return lws_finish(&w);
}

// Relative to the content folder, beside Scenes/race.lws.
const std::pair<const char*, std::vector<uint8_t>> CONTENT[] = {
    {"Objects/metacube.lwo", metacube_file()},
    {"Objects/Tracks/track-road1.lwo", track_file()},
    {"textures/DiffMap.png", diffmap_png()},
    {"Images/road.TGA", tga_writer_encode(tga_picture_filled(5, 1, 10, 20, 30, 255), {})},
};

class AuthorsSceneTest : public ::testing::Test {
  protected:
    TempDir dir;
    LogCapture log;
    Scene* scene = nullptr;

    void SetUp() override { block_free_all(); }
    void TearDown() override {
        if (scene != nullptr) scene_release(scene);
        texture_delete_all();
        archive_close();
        file_set_root("");
        block_free_all();
    }

    void expect_loaded(const char* path) {
        scene = static_cast<Scene*>(block_alloc(sizeof(Scene)));
        ASSERT_EQ(scene_load(scene, path, nullptr), 0) << (log.lines.empty() ? "" : log.lines.back());
        ASSERT_EQ(scene->object_count, 2);
        const ObjectRecord* metacube = scene->object_table[0];
        const ObjectRecord* track = scene->object_table[1];
        EXPECT_EQ(track->layer_number, 1);
        ASSERT_EQ(metacube->surfaces[0].texture, &metacube->textures[0]);
        EXPECT_EQ(metacube->textures[0].image_kind, IMAGE_PNG);
        EXPECT_EQ(metacube->textures[0].width, 3);
        ASSERT_EQ(track->surfaces[0].texture, &track->textures[0]);
        EXPECT_EQ(track->textures[0].width, 5);
        // Each file used in place of what was named is said once: two lines for each.
        EXPECT_EQ(std::count_if(log.lines.begin(), log.lines.end(),
                                [](const std::string& line) {
                                    return line.find("is used in its place") != std::string::npos;
                                }),
                  4);
    }
};

} // namespace

TEST_F(AuthorsSceneTest, LoadsFromAFolderLaidOutAsLightWaveContent) {
    dir.write("Content/Scenes/race.lws", authors_scene());
    for (const auto& [relative, bytes] : CONTENT) dir.write(std::string("Content/") + relative, bytes);
    file_set_root(dir.at("Content").c_str()); // as the player takes it: the scene folder's parent
    expect_loaded(dir.at("Content/Scenes/race.lws").c_str());
}

// Content copied anywhere, with no content root given: the scene names its object, and the
// object its picture, against the folder above them that holds both.
TEST_F(AuthorsSceneTest, LoadsWithoutARootFromTheFolderAboveThatHoldsWhatItNames) {
    LwsWriter w;
    lws_begin(&w);
    lws_line(&w, "LoadObjectLayer 1 Objects/LWO3/x.lwo");
    dir.write("models/Scenes/Deep/s.lws", lws_finish(&w));
    Lwo2Writer object;
    object.tags({"Skin"}).layer().points(lwo2_square_points()).polygons({{0, 1, 2, 3}});
    dir.write("models/Objects/LWO3/x.lwo", textured_square(object, "Images/y.png"));
    dir.write("models/Images/y.png", diffmap_png());
    file_set_root("");
    scene = static_cast<Scene*>(block_alloc(sizeof(Scene)));
    ASSERT_EQ(scene_load(scene, dir.at("models/Scenes/Deep/s.lws").c_str(), nullptr), 0)
        << (log.lines.empty() ? "" : log.lines.back());
    ASSERT_EQ(scene->object_count, 1);
    const ObjectRecord* x = scene->object_table[0];
    ASSERT_EQ(x->surfaces[0].texture, &x->textures[0]);
    EXPECT_EQ(x->textures[0].width, 3);
    EXPECT_FALSE(log.contains("is used in its place"));
    // The picture's path handed on, which later messages name, is the host's: slashes only (the
    // registry keeps its paths in lower case).
    std::string picture = dir.at("models/Images/y.png");
    std::transform(picture.begin(), picture.end(), picture.begin(), [](unsigned char c) { return std::tolower(c); });
    EXPECT_EQ(std::string(x->textures[0].path), picture);
}

TEST_F(AuthorsSceneTest, LoadsFromAnArchiveOfThatFolder) {
    ScopedEnv drive("TAVRIX_DRIVE_C", dir.at("empty").c_str()); // nothing of it is on disk
    std::string text = authors_scene();
    std::vector<std::pair<std::string, std::vector<uint8_t>>> members = {
        {"Scenes/race.lws", std::vector<uint8_t>(text.begin(), text.end())}};
    for (const auto& [relative, bytes] : CONTENT) members.push_back({relative, bytes});
    std::vector<ArchiveSource> sources;
    for (const auto& [relative, bytes] : members) {
        ArchiveSource source = {};
        std::string name = "\\Content\\" + relative;
        for (char& c : name) c = c == '/' ? '\\' : c;
        text_copy(source.name, TEXT_SIZE, name.c_str());
        source.data = bytes.data();
        source.size = static_cast<uint32_t>(bytes.size());
        sources.push_back(source);
    }
    uint8_t* image = nullptr;
    uint32_t size = 0;
    ASSERT_EQ(archive_write_image(sources.data(), static_cast<int32_t>(sources.size()), &image, &size), 0);
    ASSERT_EQ(archive_open_memory(image, size), 0);
    expect_loaded("\\Content\\Scenes\\race.lws");
}
