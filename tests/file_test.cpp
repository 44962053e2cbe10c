#include "storage/file.h"

#include "storage/archive.h"
#include "storage/archive_write.h"
#include "core/block.h"
#include "core/text.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

class FileTest : public ::testing::Test {
protected:
    TempDir dir;
    LogCapture log;
    FileBuffer buffer = {};

    void SetUp() override {
        file_set_root("");
        block_free_all();
    }
    void TearDown() override {
        block_free_all();
    }
    void set_root(const std::string& root) { file_set_root(root.c_str()); }
    int load(char* path) { return file_load(&buffer, path); }
    std::string contents() const { return std::string(reinterpret_cast<char*>(buffer.data), buffer.size); }
};

TEST_F(FileTest, MissingArgumentsAreRefused) {
    char path[TEXT_SIZE] = "x";
    EXPECT_EQ(file_load(nullptr, path), -2);
    EXPECT_EQ(file_load(&buffer, nullptr), -2);
    EXPECT_EQ(file_save(nullptr), -2);
    EXPECT_EQ(file_release(nullptr), -2);
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(FileTest, PathsAreRewrittenInPlace) {
    struct Case {
        const char* given;
        const char* rewritten;
    } cases[] = {
        {"\\scenes\\intro.lws", "C:\\scenes\\intro.lws"},
        {"D:objects\\ship.lwo", "D:\\objects\\ship.lwo"},
        {"D:\\objects\\ship.lwo", "D:\\objects\\ship.lwo"},
        {"Work:Images\\Sky", "Work:\\Images\\Sky"}, // an Amiga volume, as a drive letter
        {"objects/ship.lwo", "objects/ship.lwo"},
        {"/tavrix-nowhere/a.lws", "/tavrix-nowhere/a.lws"},
    };
    for (const Case& c : cases) {
        char path[TEXT_SIZE];
        strcpy(path, c.given);
        log.clear();
        EXPECT_EQ(load(path), -3) << c.given;
        EXPECT_STREQ(path, c.rewritten);
        EXPECT_STREQ(buffer.path, c.rewritten);
        EXPECT_EQ(buffer.data, nullptr);
        EXPECT_EQ(buffer.size, 0u);
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_EQ(log.lines[0], std::string("Error while opening ") + c.rewritten + " !");
    }
}

TEST_F(FileTest, TheFileSystemComesFirstThenTheContentRoot) {
    ScopedEnv drive("TAVRIX_DRIVE_C", dir.path().c_str());
    dir.write("Demo/scns/0.lws", "on disk");
    dir.write("root/objects/ship.lwo", "under the root");
    dir.write("root/C:/Demo/scns/0.lws", "root copy of an absolute path");
    set_root(dir.at("root"));

    char absolute[TEXT_SIZE] = "c:\\Demo\\scns\\0.lws";
    ASSERT_EQ(load(absolute), 0);
    EXPECT_EQ(contents(), "on disk");
    file_release(&buffer);

    ScopedCwd cwd(dir.path());
    char relative[TEXT_SIZE] = "Objects\\Ship.lwo";
    ASSERT_EQ(load(relative), 0);
    EXPECT_EQ(contents(), "under the root");
    EXPECT_STREQ(buffer.path, "Objects\\Ship.lwo");
    EXPECT_TRUE(log.lines.empty());
}

// LightWave 5 content names files without extension: ".lwo", ".iff" and the like are tried in
// the order given, and only for a file name that has none.
TEST_F(FileTest, NamesWithoutExtensionTryTheExtensionsGiven) {
    ScopedCwd cwd(dir.path());
    dir.write("Objects/Ship.lwo", "object");
    dir.write("Objects/Ship", "no extension");
    dir.write("Images/Sky.ilbm", "ilbm");
    dir.write("Images/Sky.tga", "tga");
    dir.write("Images/Sea.jpg.iff", "both");
    const char* const objects[] = {".lwo", nullptr};
    const char* const images[] = {".iff", ".ilbm", ".tga", nullptr};
    struct Case {
        const char* given;
        const char* const* extensions;
        int status;
        const char* found;
    } cases[] = {
        {"Objects\\Ship", objects, 0, "Objects\\Ship"}, // the name as it stands comes first
        {"Objects\\ship.lwo", objects, 0, "Objects\\ship.lwo"},
        {"Images\\Sky", images, 0, "Images\\Sky.ilbm"},
        {"images/sky", images, 0, "images/sky.ilbm"},
        {"Images\\Sky.gif", images, -3, "Images\\Sky.gif"}, // an extension is never replaced
        {"Images\\Sea.jpg", images, -3, "Images\\Sea.jpg"},
        {"Images\\Sky", nullptr, -3, "Images\\Sky"},
        {"Work:Images\\Sky", images, -3, "Work:\\Images\\Sky"},
    };
    for (const Case& c : cases) {
        char path[TEXT_SIZE];
        strcpy(path, c.given);
        EXPECT_EQ(file_find_any(path, c.extensions), c.status) << c.given;
        EXPECT_STREQ(path, c.found) << c.given;
    }
    // An Amiga volume is a drive: its folder, then the extensions.
    ScopedEnv work("TAVRIX_DRIVE_WORK", dir.path().c_str());
    char volume[TEXT_SIZE] = "Work:Images/Sky";
    EXPECT_EQ(file_find_any(volume, images), 0);
    EXPECT_STREQ(volume, "Work:\\Images/Sky.ilbm");
    EXPECT_EQ(file_find_any(nullptr, images), -2);
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(FileTest, WithAnEmptyRootTheSecondTryIsTheRootOfTheFileSystem) {
    // "\" followed by the path: a path relative to the current folder is tried at the root.
    set_root("");
    char path[TEXT_SIZE] = "etc/passwd";
    ScopedCwd cwd(dir.path());
    ASSERT_EQ(load(path), 0);
    EXPECT_GT(buffer.size, 0u);
}

TEST_F(FileTest, EmptyFilesLoadAsEmptyBlocks) {
    char path[TEXT_SIZE];
    strcpy(path, dir.write("empty.bin", "").c_str());
    ASSERT_EQ(load(path), 0);
    EXPECT_EQ(buffer.size, 0u);
    ASSERT_NE(buffer.data, nullptr);
    EXPECT_EQ(block_size_of(buffer.data), 0u);
    EXPECT_EQ(file_release(&buffer), 0);
    EXPECT_EQ(buffer.data, nullptr);
    EXPECT_EQ(block_held_count(), 0);
    EXPECT_EQ(file_release(&buffer), 0);
}

TEST_F(FileTest, OverlongPathsAreNotFoundAndNeverOverflow) {
    // 190 characters plus "C:" no longer fit: not found, and the caller's path stays as it was.
    std::string name = "\\" + std::string(189, 'n');
    char path[TEXT_SIZE];
    strcpy(path, name.c_str());
    EXPECT_EQ(load(path), -3);
    EXPECT_EQ(std::string(path), name);
    EXPECT_EQ(buffer.data, nullptr);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0].rfind("Error while opening ", 0), 0u);

    // The root-prefixed form does not fit either: the root is skipped.
    set_root(std::string(100, 'r'));
    std::string relative(150, 'f');
    dir.write(std::string(100, 'r') + "/" + relative, "x");
    strcpy(path, relative.c_str());
    ScopedCwd cwd(dir.path());
    EXPECT_EQ(load(path), -3);
}

