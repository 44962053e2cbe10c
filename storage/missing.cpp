#include "storage/missing.h"

#include "core/log.h"
#include "core/text.h"
#include "storage/path.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

// Drives and volumes a hint names: a scene rarely names files on more than two or three.
constexpr int32_t MISSING_VOLUMES = 16;

static struct {
    int32_t depth;                // open missing_begin calls
    int32_t count[MISSING_KINDS]; // names met, kept or not
    char names[MISSING_KINDS][MISSING_CAPACITY][TEXT_SIZE];
    char named_by[MISSING_KINDS][MISSING_CAPACITY][TEXT_SIZE]; // "" for the scene itself
} missing_state;

// What the warning of each kind says after the count: what stands in for the files.
static const char* const MISSING_NOUNS[MISSING_KINDS][2] = {{"object", "objects"}, {"image", "images"}};
static const char* const MISSING_STAND_INS[MISSING_KINDS][2] = {
    {"a null item stands in for it", "null items stand in for them"},
    {"its surfaces are drawn without it", "their surfaces are drawn without them"},
};

static void missing_forget(void) {
    for (int32_t& count : missing_state.count) count = 0;
}

void missing_begin(void) {
    missing_state.depth++;
}

void missing_end(void) {
    if (missing_state.depth > 0) missing_state.depth--;
    if (missing_state.depth == 0) missing_forget();
}

int32_t missing_count(int32_t kind) {
    return kind >= 0 && kind < MISSING_KINDS ? missing_state.count[kind] : 0;
}

static int missing_kept(int32_t kind, const char* name) {
    int32_t kept =
        missing_state.count[kind] < MISSING_CAPACITY ? missing_state.count[kind] : MISSING_CAPACITY;
    for (int32_t i = 0; i < kept; i++) {
        if (text_equal_nocase(missing_state.names[kind][i], name)) return 1;
    }
    return 0;
}

int missing_add(int32_t kind, const char* name, const char* by) {
    if (missing_state.depth == 0 || kind < 0 || kind >= MISSING_KINDS || name == nullptr) return 0;
    if (missing_kept(kind, name)) return 1;
    int32_t* count = &missing_state.count[kind];
    if (*count < MISSING_CAPACITY) {
        text_copy(missing_state.names[kind][*count], TEXT_SIZE, name);
        text_copy(missing_state.named_by[kind][*count], TEXT_SIZE, by != nullptr ? by : "");
    }
    if (*count < INT32_MAX) (*count)++;
    return 1;
}

static void missing_report_kind(int32_t kind, const char* named_by) {
    int32_t count = missing_state.count[kind];
    if (count == 0) return;
    int plural = count == 1 ? 0 : 1;
    char shown[TEXT_SIZE];
    path_shown(named_by, shown);
    log_message("Warning : %s: %d %s %s not there (%s):", shown, count, MISSING_NOUNS[kind][plural],
                plural ? "are" : "is", MISSING_STAND_INS[kind][plural]);
    int32_t kept = count < MISSING_CAPACITY ? count : MISSING_CAPACITY;
    for (int32_t i = 0; i < kept; i++) {
        const char* by = missing_state.named_by[kind][i];
        path_shown(by, shown);
        log_message("  %s%s%s", missing_state.names[kind][i], by[0] != '\0' ? ", named by " : "", shown);
    }
    if (count > kept) log_message("  (and %d more)", count - kept);
}

// The volumes the kept names start with ("D", "Work"), each once whatever its case, into volumes.
static int32_t missing_volumes(char volumes[MISSING_VOLUMES][PATH_VOLUME_MAX + 1]) {
    int32_t found = 0;
    for (int32_t kind = 0; kind < MISSING_KINDS; kind++) {
        int32_t kept =
            missing_state.count[kind] < MISSING_CAPACITY ? missing_state.count[kind] : MISSING_CAPACITY;
        for (int32_t i = 0; i < kept && found < MISSING_VOLUMES; i++) {
            const char* name = missing_state.names[kind][i];
            int length = path_volume_length(name);
            if (length <= 0) continue;
            char volume[PATH_VOLUME_MAX + 1];
            text_copy_n(volume, sizeof volume, name, static_cast<size_t>(length - 1));
            int seen = 0;
            for (int32_t v = 0; v < found && !seen; v++) seen = text_equal_nocase(volumes[v], volume);
            if (!seen) text_copy(volumes[found++], PATH_VOLUME_MAX + 1, volume);
        }
    }
    return found;
}

// "TAVRIX_DRIVE_D=DIR names the folder that stands for D: (now the root folder)".
static void missing_hint_volume(const char* volume) {
    char variable[sizeof "TAVRIX_DRIVE_" + PATH_VOLUME_MAX] = "TAVRIX_DRIVE_";
    size_t used = strlen(variable);
    for (size_t i = 0; volume[i] != '\0' && used + 1 < sizeof variable; i++)
        variable[used++] = static_cast<char>(toupper(static_cast<unsigned char>(volume[i])));
    variable[used] = '\0';
    const char* folder = getenv(variable);
    int set = folder != nullptr && folder[0] != '\0';
    log_message("  and %s=DIR the folder that stands for %s: (%s%s)", variable, volume,
                set ? "now " : "unset: the root folder", set ? folder : "");
}

static void missing_hint(void) {
    log_message(
        "Hint : --content DIR names the folder to look for them in, by their file names, down its folders");
    char volumes[MISSING_VOLUMES][PATH_VOLUME_MAX + 1];
    int32_t count = missing_volumes(volumes);
    for (int32_t v = 0; v < count; v++) missing_hint_volume(volumes[v]);
}

void missing_report(const char* named_by) {
    if (missing_state.count[MISSING_OBJECT] == 0 && missing_state.count[MISSING_IMAGE] == 0) return;
    for (int32_t kind = 0; kind < MISSING_KINDS; kind++)
        missing_report_kind(kind, named_by != nullptr ? named_by : "");
    missing_hint();
    missing_forget();
}
