#include "storage/archive.h"

#include "core/block.h"
#include "core/cursor.h"
#include "core/log.h"
#include "core/text.h"
#include "storage/host_path.h"
#include "storage/pak.h"
#include "storage/path.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

// Entry fields before the name: next, method, length, a field the player does not read, offset.
constexpr uint32_t ARCHIVE_ENTRY_HEADER = 20;
constexpr uint32_t ARCHIVE_FIRST_ENTRY = 8;
// The smallest entry a writer can make: its fields and the empty name's zero byte. No image can
// hold more entries than its size allows at this size.
constexpr uint32_t ARCHIVE_SMALLEST_ENTRY = ARCHIVE_ENTRY_HEADER + 1;

// The archive's one working record: the whole file in one memory block, or none.
static struct {
    uint8_t* image;
    uint32_t size;
    char path[TEXT_SIZE]; // e.g. "Moonrise.TVX"
} archive;

// One member entry as read from the image.
struct ArchiveEntry {
    int32_t next;
    int32_t method;
    int32_t length;
    int32_t offset;
    char name[TEXT_SIZE];
};

// What the entry walk looks for: a normalised name, or else an index in file order.
struct ArchiveQuery {
    const char* name; // normalised, or null
    int32_t index;
};

int archive_close(void) {
    if (archive.image == nullptr) return -1;
    block_free(archive.image);
    archive.image = nullptr;
    archive.size = 0;
    return 0;
}

int archive_is_open(void) {
    return archive.image != nullptr ? 1 : 0;
}

// The image of a new archive; the player opens one at a time, so an earlier one is let go.
static int archive_take(uint32_t size, const char* path) {
    archive_close();
    archive.image = static_cast<uint8_t*>(block_alloc(size));
    if (archive.image == nullptr) return -5;
    archive.size = size;
    text_copy(archive.path, sizeof archive.path, path);
    return 0;
}

int archive_open(const char* path) {
    if (path == nullptr) return -2;
    archive_close();
    FILE* file = host_open(path, "rb");
    if (file == nullptr) {
        log_message("Cannot open archive file (%s)", path);
        return -1;
    }
    long length = -1;
    if (fseek(file, 0, SEEK_END) == 0) length = ftell(file);
    fseek(file, 0, SEEK_SET);
    int status = (length >= 0 && static_cast<unsigned long>(length) <= UINT32_MAX)
                     ? archive_take(static_cast<uint32_t>(length), path)
                     : -5;
    if (status == 0) archive.size = static_cast<uint32_t>(fread(archive.image, 1, archive.size, file));
    fclose(file);
    return status;
}

int archive_open_memory(const uint8_t* data, uint32_t size) {
    if (data == nullptr && size > 0) return -2;
    int status = archive_take(size, "(memory)");
    if (status == 0 && size > 0) memcpy(archive.image, data, size);
    return status;
}

void archive_normalize_name(char* name) {
    if (name != nullptr) path_key(name, name);
}

static int archive_signature_ok(void) {
    return archive.size >= 4 && memcmp(archive.image, "DAT1", 4) == 0;
}

// The signature check every reading operation starts with: a wrong one closes the archive.
static int archive_refuse_signature(const char* reported) {
    archive_close();
    log_message("Wrong archive signature on archive file (%s)", reported);
    return -7;
}

// Says in problem what is damaged; -8, since the member asked for cannot be found through it.
static int archive_damaged(char* problem, const char* format, ...) __attribute__((format(printf, 2, 3)));
static int archive_damaged(char* problem, const char* format, ...) {
    va_list args;
    va_start(args, format);
    vsnprintf(problem, TEXT_SIZE, format, args);
    va_end(args);
    return -8;
}

