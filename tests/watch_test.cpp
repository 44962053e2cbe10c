#include "platform/watch.h"

#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

void write_text(const std::string& path, const std::string& text) {
    FILE* file = fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr) << path;
    fputs(text.c_str(), file);
    fclose(file);
}

// Opens the file for writing and closes it without a byte, as touch does.
void touch(const std::string& path) {
    FILE* file = fopen(path.c_str(), "ab");
    ASSERT_NE(file, nullptr) << path;
    fclose(file);
}

} // namespace

class WatchTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_EQ(watch_open(), 0); }
    void TearDown() override { watch_close(); }
    TempDir dir;
};

// inotify queues an event before the call that causes it returns, so every change is there to
// be polled at once.
TEST_F(WatchTest, ChangesOfAWatchedFileAreReportedOnceAndOthersAreNot) {
    struct Case {
        const char* name;
        std::function<void(const std::string& folder)> act;
        int changed;
    } cases[] = {
        {"written", [](const std::string& f) { write_text(f + "/scene.lws", "new"); }, 1},
        {"replaced by rename",
         [](const std::string& f) {
             write_text(f + "/scene.lws.tmp", "new");
             rename((f + "/scene.lws.tmp").c_str(), (f + "/scene.lws").c_str());
         },
         1},
        {"deleted", [](const std::string& f) { unlink((f + "/scene.lws").c_str()); }, 1},
        {"moved away", [](const std::string& f) { rename((f + "/scene.lws").c_str(), (f + "/old.lws").c_str()); }, 1},
        {"touched", [](const std::string& f) { touch(f + "/scene.lws"); }, 1},
        {"another file touched", [](const std::string& f) { touch(f + "/other.lws"); }, 0},
        {"another file written and deleted",
         [](const std::string& f) {
             write_text(f + "/other.lws", "x");
             unlink((f + "/other.lws").c_str());
         },
         0},
        {"read", [](const std::string& f) { read_file_bytes(f + "/scene.lws"); }, 0},
        {"its permissions changed", [](const std::string& f) { chmod((f + "/scene.lws").c_str(), 0600); }, 0},
        {"nothing", [](const std::string&) {}, 0},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string folder = dir.at("case" + std::to_string(index++));
        dir.write(folder.substr(dir.path().size() + 1) + "/scene.lws", "old");
        watch_clear();
        ASSERT_EQ(watch_add((folder + "/scene.lws").c_str()), 0);
        c.act(folder);
        EXPECT_EQ(watch_poll(), c.changed);
        // Everything waiting was consumed.
        EXPECT_EQ(watch_poll(), 0);
    }
}

TEST_F(WatchTest, AFileNotYetThereIsReportedWhenItComes) {
    ASSERT_EQ(watch_add(dir.at("later.lwo").c_str()), 0);
    EXPECT_EQ(watch_poll(), 0);
    write_text(dir.at("later.lwo"), "FORM");
    EXPECT_EQ(watch_poll(), 1);
}

TEST_F(WatchTest, EverySpellingOfAFileIsWatchedOnce) {
    dir.write("scenes/sub/x", "");
    dir.write("scenes/moon.lws", "old");
    ScopedCwd cwd(dir.path());
    for (const std::string& path : {std::string("scenes/moon.lws"), std::string("./scenes/moon.lws"),
                                    std::string("scenes/sub/../moon.lws"), dir.at("scenes/moon.lws")}) {
        EXPECT_EQ(watch_add(path.c_str()), 0) << path;
    }
    EXPECT_EQ(watch_file_count(), 1);
    EXPECT_EQ(watch_folder_count(), 1);
    {
        ScopedCwd inside(dir.at("scenes"));
        ASSERT_EQ(watch_add("sky.tga"), 0); // a bare name is in the working folder
    }
    EXPECT_EQ(watch_file_count(), 2);
    EXPECT_EQ(watch_folder_count(), 1);
    write_text(dir.at("scenes/sky.tga"), "new");
    EXPECT_EQ(watch_poll(), 1);
}

TEST_F(WatchTest, ClearForgetsEveryFileAndItsFolders) {
    std::string file = dir.write("a/scene.lws", "old");
    ASSERT_EQ(watch_add(file.c_str()), 0);
    ASSERT_EQ(watch_add(dir.write("b/moon.lwo", "old").c_str()), 0);
    write_text(file, "changed before the clear");
    watch_clear();
    EXPECT_EQ(watch_file_count(), 0);
    EXPECT_EQ(watch_folder_count(), 0);
    // Neither the change before the clear nor one after it is reported.
    EXPECT_EQ(watch_poll(), 0);
    write_text(file, "new");
    EXPECT_EQ(watch_poll(), 0);
    ASSERT_EQ(watch_add(file.c_str()), 0);
    write_text(file, "newer");
    EXPECT_EQ(watch_poll(), 1);
}

