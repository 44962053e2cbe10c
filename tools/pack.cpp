// tavrix-pack: builds, lists, checks and unpacks the DAT1 archives that the player reads.
//
// create ARCHIVE DIR   every file under DIR becomes a member named by its path relative to DIR,
//                      with backslashes and a leading backslash (DIR/Demo/scns/0.lws becomes
//                      \Demo\scns\0.lws, which the player finds for c:\Demo\scns\0.lws);
//                      then says what the player plays from it (app/content.h)
// list ARCHIVE         name, method, stored and unpacked size of every member
// verify ARCHIVE       extracts every member through the player's own code and checks it
// extract ARCHIVE MEMBER OUTFILE
//
// Exit codes: 0 done (for verify: every member intact), 1 failed, 2 wrong command line.
#include "app/content.h"
#include "app/misuse.h"
#include "app/showfile.h"
#include "build_info.h"
#include "core/block.h"
#include "core/text.h"
#include "storage/archive.h"
#include "storage/archive_write.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// In GNU's form ("Usage:", then "  or:" lines), which the build's manual page is made from.
const char USAGE[] = "Usage: tavrix-pack create ARCHIVE DIR\n"
                     "  or:  tavrix-pack list ARCHIVE\n"
                     "  or:  tavrix-pack verify ARCHIVE\n"
                     "  or:  tavrix-pack extract ARCHIVE MEMBER OUTFILE\n"
                     "  or:  tavrix-pack --help | --version\n";

const char HELP[] =
    "Builds, lists, checks and unpacks DAT1 archives, the files from which the Tavrix player\n"
    "reads a whole show.\n"
    "\n"
    "  create ARCHIVE DIR   Packs every file under DIR. A member is named by its path relative\n"
    "                       to DIR with backslashes and a leading backslash: DIR/Demo/scns/0.lws\n"
    "                       becomes \\Demo\\scns\\0.lws, which the player finds for\n"
    "                       c:\\Demo\\scns\\0.lws. Members are packed with PAK1 where that makes\n"
    "                       them smaller and stored otherwise, in sorted order, so the same files\n"
    "                       always give the same archive.\n"
    "  list ARCHIVE         Shows each member's method, stored size, unpacked size and name.\n"
    "  verify ARCHIVE       Extracts every member the way the player does and checks its length\n"
    "                       and checksum; exits with 0 only when every member is intact.\n"
    "  extract ARCHIVE MEMBER OUTFILE\n"
    "                       Writes one member (named as in the list, or as the player asks for\n"
    "                       it) to OUTFILE.\n"
    "\n"
    "Exit codes: 0 done, 1 failed, 2 wrong command line.\n";

int fail(const std::string& message) {
    fprintf(stderr, "tavrix-pack: %s\n", message.c_str());
    return 1;
}

// The archive's member name for a file: \ + the relative path with backslashes.
bool member_name(const fs::path& relative, std::string* name, std::string* problem) {
    name->clear();
    for (const fs::path& part : relative) {
        std::string text = part.string();
        if (text.find('\\') != std::string::npos) {
            *problem = "a backslash in " + relative.string() + " would read as a folder separator";
            return false;
        }
        *name += "\\" + text;
    }
    if (name->size() > static_cast<size_t>(TEXT_MAX)) {
        *problem = relative.string() + ": the member name would be longer than 191 characters";
        return false;
    }
    return true;
}

