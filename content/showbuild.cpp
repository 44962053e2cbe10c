// tavrix-showbuild: generates the bundled show Moonrise (scenes, objects and pictures) into a
// content folder, the tree that tavrix-pack turns into Moonrise.TVX.
//
// tavrix-showbuild OUTDIR      writes OUTDIR/Demo/scns, OUTDIR/Demo/objs and OUTDIR/Demo/images
// tavrix-showbuild --markdown  prints the show's scene list and feature table (docs/moonrise.md)
//
// Exit codes: 0 done, 1 failed, 2 wrong command line.
#include "content/show/show.h"
#include "content/show/show_features.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

static const char USAGE[] = "usage: tavrix-showbuild OUTDIR\n"
                            "       tavrix-showbuild --markdown\n"
                            "       tavrix-showbuild --help\n";

static const char HELP[] =
    "Generates Moonrise, the show the Tavrix player plays: eight LightWave scenes with their\n"
    "LWO2 objects and TGA and JPEG pictures, all made in code. The same files come out of every\n"
    "run.\n"
    "\n"
    "  OUTDIR       Writes OUTDIR/Demo/scns/0.lws .. 7.lws, OUTDIR/Demo/objs/*.lwo and\n"
    "               OUTDIR/Demo/images/*. Those three folders are generated whole: whatever\n"
    "               else they held is removed first. The music (Demo/music) is tavrix-music's.\n"
    "  --markdown   Prints the scene list and the table of which scene shows which feature of\n"
    "               the player, as kept in docs/moonrise.md.\n"
    "\n"
    "Exit codes: 0 done, 1 failed, 2 wrong command line.\n";

static int showbuild_fail(const std::string& message) {
    fprintf(stderr, "tavrix-showbuild: %s\n", message.c_str());
    return 1;
}

// Writes beside the target and renames, so that a failed run leaves no cut file that a later
// build would take for finished.
static bool showbuild_write(const fs::path& path, const std::vector<uint8_t>& bytes, std::string* problem) {
    fs::path part = path;
    part += ".part";
    {
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out) {
            *problem = "cannot write " + path.string();
            return false;
        }
    }
    std::error_code error;
    fs::rename(part, path, error);
    if (error) {
        *problem = "cannot write " + path.string() + ": " + error.message();
        return false;
    }
    return true;
}

static int showbuild_run(const fs::path& out) {
    std::error_code error;
    for (const char* folder : {"Demo/scns", "Demo/objs", "Demo/images"}) {
        fs::remove_all(out / folder, error);
        if (!error) fs::create_directories(out / folder, error);
        if (error)
            return showbuild_fail("cannot prepare " + (out / folder).string() + ": " + error.message());
    }
    std::vector<ShowFile> files = show_build();
    size_t total = 0;
    for (const ShowFile& file : files) {
        std::string problem;
        if (!showbuild_write(out / file.path, file.bytes, &problem)) return showbuild_fail(problem);
        total += file.bytes.size();
    }
    printf("tavrix-showbuild: %zu files, %zu bytes, in %s\n", files.size(), total,
           (out / "Demo").string().c_str());
    return 0;
}

int main(int argc, char** argv) {
    if (argc == 2 && (strcmp(argv[1], "--help") == 0 || strcmp(argv[1], "-h") == 0)) {
        fputs(HELP, stdout);
        fputs(USAGE, stdout);
        return 0;
    }
    if (argc == 2 && strcmp(argv[1], "--markdown") == 0) {
        fputs(show_markdown().c_str(), stdout);
        return 0;
    }
    if (argc != 2 || argv[1][0] == '-') {
        fputs(USAGE, stderr);
        return 2;
    }
    return showbuild_run(argv[1]);
}
