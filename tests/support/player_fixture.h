// The player as a user starts it: the tavrix program of this build, and tavrix-pack to make its
// archive, run as child processes with argument vectors in a temporary folder. Suites that start
// the program derive their fixture from PlayerTest.
#pragma once

#include "tests/support/child_process.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

class PlayerTest : public ::testing::Test {
  protected:
    TempDir dir;
    std::string tavrix = child_build_path("tavrix");
    std::string pack = child_build_path("tavrix-pack");
    std::vector<std::string> environment; // added to every run of the player

    void SetUp() override {
        if (!file_exists(tavrix) || !file_exists(pack)) GTEST_SKIP() << "tavrix or tavrix-pack is not built";
        // Nothing of a drive C: on this machine may stand in for the show's content.
        dir.write("drive-c/.keep", "");
        environment = {"TAVRIX_DRIVE_C=" + dir.at("drive-c")};
    }

    // Packs everything under dir/show into dir/Moonrise.TVX, the archive play() names.
    void pack_show() {
        ChildRun packed =
            child_run({pack, "create", dir.at("Moonrise.TVX"), dir.at("show")}, {}, "", dir.path());
        ASSERT_EQ(packed.exit_code, 0) << packed.err;
    }

    // Runs the player in dir with arguments and the extra environment entries. Its archive is
    // dir/Moonrise.TVX, whether packed or not, never the one the build put beside the program.
    ChildRun play(const std::vector<std::string>& arguments, const std::vector<std::string>& extra = {}) {
        std::vector<std::string> all = {tavrix, "--archive", dir.at("Moonrise.TVX")};
        all.insert(all.end(), arguments.begin(), arguments.end());
        std::vector<std::string> env = environment;
        env.insert(env.end(), extra.begin(), extra.end());
        return child_run(all, env, dir.path(), dir.path());
    }
};
