// Data folders as an installed program meets them: a copy of the tavrix program of this build in
// PREFIX/bin, run as a child process from a folder of its own, finds the show's archive beside
// itself, else in PREFIX/share/tavrix, else in the current folder, says in the log which one it
// took, and lists where it looked when there is none.
#include "content/writer/lws_writer.h"
#include "tests/support/player_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

class DataTest : public PlayerTest {
  protected:
    std::string program;

    // Eight scenes of a tenth of a second packed into dir/Moonrise.TVX, and the program copied
    // to dir/prefix/bin, where /proc/self/exe names the copy.
    void SetUp() override {
        PlayerTest::SetUp();
        if (IsSkipped()) return;
        for (int slot = 0; slot < 8; slot++) {
            LwsWriter writer;
            lws_begin(&writer);
            lws_timing(&writer, 0, 3, 1, 30);
            lws_null_object(&writer, "Null");
            lws_camera(&writer, "Camera");
            dir.write("show/Demo/scns/" + std::to_string(slot) + ".lws", lws_finish(&writer));
        }
        pack_show();
        dir.write("work/.keep", "");
        dir.write("prefix/share/tavrix/.keep", "");
        program = dir.at("prefix/bin/tavrix");
        fs::create_directories(dir.at("prefix/bin"));
        fs::copy_file(tavrix, program);
        fs::permissions(program, fs::perms::owner_all);
    }

    // A short capture from dir/work with copies of the archive at the places given.
    ChildRun capture_with_archive_at(const std::vector<std::string>& places) {
        for (const std::string& place : places) fs::copy_file(dir.at("Moonrise.TVX"), dir.at(place));
        return child_run(
            {program, "--capture-frames", dir.at("frames"), "--resolution", "64x48", "--duration", "0.1"},
            environment, dir.at("work"), dir.path());
    }
};

TEST_F(DataTest, TheArchiveIsTakenBesideTheProgramThenFromTheSharedFolderThenFromTheCurrentOne) {
    struct Case {
        std::vector<std::string> places;
        std::string found;
    } cases[] = {
        {{"prefix/bin/Moonrise.TVX", "prefix/share/tavrix/Moonrise.TVX", "work/Moonrise.TVX"},
         "prefix/bin/Moonrise.TVX"},
        {{"prefix/share/tavrix/Moonrise.TVX", "work/Moonrise.TVX"}, "prefix/share/tavrix/Moonrise.TVX"},
        {{"work/Moonrise.TVX"}, "work/Moonrise.TVX"},
    };
    for (const Case& c : cases) {
        for (const char* place :
             {"prefix/bin/Moonrise.TVX", "prefix/share/tavrix/Moonrise.TVX", "work/Moonrise.TVX"})
            fs::remove(dir.at(place));
        ChildRun run = capture_with_archive_at(c.places);
        EXPECT_EQ(run.exit_code, 0) << c.found << "\n" << run.err;
        // The log names the archive by its real path, without "bin/../share".
        std::string line = "Archive: " + fs::canonical(dir.at(c.found)).string() + "\n";
        EXPECT_EQ(run.err.rfind(line, 0), 0u) << c.found << "\n" << run.err;
    }
}

TEST_F(DataTest, WithoutAnArchiveTheLogSaysWhereItWasLookedFor) {
    ChildRun run = capture_with_archive_at({});
    // No scene is anywhere: the show plays its red screens and says that nothing could be played.
    EXPECT_EQ(run.exit_code, 4) << run.err;
    std::string bin = fs::canonical(dir.at("prefix/bin")).string() + "/";
    std::string lines = "Moonrise.TVX is in none of these folders:\n  " + bin + "\n  " + bin +
                        "../share/tavrix/\n  " + fs::canonical(dir.at("work")).string() + "/\n";
    EXPECT_EQ(run.err.rfind(lines, 0), 0u) << run.err;
}
