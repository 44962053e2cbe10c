// tavrix-pack as a user runs it: the program built beside this test (the build folder) is started
// with an argument vector, and the archives it writes are read back with the player's loader.
#include "core/block.h"
#include "storage/archive.h"
#include "storage/file.h"
#include "tests/support/child_process.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

std::string tool_path() {
    return child_build_path("tavrix-pack");
}

struct ToolRun {
    int status;
    std::string out;
    std::string err;
};

class PackToolTest : public ::testing::Test {
  protected:
    TempDir dir;

    void SetUp() override {
        if (!file_exists(tool_path())) GTEST_SKIP() << "tavrix-pack is not built at " << tool_path();
    }
    void TearDown() override {
        archive_close();
        block_free_all();
    }

    ToolRun run(const std::vector<std::string>& arguments) {
        std::vector<std::string> all = {tool_path()};
        all.insert(all.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (std::string& a : all) argv.push_back(a.data());
        argv.push_back(nullptr);
        std::string out = dir.at("stdout.txt"), err = dir.at("stderr.txt");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        pid_t pid = 0;
        int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        EXPECT_EQ(spawned, 0);
        int wait_status = 0;
        waitpid(pid, &wait_status, 0);
        std::vector<uint8_t> o = read_file_bytes(out), e = read_file_bytes(err);
        return {WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1, std::string(o.begin(), o.end()),
                std::string(e.begin(), e.end())};
    }

    // A show folder: a scene that packs, an object of noise that does not, an empty file.
    std::string make_show() {
        std::string scene;
        for (int i = 0; i < 200; i++) scene += "Key 0 " + std::to_string(i) + " 0 0 0\n";
        dir.write("show/Demo/scns/0.lws", scene);
        std::vector<uint8_t> noise(3000);
        uint32_t seed = 5;
        for (uint8_t& b : noise) b = static_cast<uint8_t>((seed = seed * 1103515245 + 12345) >> 16);
        dir.write("show/Demo/Objects/Ship.lwo", noise);
        dir.write("show/empty", "");
        return dir.at("show");
    }
};

TEST_F(PackToolTest, CreatesAnArchiveThePlayerReadsThenListsVerifiesAndExtracts) {
    std::string show = make_show();
    std::string archive = show + "/Moonrise.TVX"; // inside the folder: left out of itself
    ToolRun created = run({"create", archive, show});
    ASSERT_EQ(created.status, 0) << created.err;
    uintmax_t total = fs::file_size(show + "/Demo/scns/0.lws") + 3000;
    EXPECT_EQ(created.out, archive + ": 3 members, " + std::to_string(total) + " bytes in " +
                               std::to_string(fs::file_size(archive)) + " bytes\n" +
                               "It plays the bundled show's playlist.\n");
    // The same files give the same bytes (written over the archive, which stays left out).
    std::vector<uint8_t> first = read_file_bytes(archive);
    ASSERT_EQ(run({"create", archive, show}).status, 0);
    EXPECT_EQ(read_file_bytes(archive), first);

    ASSERT_EQ(archive_open(archive.c_str()), 0);
    FileBuffer buffer = {};
    char path[TEXT_SIZE] = "c:\\Demo\\scns\\0.lws";
    ASSERT_EQ(file_load(&buffer, path), 0);
    EXPECT_EQ(std::vector<uint8_t>(buffer.data, buffer.data + buffer.size),
              read_file_bytes(show + "/Demo/scns/0.lws"));
    archive_close();

    ToolRun listed = run({"list", archive});
    ASSERT_EQ(listed.status, 0) << listed.err;
    EXPECT_NE(listed.out.find("stored        3000       3000  \\Demo\\Objects\\Ship.lwo\n"),
              std::string::npos)
        << listed.out;
    EXPECT_NE(listed.out.find("PAK1 "), std::string::npos) << listed.out;
    EXPECT_NE(listed.out.find("  \\Demo\\scns\\0.lws\n"), std::string::npos) << listed.out;
    EXPECT_NE(listed.out.find("stored           0          0  \\empty\n"), std::string::npos) << listed.out;

    ToolRun verified = run({"verify", archive});
    EXPECT_EQ(verified.status, 0) << verified.err;
    EXPECT_EQ(verified.out, archive + ": all 3 members intact\n");

    std::string out = dir.at("ship.lwo");
    ASSERT_EQ(run({"extract", archive, "C:\\DEMO\\objects\\ship.lwo", out}).status, 0);
    EXPECT_EQ(read_file_bytes(out), read_file_bytes(show + "/Demo/Objects/Ship.lwo"));
}

// create says what the player will play from the archive, found as the player finds it.
TEST_F(PackToolTest, CreateSaysWhatTheArchivePlays) {
    const std::string scene = "LWSC\n3\n";
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> files; // under the folder packed
        std::string said;                                      // after the line of sizes
    } cases[] = {
        {"a show file", {{"tavrix.show", "a.lws\n"}, {"a.lws", scene}}, "It plays its show file \\tavrix.show.\n"},
        {"scenes",
         {{"Scenes/b.lws", scene}, {"Scenes/a.lws", scene}, {"Objects/box.lwo", "FORM"}},
         "It plays 2 scenes, one after another:\n  \\Scenes\\a.lws\n  \\Scenes\\b.lws\n"},
        {"no scene",
         {{"Objects/box.lwo", "FORM"}, {"notes.lws", "not a scene"}},
         "It holds no show file (tavrix.show) and no scene: the player has nothing to play in it.\n"},
    };
    int made = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string folder = "folder" + std::to_string(made++);
        for (const auto& file : c.files) dir.write(folder + "/" + file.first, file.second);
        ToolRun created = run({"create", dir.at("a.tvx"), dir.at(folder)});
        ASSERT_EQ(created.status, 0) << created.err;
        size_t sizes = created.out.find('\n');
        ASSERT_NE(sizes, std::string::npos) << created.out;
        EXPECT_EQ(created.out.substr(sizes + 1), c.said);
    }
}