bool read_whole(const fs::path& path, std::vector<uint8_t>* bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

struct Collected {
    std::vector<std::string> names;
    std::vector<std::vector<uint8_t>> contents;
};

// Every regular file under folder but the archive being written (and its temporary file).
bool collect(const fs::path& folder, const fs::path& archive, Collected* files, std::string* problem) {
    std::error_code error;
    std::vector<fs::path> found;
    for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        std::error_code ignored;
        if (!it->is_regular_file(ignored)) continue;
        fs::path path = fs::absolute(it->path());
        if (fs::equivalent(path, archive, ignored) || path.string() == archive.string() + ".part") continue;
        found.push_back(it->path());
    }
    if (error) {
        *problem = "cannot read " + folder.string() + ": " + error.message();
        return false;
    }
    std::sort(found.begin(), found.end());
    for (const fs::path& path : found) {
        std::string name;
        if (!member_name(fs::relative(path, folder), &name, problem)) return false;
        std::vector<uint8_t> bytes;
        if (!read_whole(path, &bytes)) {
            *problem = "cannot read " + path.string();
            return false;
        }
        if (bytes.size() > UINT32_MAX) {
            *problem = path.string() + " is larger than an archive member can be";
            return false;
        }
        files->names.push_back(name);
        files->contents.push_back(std::move(bytes));
    }
    return true;
}

// What the player plays from the archive just written, found as the player finds it, so that a
// folder packed without its show file or scenes is noticed here rather than when it plays.
void say_plays(const char* archive_path) {
    ContentArchiveScenes found; // about 12 KB, on a tool's stack
    int status = archive_open(archive_path) == 0 ? content_archive_plays(&found) : STATUS_FAILED;
    archive_close();
    if (status != 0) return;
    if (found.plays == CONTENT_PLAYS_SHOW_FILE) printf("It plays its show file \\%s.\n", SHOWFILE_NAME);
    if (found.plays == CONTENT_PLAYS_BUNDLED) printf("It plays the bundled show's playlist.\n");
    if (found.plays == CONTENT_PLAYS_NOTHING)
        printf("It holds no show file (%s) and no scene: the player has nothing to play in it.\n", SHOWFILE_NAME);
    if (found.plays != CONTENT_PLAYS_SCENES) return;
    if (found.count > PLAYLIST_CAPACITY) {
        printf("It holds %d scenes, more than the %d a show plays.\n", found.count, PLAYLIST_CAPACITY);
        return;
    }
    printf("It plays %d scene%s, one after another:\n", found.count, found.count == 1 ? "" : "s");
    for (int32_t i = 0; i < found.count; i++) printf("  %s\n", found.scenes[i]);
}

int command_create(const char* archive_path, const char* folder) {
    if (!fs::is_directory(folder)) return fail(std::string(folder) + " is not a folder");
    Collected files;
    std::string problem;
    if (!collect(folder, fs::absolute(archive_path), &files, &problem)) return fail(problem);
    std::vector<ArchiveSource> sources(files.names.size());
    uint64_t total = 0;
    for (size_t i = 0; i < sources.size(); i++) {
        text_copy(sources[i].name, sizeof sources[i].name, files.names[i].c_str());
        sources[i].data = files.contents[i].data();
        sources[i].size = static_cast<uint32_t>(files.contents[i].size());
        total += sources[i].size;
    }
    int status = archive_write_file(archive_path, sources.data(), static_cast<int32_t>(sources.size()));
    if (status != 0) return fail(std::string("cannot create ") + archive_path);
    std::error_code error;
    printf("%s: %zu members, %llu bytes in %llu bytes\n", archive_path, sources.size(),
           static_cast<unsigned long long>(total),
           static_cast<unsigned long long>(fs::file_size(archive_path, error)));
    say_plays(archive_path);
    return 0;
}

// Opens the archive; the player's own messages say what went wrong.
bool open_archive(const char* path) {
    if (archive_open(path) != 0) return false;
    if (archive_member_count() < 0) {
        fail(std::string(path) + " is too short to be an archive");
        return false;
    }
    return true;
}

const char* method_name(int32_t method) {
    if (method == 0) return "stored";
    if (method == 1) return "PAK1";
    return "unknown";
}

int command_list(const char* archive_path) {
    if (!open_archive(archive_path)) return fail(std::string("cannot list ") + archive_path);
    int32_t count = archive_member_count();
    printf("%-7s %10s %10s  %s\n", "method", "stored", "unpacked", "name");
    for (int32_t i = 0; i < count; i++) {
        ArchiveMemberInfo info;
        if (archive_member(i, &info) != 0) return fail(std::string(archive_path) + " is damaged");
        printf("%-7s %10u %10u  %s\n", method_name(info.method), info.stored, info.unpacked, info.name);
    }
    return 0;
}

