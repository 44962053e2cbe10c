#include "storage/host_path.h"

#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <ctime>
#include <string>

class HostPathTest : public ::testing::Test {
  protected:
    TempDir dir;
    void SetUp() override {
        dir.write("Demo/scns/0.lws", "scene");
        dir.write("Demo/Objects/Ship.LWO", "ship");
        dir.write("Demo/Objects/ship.lwo", "lower");
        dir.write("Demo/music/Night-Cruise.MP3", "music");
    }
    std::string map(const std::string& dos, int* found = nullptr) {
        char out[4096];
        int status = host_path_map(dos.c_str(), out, sizeof out);
        if (found) *found = status;
        return status < 0 ? "" : out;
    }
};

TEST_F(HostPathTest, DriveLettersMapToTheirFolderOrTheRoot) {
    ScopedEnv drive("TAVRIX_DRIVE_C", dir.path().c_str());
    int found = 0;
    EXPECT_EQ(map("C:\\Demo\\scns\\0.lws", &found), dir.at("Demo/scns/0.lws"));
    EXPECT_EQ(found, 1);
    EXPECT_EQ(map("c:\\Demo\\scns\\0.lws"), dir.at("Demo/scns/0.lws"));
    // D is not mapped: it stands for the file-system root.
    ScopedEnv none("TAVRIX_DRIVE_D", nullptr);
    EXPECT_EQ(map("D:\\tmp"), "/tmp");
}

// LightWave 5 content names Amiga volumes where DOS content names drive letters.
TEST_F(HostPathTest, AmigaVolumesMapLikeDriveLetters) {
    ScopedEnv work("TAVRIX_DRIVE_WORK", dir.at("Demo").c_str());
    ScopedEnv dh0("TAVRIX_DRIVE_DH0", nullptr);
    struct Case {
        const char* dos;
        std::string host;
        int found;
    } cases[] = {
        {"Work:Objects/Ship.LWO", dir.at("Demo/Objects/Ship.LWO"), 1},
        {"work:\\scns\\0.lws", dir.at("Demo/scns/0.lws"), 1},
        // A volume without its variable stands for the file-system root, as a drive letter does.
        {"DH0:tmp", "/tmp", 1},
        // Not volumes: a separator before the colon, or no name before it.
        {"Demo/scns:0.lws", "Demo/scns:0.lws", 0},
        {":Demo", ":Demo", 0},
    };
    ScopedCwd cwd(dir.path());
    for (const Case& c : cases) {
        int found = -9;
        EXPECT_EQ(map(c.dos, &found), c.host) << c.dos;
        EXPECT_EQ(found, c.found) << c.dos;
    }
}

TEST_F(HostPathTest, ComponentsAreMatchedWithoutCaseWhenNoExactMatchExists) {
    ScopedEnv drive("TAVRIX_DRIVE_C", dir.path().c_str());
    struct Case {
        const char* dos;
        const char* host;
        int found;
    } cases[] = {
        {"C:\\DEMO\\SCNS\\0.LWS", "Demo/scns/0.lws", 1},
        {"C:\\demo\\music\\night-cruise.mp3", "Demo/music/Night-Cruise.MP3", 1},
        // An exact match wins over a case-insensitive one.
        {"C:\\Demo\\Objects\\ship.lwo", "Demo/Objects/ship.lwo", 1},
        {"C:\\Demo\\Objects\\Ship.LWO", "Demo/Objects/Ship.LWO", 1},
        // Of several matches the first in byte order is taken ("Ship.LWO" < "ship.lwo").
        {"C:\\Demo\\Objects\\SHIP.lwo", "Demo/Objects/Ship.LWO", 1},
        // Slashes are separators too.
        {"C:/Demo/scns/0.lws", "Demo/scns/0.lws", 1},
        // Unmatched components are kept as given.
        {"C:\\DEMO\\New\\file.tga", "Demo/New/file.tga", 0},
    };
    for (const Case& c : cases) {
        int found = -9;
        EXPECT_EQ(map(c.dos, &found), dir.at(c.host)) << c.dos;
        EXPECT_EQ(found, c.found) << c.dos;
    }
}

// A load lists a folder once for its case-blind matches; the next load lists it again.
TEST_F(HostPathTest, FolderListingsAreKeptForOneLoad) {
    ScopedEnv drive("TAVRIX_DRIVE_C", dir.path().c_str());
    int found = 0;
    host_cache_begin();
    host_cache_begin(); // nested: an object's load inside its scene's
    EXPECT_EQ(map("C:\\DEMO\\MUSIC\\night-cruise.mp3", &found), dir.at("Demo/music/Night-Cruise.MP3"));
    dir.write("Demo/music/Theme.XM", "module");
    host_cache_end();
    map("C:\\Demo\\music\\theme.xm", &found);
    EXPECT_EQ(found, 0); // listed before the file came
    EXPECT_EQ(map("C:\\Demo\\music\\Theme.XM", &found), dir.at("Demo/music/Theme.XM"));
    EXPECT_EQ(found, 1); // an exact name needs no listing
    host_cache_end();
    EXPECT_EQ(map("C:\\Demo\\music\\theme.xm", &found), dir.at("Demo/music/Theme.XM"));
    EXPECT_EQ(found, 1);
    host_cache_end(); // one end too many changes nothing
}