// Reads the entry at `at`; -8 with problem set when it does not lie wholly inside the image.
static int archive_read_entry(uint32_t at, int32_t index, int32_t count, ArchiveEntry* entry, char* problem) {
    if (static_cast<uint64_t>(at) + ARCHIVE_ENTRY_HEADER > archive.size)
        return archive_damaged(problem, "entry %d of %d lies past the end of the archive", index + 1, count);
    Cursor cursor;
    cursor_init(&cursor, archive.image, archive.size);
    cursor_seek(&cursor, at);
    entry->next = static_cast<int32_t>(cursor_u32_le(&cursor));
    entry->method = static_cast<int32_t>(cursor_u32_le(&cursor));
    entry->length = static_cast<int32_t>(cursor_u32_le(&cursor));
    cursor_skip(&cursor, 4);
    entry->offset = static_cast<int32_t>(cursor_u32_le(&cursor));
    uint32_t room = cursor_left(&cursor) < TEXT_SIZE ? cursor_left(&cursor) : TEXT_SIZE;
    const void* end = room > 0 ? memchr(cursor_here(&cursor), '\0', room) : nullptr;
    if (end == nullptr && room == TEXT_SIZE)
        return archive_damaged(problem, "entry %d of %d has a name longer than 191 characters", index + 1,
                               count);
    if (end == nullptr)
        return archive_damaged(problem, "entry %d of %d has a name that runs past the end", index + 1, count);
    text_copy(entry->name, sizeof entry->name, reinterpret_cast<const char*>(cursor_here(&cursor)));
    return 0;
}

static int archive_matches(const ArchiveQuery* query, int32_t index, const ArchiveEntry* entry) {
    if (query->name == nullptr) return index == query->index;
    char name[TEXT_SIZE];
    text_copy(name, sizeof name, entry->name);
    archive_normalize_name(name);
    return strcmp(name, query->name) == 0;
}

// Walks the entry chain in file order. 0 with the entry found; -8 with an empty problem when
// none matches; -8 with problem set when the chain is damaged before a match.
static int archive_walk(const ArchiveQuery* query, ArchiveEntry* entry, char* problem) {
    problem[0] = '\0';
    Cursor cursor;
    cursor_init(&cursor, archive.image, archive.size);
    cursor_seek(&cursor, 4);
    int32_t count = static_cast<int32_t>(cursor_u32_le(&cursor));
    if (cursor.failed) return archive_damaged(problem, "the member count is cut off");
    if (count < 0) return archive_damaged(problem, "the member count %d is negative", count);
    int32_t most = static_cast<int32_t>((archive.size - ARCHIVE_FIRST_ENTRY) / ARCHIVE_SMALLEST_ENTRY);
    int64_t at = ARCHIVE_FIRST_ENTRY;
    for (int32_t index = 0; index < count; index++) {
        if (index >= most)
            return archive_damaged(problem, "entry %d of %d cannot fit in the archive", index + 1, count);
        if (archive_read_entry(static_cast<uint32_t>(at), index, count, entry, problem) != 0) return -8;
        if (archive_matches(query, index, entry)) return 0;
        at += entry->next;
        if (index + 1 < count && (at < ARCHIVE_FIRST_ENTRY || at > archive.size))
            return archive_damaged(problem, "entry %d of %d leads outside the archive", index + 1, count);
    }
    return -8;
}

// Where a member's data lie: for method 1 the stream runs from offset to the end of the image,
// since its length is not recorded. -8 with problem set when the entry cannot be followed.
static int archive_member_data(const ArchiveEntry* entry, const uint8_t** data, uint32_t* available,
                               char* problem) {
    if (entry->method != 0 && entry->method != 1)
        return archive_damaged(problem, "unknown packing method %d", entry->method);
    int64_t end = static_cast<int64_t>(entry->offset) + (entry->method == 0 ? entry->length : 0);
    if (entry->offset < 0 || entry->length < 0 || end > archive.size)
        return archive_damaged(problem, "its data lie outside the archive");
    *data = archive.image + entry->offset;
    *available = entry->method == 0 ? static_cast<uint32_t>(entry->length) : archive.size - entry->offset;
    const char* stream_problem = nullptr;
    if (entry->method == 1 && pak_check_header(*data, *available, &stream_problem) != 0)
        return archive_damaged(problem, "%s", stream_problem);
    return 0;
}