// Extracts the member as the player does and checks what came out; "" when it is intact.
std::string check_member(const ArchiveMemberInfo& info) {
    void* block = nullptr;
    uint32_t length = 0;
    int status = archive_extract(&block, info.name, &length);
    if (status != 0) return "cannot be extracted";
    uint32_t sum = 0;
    for (uint32_t i = 0; i < length; i++) sum += static_cast<const uint8_t*>(block)[i];
    block_free(block);
    if (info.method == 1 && !info.signed_pak) return "is not a PAK1 stream";
    if (length != info.unpacked) return "comes out with the wrong length";
    if (info.method == 1 && sum != info.checksum) return "fails its checksum";
    return "";
}

int command_verify(const char* archive_path) {
    if (!open_archive(archive_path)) return fail(std::string("cannot verify ") + archive_path);
    int32_t count = archive_member_count();
    int32_t bad = 0;
    std::set<std::string> seen;
    for (int32_t i = 0; i < count && archive_is_open(); i++) {
        ArchiveMemberInfo info;
        if (archive_member(i, &info) != 0) return fail(std::string(archive_path) + " is damaged");
        char key[TEXT_SIZE];
        text_copy(key, sizeof key, info.name);
        archive_normalize_name(key);
        std::string problem =
            seen.insert(key).second ? check_member(info) : "is hidden by an earlier member of the same name";
        if (problem.empty()) continue;
        fprintf(stderr, "tavrix-pack: %s: member %s %s\n", archive_path, info.name, problem.c_str());
        bad++;
    }
    if (!archive_is_open()) return fail(std::string(archive_path) + " is not an archive");
    if (bad > 0) return fail(std::to_string(bad) + " of " + std::to_string(count) + " members are damaged");
    printf("%s: all %d members intact\n", archive_path, count);
    return 0;
}

int command_extract(const char* archive_path, const char* member, const char* out_path) {
    if (!open_archive(archive_path)) return fail(std::string("cannot extract from ") + archive_path);
    void* block = nullptr;
    uint32_t length = 0;
    if (archive_extract(&block, member, &length) != 0) {
        return fail(std::string("cannot extract ") + member + " from " + archive_path);
    }
    FILE* out = fopen(out_path, "wb");
    bool written = out != nullptr && fwrite(block, 1, length, out) == length;
    if (out != nullptr) written = (fclose(out) == 0) && written;
    block_free(block);
    if (!written) {
        if (out != nullptr) remove(out_path);
        return fail(std::string("cannot write ") + out_path);
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; i++) {
        if (strcmp(argv[i], "--help") == 0 || strcmp(argv[i], "-h") == 0) {
            printf("%s\n%s", USAGE, HELP);
            return 0;
        }
        if (strcmp(argv[i], "--version") == 0 || strcmp(argv[i], "-v") == 0) {
            fputs(TAVRIX_VERSION_LINE, stdout);
            return 0;
        }
    }
    // Members and files are named without a leading dash; a lone "-" is no option.
    for (int i = 1; i < argc; i++) {
        if (argv[i][0] == '-' && argv[i][1] != '\0')
            return misuse_say("tavrix-pack", "unknown option '%s'", argv[i]);
    }
    std::string command = argc > 1 ? argv[1] : "";
    int status = -1;
    if (command == "create" && argc == 4) status = command_create(argv[2], argv[3]);
    if (command == "list" && argc == 3) status = command_list(argv[2]);
    if (command == "verify" && argc == 3) status = command_verify(argv[2]);
    if (command == "extract" && argc == 5) status = command_extract(argv[2], argv[3], argv[4]);
    archive_close();
    block_free_all();
    if (status >= 0) return status;
    fputs(USAGE, stderr);
    return 2;
}