// A later load lists a folder again unless it is unchanged since a listing made well after its
// last change. Seen from a clock a minute ahead, the folder changed long before each listing: the
// listing serves the next load until a file is added; on the real clock the folder has just
// changed, so each load lists it.
static int64_t host_test_minute_ahead(void) {
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    return (static_cast<int64_t>(now.tv_sec) + 60) * 1000000000 + now.tv_nsec;
}

TEST_F(HostPathTest, ListingsOfSettledFoldersServeLaterLoadsUntilTheFolderChanges) {
    ScopedEnv drive("TAVRIX_DRIVE_C", dir.path().c_str());
    dir.write("Old/Sky.TGA", "sky");
    auto load = [&](const char* dos) {
        int found = 0;
        host_cache_begin();
        std::string host = map(dos, &found);
        host_cache_end();
        return found == 1 ? host : std::string();
    };
    host_cache_set_clock(host_test_minute_ahead);
    int32_t reads = host_cache_reads();
    EXPECT_EQ(load("C:\\Old\\sky.tga"), dir.at("Old/Sky.TGA"));
    EXPECT_EQ(load("C:\\Old\\SKY.tga"), dir.at("Old/Sky.TGA"));
    EXPECT_EQ(host_cache_reads(), reads + 1); // unchanged: not listed again
    dir.write("Old/Sea.TGA", "sea");
    EXPECT_EQ(load("C:\\Old\\sea.tga"), dir.at("Old/Sea.TGA"));
    EXPECT_EQ(host_cache_reads(), reads + 2); // changed: listed again, the new file seen
    host_cache_set_clock(nullptr);
    dir.write("Old/Moon.TGA", "moon");
    EXPECT_EQ(load("C:\\Old\\moon.tga"), dir.at("Old/Moon.TGA"));
    EXPECT_EQ(load("C:\\Old\\sky.tga"), dir.at("Old/Sky.TGA"));
    EXPECT_EQ(host_cache_reads(), reads + 4); // changed just before its listing: listed each load
}

TEST_F(HostPathTest, RelativePathsResolveAgainstTheCurrentFolder) {
    ScopedCwd cwd(dir.path());
    EXPECT_EQ(map("demo\\SCNS\\0.lws"), "Demo/scns/0.lws");
    FILE* file = host_open("DEMO\\Objects\\ship.lwo", "rb");
    ASSERT_NE(file, nullptr);
    char text[8] = {};
    EXPECT_EQ(fread(text, 1, 5, file), 5u);
    fclose(file);
    EXPECT_STREQ(text, "lower");
}

TEST_F(HostPathTest, OpenForReadingNeedsAFileAndWritingCreatesOne) {
    ScopedEnv drive("TAVRIX_DRIVE_C", dir.path().c_str());
    EXPECT_EQ(host_open("C:\\Demo\\missing.lws", "rb"), nullptr);
    EXPECT_EQ(host_open("C:\\Demo\\scns", "rb"), nullptr); // a folder is not a file
    FILE* file = host_open("C:\\DEMO\\new.tga", "wb");
    ASSERT_NE(file, nullptr);
    fclose(file);
    EXPECT_TRUE(file_exists(dir.at("Demo/new.tga")));
}

TEST_F(HostPathTest, OverlongResultsAndMissingArgumentsAreRefused) {
    char small[8];
    EXPECT_EQ(host_path_map("C:\\Demo\\scns\\0.lws", small, sizeof small), -1);
    EXPECT_EQ(host_path_map(nullptr, small, sizeof small), -1);
    std::string deep = "C:";
    for (int i = 0; i < 400; i++) deep += "\\abcdefghij";
    char out[4096];
    EXPECT_EQ(host_path_map(deep.c_str(), out, sizeof out), -1);
    EXPECT_EQ(host_open(deep.c_str(), "rb"), nullptr);
}

TEST(HostSelfPathTest, NamesThisProgram) {
    char path[4096];
    ASSERT_EQ(host_self_path(path, sizeof path), 0);
    EXPECT_NE(std::string(path).find("host_path_test"), std::string::npos);
    char tiny[4];
    EXPECT_EQ(host_self_path(tiny, sizeof tiny), -1);
}
