// Content paths as text: LightWave's names turned into the player's, and the folder arithmetic
// of the search for a picture named by another machine's path.
#include "core/text.h"
#include "storage/path.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

TEST(PathTest, LightWaveNamesGetTheLayoutTheStoredContentWasMadeWith) {
    const std::string long_name = "Q/" + std::string(TEXT_MAX - 2, 'a'); // 191 characters
    struct Case {
        std::string given;
        std::string wanted;
    } cases[] = {
        {"Objects/Ship.lwo", "Objects\\Ship.lwo"},
        {"Objects/v1.2/Ship.lwo", "Objects\\v1.2/Ship.lwo"}, // only up to the first dot
        {"./Objects/Ship.lwo", "./Objects/Ship.lwo"},        // a name starting with "." stays
        {"Q/a.tga", "Q\\\\a.tga"},                           // a backslash in second place gains a second
        {"C:/Demo/a.lwo", "C:\\Demo\\a.lwo"},
        {"", ""},
        {long_name, "Q\\\\" + std::string(TEXT_MAX - 3, 'a')}, // the last character goes
    };
    for (const Case& c : cases) {
        char path[TEXT_SIZE];
        ASSERT_TRUE(text_copy(path, sizeof path, c.given.c_str()));
        path_from_lightwave(path);
        EXPECT_EQ(std::string(path), c.wanted) << c.given;
    }
}

TEST(PathTest, FoldersAndTheirParentsEndAtARoot) {
    struct Folder {
        const char* path;
        const char* folder;
        char separator;
    } folders[] = {
        {"C:\\Demo\\objs\\a.lwo", "C:\\Demo\\objs\\", '\\'},
        {"objs/a.lwo", "objs/", '/'},
        {"a/b\\c.lwo", "a/b\\", '\\'}, // the last separator of either kind
        {"a.lwo", "", '/'},
    };
    for (const Folder& c : folders) {
        char folder[TEXT_SIZE];
        EXPECT_EQ(path_folder(c.path, folder), c.separator) << c.path;
        EXPECT_STREQ(folder, c.folder) << c.path;
    }
    struct Parent {
        const char* folder;
        char separator;
        const char* parent;
    } parents[] = {
        {"C:\\Demo\\objs\\", '\\', "C:\\Demo\\"},
        {"objs/", '/', ""}, // the current folder
        {"", '\\', "..\\"},
        {"C:\\", '\\', "C:\\"}, // a root is its own parent
        {"/", '/', "/"},
    };
    for (const Parent& c : parents) {
        char parent[TEXT_SIZE];
        path_parent(c.folder, c.separator, parent);
        EXPECT_STREQ(parent, c.parent) << c.folder;
    }
}

TEST(PathTest, BaseNamesAndJoins) {
    EXPECT_STREQ(path_base("C:\\Demo\\images\\sky.tga"), "sky.tga");
    EXPECT_STREQ(path_base("d:sky.tga"), "sky.tga");
    EXPECT_STREQ(path_base("images/sky.tga"), "sky.tga");
    EXPECT_STREQ(path_base("sky.tga"), "sky.tga");
    EXPECT_STREQ(path_base("images\\"), "");

    char out[TEXT_SIZE];
    EXPECT_EQ(path_join(out, "C:\\Demo\\", "images\\", "sky.tga"), 1);
    EXPECT_STREQ(out, "C:\\Demo\\images\\sky.tga");
    const std::string half(TEXT_MAX / 2 + 1, 'a');
    EXPECT_EQ(path_join(out, half.c_str(), half.c_str(), "x"), 0); // does not fit: refused, not cut silently
    EXPECT_LT(strlen(out), static_cast<size_t>(TEXT_SIZE));
}

// Messages show a host path as the user wrote it; content paths of other machines stay as named.
TEST(PathTest, PathsAsMessagesShowThem) {
    const struct {
        const char* path;
        const char* shown;
    } cases[] = {
        {"/work\\shared\\corpus\\box.lwo", "/work/shared/corpus/box.lwo"},
        {"/home/me/scene.lws", "/home/me/scene.lws"},
        {"C:\\Users\\bob\\wood.tga", "C:\\Users\\bob\\wood.tga"},
        {"Objects\\ship.lwo", "Objects\\ship.lwo"},
        {"", ""},
    };
    for (const auto& c : cases) {
        char shown[TEXT_SIZE];
        path_shown(c.path, shown);
        EXPECT_STREQ(shown, c.shown) << c.path;
    }
}
