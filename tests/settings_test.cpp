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