TEST_F(WatchTest, ADeletedFolderIsAChangeAndIsForgotten) {
    std::string file = dir.write("gone/scene.lws", "old");
    ASSERT_EQ(watch_add(file.c_str()), 0);
    ASSERT_EQ(watch_add(dir.write("kept/moon.lwo", "old").c_str()), 0);
    unlink(file.c_str());
    rmdir(dir.at("gone").c_str());
    EXPECT_EQ(watch_poll(), 1);
    EXPECT_EQ(watch_file_count(), 1);
    EXPECT_EQ(watch_folder_count(), 1);
    EXPECT_EQ(watch_poll(), 0);
}

// More events than one read takes: the change at the end is still seen, and all are consumed.
TEST_F(WatchTest, ALongQueueIsReadToItsEnd) {
    std::string file = dir.write("scene.lws", "old");
    ASSERT_EQ(watch_add(file.c_str()), 0);
    std::string long_name(200, 'n');
    for (int i = 0; i < 100; i++) touch(dir.at(long_name + std::to_string(i)));
    write_text(file, "new");
    EXPECT_EQ(watch_poll(), 1);
    EXPECT_EQ(watch_poll(), 0);
}

TEST_F(WatchTest, WhatCannotBeWatchedIsRefusedWithAMessage) {
    dir.write("file.txt", "");
    struct Case {
        std::string path;
        const char* message;
    } cases[] = {
        {dir.at("missing/scene.lws"), "No such file or directory"},
        {dir.at("file.txt/scene.lws"), "Not a directory"},
        {dir.path() + "/", "names no file"},
        {dir.path() + "/..", "names no file"},
        {dir.at(std::string(NAME_MAX + 1, 'x')), "Cannot watch a name or path that long"},
    };
    for (const Case& c : cases) {
        LogCapture log;
        EXPECT_EQ(watch_add(c.path.c_str()), -1) << c.path;
        // Messages are cut to LOG_MESSAGE_MAX characters.
        EXPECT_TRUE(log.contains(c.path.substr(0, 100))) << c.path;
        EXPECT_TRUE(log.contains(c.message)) << c.path;
    }
    EXPECT_EQ(watch_add(nullptr), -2);
    EXPECT_EQ(watch_file_count(), 0);
    EXPECT_EQ(watch_folder_count(), 0);
    watch_close();
    LogCapture log;
    EXPECT_EQ(watch_add(dir.at("file.txt").c_str()), -1);
    EXPECT_TRUE(log.contains("not started"));
    EXPECT_EQ(watch_poll(), 0);
    watch_clear();
}

TEST_F(WatchTest, BeyondTheLimitsFilesAreRefusedWithOneMessage) {
    // Files: WATCH_FILES names in one folder (they need not exist).
    for (int i = 0; i < WATCH_FILES; i++) ASSERT_EQ(watch_add(dir.at("f" + std::to_string(i)).c_str()), 0);
    {
        LogCapture log;
        EXPECT_EQ(watch_add(dir.at("one-more").c_str()), -1);
        EXPECT_EQ(watch_add(dir.at("two-more").c_str()), -1);
        EXPECT_EQ(watch_add(dir.at("f0").c_str()), 0); // already watched
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_NE(log.lines[0].find("one-more"), std::string::npos) << log.lines[0];
    }
    EXPECT_EQ(watch_file_count(), WATCH_FILES);
    touch(dir.at("one-more"));
    EXPECT_EQ(watch_poll(), 0);

    // Folders: one file in each of WATCH_FOLDERS folders; the next folder's watch is not kept.
    watch_clear();
    for (int i = 0; i < WATCH_FOLDERS; i++) {
        std::string file = dir.write("d" + std::to_string(i) + "/x", "");
        ASSERT_EQ(watch_add(file.c_str()), 0);
    }
    LogCapture log;
    std::string beyond = dir.write("beyond/x", "");
    EXPECT_EQ(watch_add(beyond.c_str()), -1);
    EXPECT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(watch_folder_count(), WATCH_FOLDERS);
    EXPECT_EQ(watch_file_count(), WATCH_FOLDERS);
    // A second file in a watched folder still fits.
    EXPECT_EQ(watch_add(dir.at("d0/y").c_str()), 0);
    touch(beyond);
    EXPECT_EQ(watch_poll(), 0);
    touch(dir.at("d0/y"));
    EXPECT_EQ(watch_poll(), 1);
}