// A copy of a stored member, or the unpacked bytes of a PAK1 member, in a block of its own.
static int archive_copy_out(const ArchiveEntry* entry, const uint8_t* data, uint32_t available,
                            uint8_t** block, uint32_t* length, char* problem) {
    uint32_t size = entry->method == 0 ? available : pak_unpacked_size(data, available);
    uint8_t* copy = static_cast<uint8_t*>(block_alloc(size));
    if (copy == nullptr) return -5;
    if (entry->method == 0) {
        if (size > 0) memcpy(copy, data, size);
    } else {
        const char* stream_problem = nullptr;
        if (pak_unpack(data, available, copy, size, &stream_problem) != 0) {
            block_free(copy);
            return archive_damaged(problem, "%s", stream_problem);
        }
    }
    *block = copy;
    *length = size;
    return 0;
}

// Normalises a request into wanted; 0 when it is longer than any stored name can be.
static int archive_wanted(const char* name, char* wanted) {
    if (!text_copy(wanted, TEXT_SIZE, name)) return 0;
    archive_normalize_name(wanted);
    return 1;
}

static int archive_report(int status, const char* name, const char* problem) {
    if (status == -5) log_message("Not enough memory");
    if (status == -8 && problem[0] == '\0') log_message("Missing file (%s) in archive !", name);
    if (status == -8 && problem[0] != '\0') log_message("Damaged archive file (%s): %s", name, problem);
    return status;
}

int archive_extract(void** block, const char* name, uint32_t* length) {
    if (block != nullptr) *block = nullptr;
    if (length != nullptr) *length = 0;
    if (block == nullptr || name == nullptr || length == nullptr) return -2;
    if (archive.image == nullptr) return -1;
    if (!archive_signature_ok()) return archive_refuse_signature(name);
    char wanted[TEXT_SIZE];
    char problem[TEXT_SIZE] = "";
    ArchiveEntry entry;
    const uint8_t* data = nullptr;
    uint32_t available = 0;
    ArchiveQuery query = {wanted, -1};
    int status = archive_wanted(name, wanted) ? archive_walk(&query, &entry, problem) : -8;
    if (status == 0) status = archive_member_data(&entry, &data, &available, problem);
    uint8_t* copy = nullptr;
    if (status == 0) status = archive_copy_out(&entry, data, available, &copy, length, problem);
    *block = copy;
    return archive_report(status, name, problem);
}

int archive_contains(const char* name) {
    if (name == nullptr || archive.image == nullptr || !archive_signature_ok()) return 0;
    char wanted[TEXT_SIZE];
    char problem[TEXT_SIZE];
    ArchiveEntry entry;
    ArchiveQuery query = {wanted, -1};
    return (archive_wanted(name, wanted) && archive_walk(&query, &entry, problem) == 0) ? 1 : 0;
}

int32_t archive_member_count(void) {
    if (archive.image == nullptr) return -1;
    Cursor cursor;
    cursor_init(&cursor, archive.image, archive.size);
    cursor_seek(&cursor, 4);
    int32_t count = static_cast<int32_t>(cursor_u32_le(&cursor));
    return cursor.failed ? -1 : count;
}

static void archive_describe(const ArchiveEntry* entry, ArchiveMemberInfo* info) {
    text_copy(info->name, sizeof info->name, entry->name);
    info->method = entry->method;
    info->stored = static_cast<uint32_t>(entry->length);
    if (entry->method == 0) info->unpacked = info->stored;
    if (entry->method != 1) return;
    const uint8_t* data = nullptr;
    uint32_t available = 0;
    char problem[TEXT_SIZE];
    if (archive_member_data(entry, &data, &available, problem) != 0) return;
    info->unpacked = pak_unpacked_size(data, available);
    info->checksum = pak_checksum(data, available);
    info->signed_pak = available >= 4 && memcmp(data, "PAK1", 4) == 0;
}

int archive_member(int32_t index, ArchiveMemberInfo* info) {
    if (info == nullptr) return -2;
    memset(info, 0, sizeof *info);
    if (archive.image == nullptr) return -1;
    if (!archive_signature_ok()) return archive_refuse_signature(archive.path);
    char problem[TEXT_SIZE] = "";
    ArchiveEntry entry;
    ArchiveQuery query = {nullptr, index};
    int status = index >= 0 ? archive_walk(&query, &entry, problem) : -8;
    if (status != 0) {
        if (problem[0] != '\0') log_message("Damaged archive file (%s): %s", archive.path, problem);
        return status;
    }
    archive_describe(&entry, info);
    return 0;
}
