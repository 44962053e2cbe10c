#include "app/settings.h"

#include "core/status.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <string>

class SettingsTest : public ::testing::Test {
  protected:
    void TearDown() override { settings_set_file(nullptr); }
    TempDir dir;

    std::string read(int index) {
        char value[TEXT_SIZE] = "unchanged";
        settings_read(index, value);
        return value;
    }
};

TEST_F(SettingsTest, MissingFileSectionOrKeyReadsEmpty) {
    settings_set_file(dir.at("absent.ini").c_str());
    EXPECT_EQ(read(SETTINGS_LW_PATH), "");
    settings_set_file(dir.write("other.ini", "[Other]\nLWPath=/x\n").c_str());
    EXPECT_EQ(read(SETTINGS_LW_PATH), "");
    settings_set_file(dir.write("nokey.ini", "[GUI]\nScenePath=/y\n").c_str());
    EXPECT_EQ(read(SETTINGS_LW_PATH), "");
    EXPECT_EQ(read(SETTINGS_SCENE_PATH), "/y");
}

TEST_F(SettingsTest, NamesIgnoreCaseValuesAreTrimmedAndUnquoted) {
    struct Case {
        const char* file;
        const char* value;
    } cases[] = {
        {"[GUI]\nLWPath=/content\n", "/content"},
        {"[gui]\nlwpath =   /content  \n", "/content"},
        {"[Gui]\r\nLWPATH=C:\\LightWave\\Content\r\n", "C:\\LightWave\\Content"},
        {"[GUI]\nLWPath=\"/with space\"\n", "/with space"},
        {"[GUI]\nLWPath=/first\nLWPath=/second\n", "/first"},
        {"; comment\n[Other]\nLWPath=/no\n[GUI]\nLWPath=/yes\n", "/yes"},
    };
    for (const Case& c : cases) {
        settings_set_file(dir.write("t.ini", c.file).c_str());
        EXPECT_EQ(read(SETTINGS_LW_PATH), c.value) << c.file;
    }
}

TEST_F(SettingsTest, LongValuesAreCutTo191Characters) {
    std::string value(300, 'v');
    settings_set_file(dir.write("long.ini", "[GUI]\nLWPath=" + value + "\nAudioPath=/after\n").c_str());
    std::string read_value = read(SETTINGS_LW_PATH);
    EXPECT_EQ(read_value.size(), 191u);
    EXPECT_EQ(read_value, value.substr(0, 191));
    // The rest of the long line does not turn into a line of its own.
    EXPECT_EQ(read(SETTINGS_AUDIO_PATH), "/after");
}

TEST_F(SettingsTest, IndexOutOfRangeReadsEmpty) {
    settings_set_file(dir.write("t.ini", "[GUI]\nLWPath=/x\n").c_str());
    EXPECT_EQ(read(-1), "");
    EXPECT_EQ(read(5), "");
}

// Which file the settings live in: beside a program in a folder of its own, the user's own file
// for an installed program (even when root could write its folder) or an unwritable folder.
TEST(SettingsPathTest, ProgramFolderAndEnvironmentChooseTheFile) {
    struct Case {
        const char* folder;
        int writable;
        const char* config_home;
        const char* home;
        const char* file; // "" for none (-1)
    } cases[] = {
        {"/usr/bin/", 1, nullptr, "/root", "/root/.config/tavrix/Tavrix.ini"},
        {"/usr/bin/", 0, nullptr, "/home/ann", "/home/ann/.config/tavrix/Tavrix.ini"},
        {"/usr/local/bin/", 1, "/home/ann/.cfg", "/home/ann", "/home/ann/.cfg/tavrix/Tavrix.ini"},
        {"/bin/", 1, nullptr, "/root", "/root/.config/tavrix/Tavrix.ini"},
        {"/opt/tavrix/bin/", 1, nullptr, "/home/ann", "/home/ann/.config/tavrix/Tavrix.ini"},
        {"/home/ann/tavrix/build/", 1, "/home/ann/.cfg", "/home/ann", "/home/ann/tavrix/build/Tavrix.ini"},
        {"/media/cd/tavrix/", 0, nullptr, "/home/ann", "/home/ann/.config/tavrix/Tavrix.ini"},
        {"/media/cd/tavrix/", 0, "/xdg", "/home/ann", "/xdg/tavrix/Tavrix.ini"},
        // A relative XDG_CONFIG_HOME is not one (XDG): the home's .config is used instead.
        {"/usr/bin/", 1, "relative/cfg", "/home/ann", "/home/ann/.config/tavrix/Tavrix.ini"},
        {"/usr/bin/", 1, "", "/home/ann", "/home/ann/.config/tavrix/Tavrix.ini"},
        // No home at all: nothing is read or kept, and never beside the installed program.
        {"/usr/bin/", 1, nullptr, nullptr, ""},
        {"/usr/bin/", 1, nullptr, "", ""},
        {"/usr/bin/", 1, nullptr, "relative", ""},
        // A program whose folder cannot be named is treated as an installed one.
        {"", 1, nullptr, "/home/ann", "/home/ann/.config/tavrix/Tavrix.ini"},
        {"/usrlocal/tavrix/", 1, nullptr, "/home/ann", "/usrlocal/tavrix/Tavrix.ini"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.folder) + (c.writable ? " writable" : " read-only") + " XDG_CONFIG_HOME=" +
                     (c.config_home ? c.config_home : "(unset)") + " HOME=" + (c.home ? c.home : "(unset)"));
        SettingsPlace place = {c.folder, c.writable, c.config_home, c.home};
        char out[4096] = "unchanged";
        int status = settings_path_for(&place, out, sizeof out);
        EXPECT_EQ(status, c.file[0] != '\0' ? 0 : -1);
        EXPECT_STREQ(out, c.file);
    }
    char small[8];
    SettingsPlace place = {"/home/ann/tavrix/", 1, nullptr, "/home/ann"};
    EXPECT_EQ(settings_path_for(&place, small, sizeof small), -1);
    EXPECT_EQ(settings_path_for(nullptr, small, sizeof small), -1);
}
