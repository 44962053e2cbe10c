// Show files: the keywords, comments and paths of a show of one's own, and what is refused.
#include "app/showfile.h"

#include "core/block.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<uint8_t> bytes_of(const std::string& text) {
    return std::vector<uint8_t>(text.begin(), text.end());
}

} // namespace

TEST(ShowFileTest, KeywordsCommentsAndScenes) {
    LogCapture log;
    ShowFile show;
    std::vector<uint8_t> text = bytes_of("# my show\r\n"
                                         "title  Harbour at night \r\n"
                                         "\r\n"
                                         "; another comment\n"
                                         "music music/night.mp3\n"
                                         "overlay scenes/title.lws\n"
                                         "loop\n"
                                         "scenes/intro.lws\n"
                                         "  title.lws\n"           // a scene whose name starts like a keyword
                                         "/abs/scene two.lws\n"    // absolute, with a space
                                         "C:\\Demo\\scns\\1.lws\n" // a drive
                                         "Work:Scenes/old.lws");   // an Amiga volume, no final newline
    ASSERT_EQ(showfile_read(&show, text.data(), static_cast<uint32_t>(text.size()), "my.show", "/shows/"), 0);
    EXPECT_STREQ(show.title, "Harbour at night");
    EXPECT_STREQ(show.music, "/shows/music/night.mp3");
    EXPECT_STREQ(show.overlay, "/shows/scenes/title.lws");
    EXPECT_EQ(show.loop, 1);
    std::vector<std::string> scenes(show.scenes, show.scenes + show.scene_count);
    EXPECT_EQ(scenes,
              std::vector<std::string>({"/shows/scenes/intro.lws", "/shows/title.lws", "/abs/scene two.lws",
                                        "C:\\Demo\\scns\\1.lws", "Work:Scenes/old.lws"}));
    EXPECT_TRUE(log.lines.empty());
}

// A show file saved by an editor that starts UTF-8 text with a byte order mark reads as without.
TEST(ShowFileTest, AByteOrderMarkIsNoPartOfTheFirstLine) {
    ShowFile show;
    std::vector<uint8_t> text = bytes_of("\xEF\xBB\xBFtitle Marked\r\na.lws\r\n");
    ASSERT_EQ(showfile_read(&show, text.data(), static_cast<uint32_t>(text.size()), "bom.show", ""), 0);
    EXPECT_STREQ(show.title, "Marked");
    ASSERT_EQ(show.scene_count, 1);
    EXPECT_STREQ(show.scenes[0], "a.lws");
}

TEST(ShowFileTest, WhatIsRefusedNamesTheFileAndTheLine) {
    std::string many;
    for (int i = 0; i < SHOWFILE_SCENES + 1; i++) many += "s" + std::to_string(i) + ".lws\n";
    struct Case {
        std::string text;
        std::string base;
        std::string line;
    } cases[] = {
        {"", "", "Error : bad.show names no scene"},
        {"# only a comment\ntitle T\n", "", "Error : bad.show names no scene"},
        {"a.lws\ntitle\n", "", "Error : bad.show line 2: the title is missing"},
        {"music\n", "", "Error : bad.show line 1: a path is missing"},
        {"a.lws\n" + std::string(200, 'x') + "\n", "",
         "Error : bad.show line 2: the line is longer than 191 characters"},
        {"a.lws\n", std::string(190, 'f'), "Error : bad.show line 1: the path does not fit with its folder"},
        {many, "", "Error : bad.show line 64: more scenes than a show holds (63)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        LogCapture log;
        ShowFile show;
        std::vector<uint8_t> text = bytes_of(c.text);
        EXPECT_EQ(
            showfile_read(&show, text.data(), static_cast<uint32_t>(text.size()), "bad.show", c.base.c_str()),
            STATUS_FAILED);
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_EQ(log.lines[0], c.line);
    }
    ShowFile show;
    EXPECT_EQ(showfile_read(nullptr, nullptr, 0, "x", ""), STATUS_MISSING_ARGUMENT);
    EXPECT_EQ(showfile_read(&show, nullptr, 4, "x", ""), STATUS_MISSING_ARGUMENT);
}