TEST_F(FileTest, SaveWritesTheBufferAndReportsWhenItCannot) {
    FileBuffer out = {};
    uint8_t bytes[] = {1, 2, 3, 0, 255};
    strcpy(out.path, dir.at("shot.tga").c_str());
    out.data = bytes;
    out.size = sizeof bytes;
    EXPECT_EQ(file_save(&out), 0);
    EXPECT_EQ(read_file_bytes(dir.at("shot.tga")), std::vector<uint8_t>(bytes, bytes + 5));
    strcpy(out.path, dir.at("no/such/folder/shot.tga").c_str());
    EXPECT_EQ(file_save(&out), -4);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0], "Cannot write file");
}

// A full disk: the device takes the file but not its bytes. The save is a failure that names the
// file and the reason, not a cut file reported as written.
TEST_F(FileTest, ASaveThatCannotWriteEveryByteFails) {
    if (!file_exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    std::vector<uint8_t> bytes(100000, 7);
    FileBuffer out = {};
    strcpy(out.path, "/dev/full");
    out.data = bytes.data();
    out.size = static_cast<uint32_t>(bytes.size());
    EXPECT_EQ(file_save(&out), -4);
    ASSERT_EQ(log.lines.size(), 2u);
    EXPECT_EQ(log.lines[0], "Cannot write file");
    EXPECT_EQ(log.lines[1], "(/dev/full could not be written whole: No space left on device)");
    EXPECT_TRUE(file_exists("/dev/full")); // a device is not removed
}

// What is on disk but cannot be read whole is an error naming the file, never a shorter file
// taken for the whole. sysfs gives its files the size of a page and fewer bytes when read.
TEST_F(FileTest, AFileThatReadsShorterThanItsSizeIsRefused) {
    const std::string online = "/sys/devices/system/cpu/online";
    if (!file_exists(online)) GTEST_SKIP() << "no sysfs";
    char path[TEXT_SIZE];
    strcpy(path, online.c_str());
    EXPECT_EQ(load(path), -1);
    EXPECT_EQ(buffer.data, nullptr);
    EXPECT_EQ(buffer.size, 0u);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0].rfind("Error while reading " + online + " ! (", 0), 0u) << log.lines[0];
    EXPECT_EQ(block_held_count(), 0);
}

