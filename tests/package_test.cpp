// What the build makes for a distribution beside the programs: a manual page for every installed
// program (made from its --help, so each option the program offers must be on its page, in a
// file compressed as Debian wants), every program's --help and --version, and the MIME types of
// LightWave's files the desktop entry opens.
#include "build_info.h"
#include "tests/support/child_process.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::vector<std::string> installed_programs() {
    std::vector<std::string> programs;
    std::stringstream list(TAVRIX_INSTALLED_PROGRAMS);
    for (std::string name; std::getline(list, name, ',');) programs.push_back(name);
    return programs;
}

// The page's text as a reader sees its words: roff's font changes ("\fB", "\f(CW") and the
// escapes help2man writes ("\,", "\/", "\&") taken out and "\-" read as "-", so that
// "\fB\-\-archive\fR" reads "--archive".
std::string man_words(const std::string& page) {
    std::string words;
    for (size_t i = 0; i < page.size(); i++) {
        if (page[i] != '\\' || i + 1 >= page.size()) {
            words += page[i];
            continue;
        }
        char escape = page[++i];
        if (escape == '-') {
            words += '-';
        } else if (escape == 'f' && i + 1 < page.size()) {
            i += page[i + 1] == '(' ? 3 : 1;
        } else if (escape != ',' && escape != '/' && escape != '&') {
            words += '\\';
            words += escape;
        }
    }
    return words;
}

// Every long option the text names ("--archive"): "--" after a space, a bracket, a bar or a
// comma, then lower-case letters and inner hyphens.
std::set<std::string> long_options(const std::string& text) {
    std::set<std::string> options;
    for (size_t at = text.find("--"); at != std::string::npos; at = text.find("--", at + 2)) {
        if (at > 0 && std::string(" \n\t[(|,").find(text[at - 1]) == std::string::npos) continue;
        size_t end = at + 2;
        while (end < text.size() && ((text[end] >= 'a' && text[end] <= 'z') || text[end] == '-')) end++;
        while (end > at + 2 && text[end - 1] == '-') end--;
        if (end > at + 2) options.insert(text.substr(at, end - at));
    }
    return options;
}

} // namespace

class PackageTest : public ::testing::Test {
  protected:
    TempDir dir;

    ChildRun run(const std::vector<std::string>& arguments) { return child_run(arguments, {}, "", dir.path()); }
};

TEST_F(PackageTest, EveryInstalledProgramHasHelpVersionAndAManualPageNamingItsOptions) {
    std::vector<std::string> programs = installed_programs();
    ASSERT_GE(programs.size(), 4u) << TAVRIX_INSTALLED_PROGRAMS;
    for (const std::string& program : programs) {
        SCOPED_TRACE(program);
        ChildRun version = run({child_build_path(program), "--version"});
        EXPECT_EQ(version.exit_code, 0);
        EXPECT_EQ(version.out, "tavrix " TAVRIX_VERSION "\n");
        ChildRun help = run({child_build_path(program), "--help"});
        EXPECT_EQ(help.exit_code, 0);
        EXPECT_EQ(help.out.rfind("Usage: " + program + " ", 0), 0u) << help.out.substr(0, 80);

        std::string gz = std::string(TAVRIX_MAN_DIR) + "/" + program + ".1.gz";
        std::vector<uint8_t> bytes = read_file_bytes(gz);
        ASSERT_GE(bytes.size(), 10u) << gz << " is not made";
        // gzip -n: no file name (FLG bit 3) and no time (MTIME, bytes 4 to 7) in the header, so
        // that the same source gives the same package.
        EXPECT_EQ(bytes[3] & 0x08, 0) << "the page's gzip header holds a file name";
        EXPECT_EQ(bytes[4] | bytes[5] | bytes[6] | bytes[7], 0) << "the page's gzip header holds a time";
        ChildRun page = run({TAVRIX_GZIP, "-dc", gz});
        ASSERT_EQ(page.exit_code, 0) << page.err;
        std::string words = man_words(page.out);
        std::string upper;
        for (char c : program) upper += static_cast<char>(toupper(static_cast<unsigned char>(c)));
        EXPECT_NE(words.find(".TH " + upper + " \"1\""), std::string::npos) << "no .TH line for section 1";
        EXPECT_NE(words.find(program + " - "), std::string::npos) << "no NAME line";
        EXPECT_NE(words.find("Tavrix " TAVRIX_VERSION), std::string::npos);
        std::set<std::string> options = long_options(help.out);
        EXPECT_TRUE(options.count("--help") && options.count("--version"));
        for (const std::string& option : options)
            EXPECT_NE(words.find(option), std::string::npos) << option << " is on --help but not on the page";
    }
}

// An option a program does not know is said in one line that names it, with where the help is,
// as GNU's programs say it: the whole usage text would bury the line.
TEST_F(PackageTest, EveryInstalledProgramSaysAnUnknownOptionInOneLine) {
    for (const std::string& program : installed_programs()) {
        for (const char* option : {"--bogus", "-x"}) {
            SCOPED_TRACE(program + " " + option);
            ChildRun result = run({child_build_path(program), option});
            EXPECT_EQ(result.exit_code, 2);
            EXPECT_EQ(result.err,
                      program + ": unknown option '" + option + "'\nTry '" + program + " --help'.\n");
            EXPECT_EQ(result.out, "");
        }
    }
}

// The MIME types the desktop entry opens are the ones the MIME file describes, and
// shared-mime-info's own compiler takes that file and makes its name and content rules.
TEST_F(PackageTest, TheMimeTypesCompileAndTheDesktopEntryOpensThem) {
    std::vector<uint8_t> desktop = read_file_bytes(TAVRIX_SOURCE_DIR "/packaging/tavrix.desktop");
    std::string entry(desktop.begin(), desktop.end());
    EXPECT_NE(entry.find("\nExec=tavrix %F\n"), std::string::npos);
    EXPECT_NE(entry.find("\nMimeType=image/x-lws;image/x-lwo;\n"), std::string::npos);

    std::vector<uint8_t> xml = read_file_bytes(TAVRIX_SOURCE_DIR "/packaging/tavrix.xml");
    if (std::string(TAVRIX_UPDATE_MIME_DATABASE).empty()) GTEST_SKIP() << "update-mime-database (shared-mime-info) is missing";
    dir.write("mime/packages/tavrix.xml", xml);
    ChildRun compiled = run({TAVRIX_UPDATE_MIME_DATABASE, dir.at("mime")});
    ASSERT_EQ(compiled.exit_code, 0) << compiled.err;
    std::vector<uint8_t> globs_bytes = read_file_bytes(dir.at("mime/globs2"));
    std::string globs(globs_bytes.begin(), globs_bytes.end());
    EXPECT_NE(globs.find(":image/x-lws:*.lws"), std::string::npos) << globs;
    EXPECT_NE(globs.find(":image/x-lwo:*.lwo"), std::string::npos) << globs;
    // The compiled magic: the type sections and the values they look for.
    std::vector<uint8_t> magic_bytes = read_file_bytes(dir.at("mime/magic"));
    std::string magic(magic_bytes.begin(), magic_bytes.end());
    for (const char* text : {"[50:image/x-lws]", "[50:image/x-lwo]", "LWSC", "FORM", "LWO2", "LWO3", "LWOB"})
        EXPECT_NE(magic.find(text), std::string::npos) << text;
}
