#include "platform/profile.h"

#include "core/block.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string read_text(const std::string& path) {
    std::vector<uint8_t> bytes = read_file_bytes(path);
    return std::string(bytes.begin(), bytes.end());
}

std::string read_key(const std::string& file, const char* section, const char* key) {
    char value[PROFILE_LINE_MAX + 1] = "unchanged";
    profile_read_string(file.c_str(), section, key, value, sizeof value);
    return value;
}

} // namespace

class ProfileWriteTest : public ::testing::Test {
  protected:
    void TearDown() override { EXPECT_EQ(block_held_count(), 0); }
    TempDir dir;
};

TEST_F(ProfileWriteTest, OneKeyChangesAndEveryOtherByteStays) {
    const std::string long_value(300, 'v');
    const std::string long_comment = "; " + std::string(1000, 'c');
    const std::string section49(49, 's');
    struct Case {
        const char* name;
        bool missing;
        std::string before;
        std::string section, key, value;
        std::string after;
    } cases[] = {
        {"a missing file", true, "", "GUI", "Resolution", "800x600", "[GUI]\nResolution=800x600\n"},
        {"an empty file", false, "", "GUI", "Resolution", "800x600", "[GUI]\nResolution=800x600\n"},
        {"a file without the section", false, "; settings\n[Other]\nA=1\n", "GUI", "Resolution", "800x600",
         "; settings\n[Other]\nA=1\n\n[GUI]\nResolution=800x600\n"},
        {"without the section, no line end at the end", false, "[Other]\nA=1", "GUI", "FullScreen", "0",
         "[Other]\nA=1\n\n[GUI]\nFullScreen=0\n"},
        {"without the section, a blank last line", false, "[Other]\nA=1\n\n", "GUI", "FullScreen", "0",
         "[Other]\nA=1\n\n[GUI]\nFullScreen=0\n"},
        {"the key present twice: the first is replaced", false,
         "[GUI]\nResolution=640x480\nresolution=1024x768\n", "gui", "RESOLUTION", "800x600",
         "[GUI]\nRESOLUTION=800x600\nresolution=1024x768\n"},
        {"the key in the second section of that name", false, "[GUI]\nA=1\n[Other]\nB=2\n[gui]\nB=3\n", "GUI",
         "b", "4", "[GUI]\nA=1\n[Other]\nB=2\n[gui]\nb=4\n"},
        {"added after the section's last key, not after the blank line and comment before the next",
         false, "[GUI]\nLWPath=/x\n\n; other things\n[Other]\nB=2\n", "GUI", "Resolution", "800x600",
         "[GUI]\nLWPath=/x\nResolution=800x600\n\n; other things\n[Other]\nB=2\n"},
        {"added to the first section of that name", false, "[GUI]\nA=1\n[Other]\n[GUI]\nB=2\n", "GUI", "C", "3",
         "[GUI]\nA=1\nC=3\n[Other]\n[GUI]\nB=2\n"},
        {"added after a header without keys", false, "[GUI]\n[Other]\n", "GUI", "C", "3",
         "[GUI]\nC=3\n[Other]\n"},
        {"added after a last line without its line end", false, "[GUI]\nA=1", "GUI", "C", "3",
         "[GUI]\nA=1\nC=3\n"},
        {"CR LF lines, key replaced", false, "[GUI]\r\nLWPath=C:\\LW\r\nFullScreen=1\r\n", "GUI", "FullScreen",
         "0", "[GUI]\r\nLWPath=C:\\LW\r\nFullScreen=0\r\n"},
        {"CR LF lines, key added", false, "[GUI]\r\nLWPath=C:\\LW\r\n[Other]\r\n", "GUI", "FullScreen", "0",
         "[GUI]\r\nLWPath=C:\\LW\r\nFullScreen=0\r\n[Other]\r\n"},
        {"CR LF lines, section added", false, "[Other]\r\nA=1\r\n", "GUI", "FullScreen", "0",
         "[Other]\r\nA=1\r\n\r\n[GUI]\r\nFullScreen=0\r\n"},
        {"the replaced last line keeps having no line end", false, "[GUI]\nResolution=640x480", "GUI",
         "Resolution", "800x600", "[GUI]\nResolution=800x600"},
        {"long lines are kept whole", false,
         long_comment + "\n[GUI]\nLWPath=" + long_value + "\nResolution=640x480\n", "GUI", "Resolution",
         "800x600", long_comment + "\n[GUI]\nLWPath=" + long_value + "\nResolution=800x600\n"},
        {"comments and longer names are not the key", false,
         "[GUI]\n;Resolution=1\n# Resolution=2\nResolutionX=3\n", "GUI", "Resolution", "800x600",
         "[GUI]\n;Resolution=1\n# Resolution=2\nResolutionX=3\nResolution=800x600\n"},
        {"a key of a colon, blanks round its name", false, "[GUI]\n  Resolution : 640x480  \n", "GUI",
         "Resolution", "800x600", "[GUI]\nResolution=800x600\n"},
        {"a value's continuation line stays with it", false, "[GUI]\nA=1\n  more\n\n[Other]\n", "GUI", "C", "3",
         "[GUI]\nA=1\n  more\nC=3\n\n[Other]\n"},
        {"a section ending in an indented section line, which a key before it would swallow", false,
         "[Recent]\n  [Other]\nA=1\n", "Recent", "Scene", "x", "[Recent]\n  [Other]\nA=1\n\n[Recent]\nScene=x\n"},
        {"an indented key after a key without a name is a key of its own", false, "[GUI]\n=v\n  Resolution=3\n",
         "GUI", "Resolution", "800x600", "[GUI]\n=v\nResolution=800x600\n"},
        {"a byte-order mark before the first section", false, "\xEF\xBB\xBF[GUI]\nA=1\n", "GUI", "A", "2",
         "\xEF\xBB\xBF[GUI]\nA=2\n"},
        {"section names are not trimmed inside the brackets", false, "[ GUI ]\nA=1\n", "GUI", "A", "2",
         "[ GUI ]\nA=1\n\n[GUI]\nA=2\n"},
        {"a 49-character section name", false, "", section49, "A", "1", "[" + section49 + "]\nA=1\n"},
        {"an empty value", false, "[GUI]\nA=1\n", "GUI", "A", "", "[GUI]\nA=\n"},
        {"blanks at the ends are quoted", false, "", "GUI", "A", "  two  ", "[GUI]\nA=\"  two  \"\n"},
        {"enclosing quotes are quoted again", false, "", "GUI", "A", "'x'", "[GUI]\nA=\"'x'\"\n"},
        {"one quote alone stays", false, "", "GUI", "A", "\"x", "[GUI]\nA=\"x\n"},
        {"a semicolon without a blank before it", false, "", "GUI", "A", "a;b", "[GUI]\nA=a;b\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string file = dir.at("Tavrix.ini");
        unlink(file.c_str());
        if (!c.missing) dir.write("Tavrix.ini", c.before);
        ASSERT_EQ(profile_write_string(file.c_str(), c.section.c_str(), c.key.c_str(), c.value.c_str()), 0);
        EXPECT_EQ(read_text(file), c.after);
        EXPECT_EQ(read_key(file, c.section.c_str(), c.key.c_str()), c.value);
        EXPECT_FALSE(file_exists(file + ".part"));
    }
}

TEST_F(ProfileWriteTest, KeysWrittenOneAfterAnotherAllReadBack) {
    std::string file = dir.at("Tavrix.ini");
    struct Key {
        const char* section;
        const char* key;
        const char* value;
    } keys[] = {{"GUI", "Resolution", "1024x768"}, {"GUI", "FullScreen", "1"}, {"Recent", "Scene", "/a b/c.lws"},
                {"GUI", "Resolution", "640x480"},  {"recent", "scene", "x"},  {"GUI", "LWPath", "C:\\LW"}};
    for (const Key& key : keys) ASSERT_EQ(profile_write_string(file.c_str(), key.section, key.key, key.value), 0);
    EXPECT_EQ(read_text(file), "[GUI]\nResolution=640x480\nFullScreen=1\nLWPath=C:\\LW\n\n[Recent]\nscene=x\n");
}

TEST_F(ProfileWriteTest, WhatTheReaderCouldNotGiveBackIsRefusedAndTheFileStays) {
    const std::string before = "[GUI]\nA=1\n";
    const std::string section50(50, 's');
    const std::string long_value(PROFILE_LINE_MAX - 1, 'v'); // "A=" makes it one too long
    struct Case {
        std::string section, key, value;
        const char* why;
    } cases[] = {
        {"GUI", "A", "two\nlines", "a line break"},
        {"GUI", "A", "cr\r", "a line break"},
        {"GUI", "A\n", "1", "a line break"},
        {"GUI", "", "1", "a key name"},
        {"GUI", " A", "1", "a key name"},
        {"GUI", "A=B", "1", "a key name"},
        {"GUI", "A:B", "1", "a key name"},
        {"GUI", ";A", "1", "a key name"},
        {"GUI", "[A", "1", "a key name"},
        {"", "A", "1", "a section name"},
        {"G]UI", "A", "1", "a section name"},
        {"G ;UI", "A", "1", "a section name"},
        {section50, "A", "1", "a section name"},
        {"GUI", "A", "x ;y", "comment"},
        {"GUI", "A", long_value, "longer than the reader takes"},
    };
    std::string file = dir.write("Tavrix.ini", before);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key + " = " + c.value + " in " + c.section);
        LogCapture log;
        EXPECT_EQ(profile_write_string(file.c_str(), c.section.c_str(), c.key.c_str(), c.value.c_str()), -1);
        EXPECT_TRUE(log.contains(file)) << (log.lines.empty() ? "" : log.lines[0]);
        EXPECT_TRUE(log.contains(c.why)) << (log.lines.empty() ? "" : log.lines[0]);
        EXPECT_EQ(read_text(file), before);
    }
    // One character shorter fits.
    ASSERT_EQ(profile_write_string(file.c_str(), "GUI", "A", long_value.substr(1).c_str()), 0);
    EXPECT_EQ(read_key(file, "GUI", "A"), long_value.substr(1));
}