TEST_F(PackToolTest, VerifyFindsDamagedMembers) {
    std::string show = make_show();
    std::string archive = dir.at("show.tvx");
    ASSERT_EQ(run({"create", archive, show}).status, 0);
    std::vector<uint8_t> image = read_file_bytes(archive);
    // The packed scene's checksum: it unpacks to zeros, which only a check of the sum notices.
    std::string signature = "PAK1";
    auto at = std::search(image.begin(), image.end(), signature.begin(), signature.end());
    ASSERT_NE(at, image.end());
    at[7] ^= 1;
    dir.write("damaged.tvx", image);
    ToolRun damaged = run({"verify", dir.at("damaged.tvx")});
    EXPECT_EQ(damaged.status, 1);
    EXPECT_NE(damaged.err.find("member \\Demo\\scns\\0.lws fails its checksum"), std::string::npos)
        << damaged.err;
    EXPECT_NE(damaged.err.find("1 of 3 members are damaged"), std::string::npos) << damaged.err;

    at[7] ^= 1;
    image[0] = 'X';
    dir.write("foreign.tvx", image);
    ToolRun foreign = run({"verify", dir.at("foreign.tvx")});
    EXPECT_EQ(foreign.status, 1);
    EXPECT_NE(foreign.err.find("Wrong archive signature"), std::string::npos) << foreign.err;
}

TEST_F(PackToolTest, WrongUseAndFailuresSayWhatIsWrong) {
    std::string show = make_show();
    struct Case {
        std::vector<std::string> arguments;
        int status;
        const char* on_stderr; // or on stdout, for --help
    } cases[] = {
        {{}, 2, "Usage: tavrix-pack create ARCHIVE DIR"},
        {{"pack", "a", "b"}, 2, "Usage:"},
        {{"list"}, 2, "Usage:"},
        {{"list", "--all", "x.tvx"}, 2, "tavrix-pack: unknown option '--all'\nTry 'tavrix-pack --help'.\n"},
        {{"--help"}, 0, "Exit codes: 0 done, 1 failed, 2 wrong command line."},
        {{"create", dir.at("x.tvx"), dir.at("nowhere")}, 1, "nowhere is not a folder"},
        {{"create", dir.at("no/folder/x.tvx"), show}, 1, "Cannot write archive file"},
        {{"list", dir.at("missing.tvx")}, 1, "Cannot open archive file"},
        {{"extract", dir.at("missing.tvx"), "\\a", dir.at("a")}, 1, "cannot extract from"},
    };
    for (const Case& c : cases) {
        ToolRun result = run(c.arguments);
        EXPECT_EQ(result.status, c.status) << (c.arguments.empty() ? "" : c.arguments[0]);
        const std::string& text = c.status == 0 ? result.out : result.err;
        EXPECT_NE(text.find(c.on_stderr), std::string::npos) << text;
    }
    std::string archive = dir.at("show.tvx");
    ASSERT_EQ(run({"create", archive, show}).status, 0);
    ToolRun missing = run({"extract", archive, "\\Demo\\nothing", dir.at("nothing")});
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("Missing file (\\Demo\\nothing) in archive !"), std::string::npos)
        << missing.err;
    EXPECT_FALSE(file_exists(dir.at("nothing")));
}

} // namespace