TEST_F(FileTest, FindAnswersLikeLoadWithoutReadingOrLogging) {
    ScopedEnv drive("TAVRIX_DRIVE_C", dir.path().c_str());
    dir.write("Images/Wood.TGA", "w");
    dir.write("root/tex/stone.tga", "s");
    set_root(dir.at("root"));
    ScopedCwd cwd(dir.path());
    struct Case {
        const char* given;
        const char* rewritten;
        int status;
    } cases[] = {
        {"\\images\\wood.tga", "C:\\images\\wood.tga", 0},
        {"tex\\Stone.tga", "tex\\Stone.tga", 0},
        {"D:nowhere\\x.tga", "D:\\nowhere\\x.tga", -3},
    };
    for (const Case& c : cases) {
        char path[TEXT_SIZE];
        strcpy(path, c.given);
        EXPECT_EQ(file_find(path), c.status) << c.given;
        EXPECT_STREQ(path, c.rewritten);
    }
    EXPECT_EQ(file_find(nullptr), -2);
    EXPECT_TRUE(log.lines.empty());
    EXPECT_EQ(block_held_count(), 0);
}

// The archive branch of the search, with an archive written by the archive writer.
class FileArchiveTest : public FileTest {
protected:
    void TearDown() override {
        archive_close();
        FileTest::TearDown();
    }
    void open_archive(const std::vector<std::pair<std::string, std::string>>& members) {
        std::vector<ArchiveSource> sources(members.size());
        for (size_t i = 0; i < members.size(); i++) {
            text_copy(sources[i].name, sizeof sources[i].name, members[i].first.c_str());
            sources[i].data = reinterpret_cast<const uint8_t*>(members[i].second.data());
            sources[i].size = static_cast<uint32_t>(members[i].second.size());
        }
        std::string path = dir.at("Moonrise.TVX");
        ASSERT_EQ(archive_write_file(path.c_str(), sources.data(), static_cast<int32_t>(sources.size())), 0);
        ASSERT_EQ(archive_open(path.c_str()), 0);
    }
};

TEST_F(FileArchiveTest, TheDiskComesFirstThenTheArchiveThenTheRootInTheArchive) {
    ScopedEnv drive("TAVRIX_DRIVE_C", dir.path().c_str());
    dir.write("Demo/scns/0.lws", "on disk");
    dir.write("root/objects/ship.lwo", "only under the root on disk");
    set_root("D:\\content");
    open_archive({{"\\Demo\\scns\\0.lws", "in the archive"},
                  {"\\textures\\wall.tga", std::string(500, 'w')},
                  {"\\content\\textures\\stone.tga", "under the root in the archive"}});
    struct Case {
        const char* path;
        int status;
        const char* contents;
        std::vector<std::string> messages;
    } cases[] = {
        {"c:\\Demo\\scns\\0.lws", 0, "on disk", {}},
        {"\\textures\\wall.tga", 0, nullptr, {}},
        // Found by its second name: nothing to report.
        {"textures\\stone.tga", 0, "under the root in the archive", {}},
        // A failure is reported once, by the archive, with the name the content gave.
        {"objects\\ship.lwo", -6, nullptr, {"Missing file (objects\\ship.lwo) in archive !"}},
    };
    ScopedCwd cwd(dir.path());
    for (const Case& c : cases) {
        char path[TEXT_SIZE];
        strcpy(path, c.path);
        log.clear();
        EXPECT_EQ(load(path), c.status) << c.path;
        if (c.contents != nullptr) {
            EXPECT_EQ(contents(), c.contents) << c.path;
        }
        EXPECT_EQ(log.lines, c.messages) << c.path;
        file_release(&buffer);
    }
    char wall[TEXT_SIZE] = "\\textures\\wall.tga";
    ASSERT_EQ(load(wall), 0);
    EXPECT_EQ(contents(), std::string(500, 'w'));
    EXPECT_STREQ(wall, "C:\\textures\\wall.tga");

    // file_find answers the same without a word.
    log.clear();
    char found[TEXT_SIZE] = "TEXTURES\\STONE.TGA";
    EXPECT_EQ(file_find(found), 0);
    char missing[TEXT_SIZE] = "objects\\ship.lwo";
    EXPECT_EQ(file_find(missing), -6);
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(FileArchiveTest, AWrongSignatureIsReportedOnceThenTheDiskIsSearched) {
    dir.write("bad.tvx", "DAT2 and the rest");
    dir.write("scene.lws", "on disk");
    ASSERT_EQ(archive_open(dir.at("bad.tvx").c_str()), 0);
    ScopedCwd cwd(dir.path());
    char path[TEXT_SIZE] = "missing.lws";
    EXPECT_EQ(load(path), -6);
    EXPECT_EQ(log.lines, std::vector<std::string>({"Wrong archive signature on archive file (missing.lws)"}));
    EXPECT_EQ(archive_is_open(), 0);
    char scene[TEXT_SIZE] = "scene.lws";
    EXPECT_EQ(load(scene), 0);
}