TEST_F(ProfileWriteTest, NullArgumentsAreRefused) {
    std::string file = dir.at("Tavrix.ini");
    const char* f = file.c_str();
    EXPECT_EQ(profile_write_string(nullptr, "GUI", "A", "1"), -2);
    EXPECT_EQ(profile_write_string(f, nullptr, "A", "1"), -2);
    EXPECT_EQ(profile_write_string(f, "GUI", nullptr, "1"), -2);
    EXPECT_EQ(profile_write_string(f, "GUI", "A", nullptr), -2);
    EXPECT_FALSE(file_exists(file));
}

TEST_F(ProfileWriteTest, AFileThatCannotBeWrittenLeavesTheOldOneAndSaysWhy) {
    const std::string before = "[GUI]\nA=1\n";
    dir.write("a-file", "not a folder");
    dir.write("kept/Tavrix.ini", before);
    // The temporary file's name is taken by a folder, so the new file cannot be made.
    ASSERT_EQ(mkdir(dir.at("kept/Tavrix.ini.part").c_str(), 0755), 0);
    ASSERT_EQ(mkdir(dir.at("folder.ini").c_str(), 0755), 0);
    struct Case {
        std::string file;
        const char* reason;
    } cases[] = {
        {dir.at("missing/Tavrix.ini"), "No such file or directory"},
        {dir.at("a-file/Tavrix.ini"), "Not a directory"},
        {dir.at("kept/Tavrix.ini"), "Is a directory"},
        {dir.at("folder.ini"), "not a file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        LogCapture log;
        EXPECT_EQ(profile_write_string(c.file.c_str(), "GUI", "A", "2"), -1);
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_NE(log.lines[0].find(c.file), std::string::npos) << log.lines[0];
        EXPECT_NE(log.lines[0].find(c.reason), std::string::npos) << log.lines[0];
    }
    EXPECT_EQ(read_text(dir.at("kept/Tavrix.ini")), before);
    struct stat status;
    EXPECT_EQ(stat(dir.at("kept/Tavrix.ini.part").c_str(), &status), 0);
    EXPECT_TRUE(S_ISDIR(status.st_mode));
}

TEST_F(ProfileWriteTest, AnUnwritableFolderIsRefused) {
    if (geteuid() == 0) GTEST_SKIP() << "root writes into any folder";
    std::string file = dir.write("locked/Tavrix.ini", "[GUI]\nA=1\n");
    ASSERT_EQ(chmod(dir.at("locked").c_str(), 0555), 0);
    LogCapture log;
    EXPECT_EQ(profile_write_string(file.c_str(), "GUI", "A", "2"), -1);
    EXPECT_TRUE(log.contains("Permission denied"));
    chmod(dir.at("locked").c_str(), 0755);
    EXPECT_EQ(read_text(file), "[GUI]\nA=1\n");
}

TEST_F(ProfileWriteTest, TheFilesPermissionsAreKept) {
    std::string file = dir.write("Tavrix.ini", "[GUI]\nA=1\n");
    ASSERT_EQ(chmod(file.c_str(), 0640), 0);
    ASSERT_EQ(profile_write_string(file.c_str(), "GUI", "A", "2"), 0);
    struct stat status;
    ASSERT_EQ(stat(file.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0640u);
}
