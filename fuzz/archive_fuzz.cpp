// Fuzzes the archive reader: the input is the whole archive image. A few fixed names and the
// names of the first entries are extracted and looked up, so both the entry walk and the member
// data (stored and PAK1) are reached; the sanitizers catch any read past the image.
#include "core/block.h"
#include "core/log.h"
#include "storage/archive.h"

#include <cstddef>
#include <cstdint>

static void fuzz_extract(const char* name) {
    void* block = nullptr;
    uint32_t length = 0;
    if (archive_extract(&block, name, &length) == 0) block_free(block);
    archive_contains(name);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    log_set_echo(0);
    if (size > UINT32_MAX || archive_open_memory(data, static_cast<uint32_t>(size)) != 0) return 0;
    const char* fixed[] = {"\\a", "c:\\scenes\\intro.lws", "B", ""};
    for (const char* name : fixed) fuzz_extract(name);
    archive_member_count();
    for (int32_t index = 0; index < 4; index++) {
        ArchiveMemberInfo info;
        if (archive_member(index, &info) == 0) fuzz_extract(info.name);
    }
    archive_close();
    block_free_all();
    return 0;
}
