#include "tests/support/alloc_sweep.h"

#include "core/block.h"
#include "core/log.h"
#include "tests/support/child_process.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <execinfo.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <sstream>
#include <unordered_map>

namespace {

// Frames above block_alloc that name a call site: the allocation helpers of the object reader
// (object_alloc, and the SubPatch helpers over it) sit between block_alloc and the code that asks.
constexpr int SITE_FRAMES = 3;
constexpr int STACK_FRAMES = 32;
// Requests failed besides the first of every call site, spread evenly over the load.
constexpr int SPREAD = 48;
// Faults reported per kind and load; the rest are counted.
constexpr int REPORTED = 5;

typedef std::array<uintptr_t, SITE_FRAMES> SiteKey;

struct Heap {
    int calibrating;
    int frame_index; // the frame of block_alloc's caller in a backtrace taken in the heap hook
    int entry_next;  // block_alloc asks for its list entry right after a block it was given
    int calls;
    int fail_at; // 0: none
    int refused;
    std::vector<int> call_sites;
    std::map<SiteKey, int> site_ids;
    std::vector<SiteKey> sites;
    std::unordered_map<uintptr_t, int> block_site;
    void* calibration_frames[STACK_FRAMES];
    int calibration_depth;
} heap;

// The backtrace of the heap hook's caller, taken at the same depth for calibration and for sites.
__attribute__((noinline)) int heap_stack(void** frames) {
    return backtrace(frames, STACK_FRAMES);
}

int heap_site(void* const* frames, int depth) {
    SiteKey key = {};
    for (int i = 0; i < SITE_FRAMES && heap.frame_index + i < depth; i++)
        key[i] = reinterpret_cast<uintptr_t>(frames[heap.frame_index + i]);
    auto found = heap.site_ids.find(key);
    if (found != heap.site_ids.end()) return found->second;
    int id = static_cast<int>(heap.sites.size());
    heap.sites.push_back(key);
    heap.site_ids[key] = id;
    return id;
}

void* heap_alloc(size_t size) {
    if (heap.entry_next) {
        heap.entry_next = 0;
        return malloc(size);
    }
    void* frames[STACK_FRAMES];
    int depth = heap_stack(frames);
    if (heap.calibrating) {
        std::copy(frames, frames + depth, heap.calibration_frames);
        heap.calibration_depth = depth;
        return malloc(size);
    }
    int call = ++heap.calls;
    int site = heap_site(frames, depth);
    heap.call_sites.push_back(site);
    if (call == heap.fail_at) {
        heap.refused = 1;
        return nullptr;
    }
    void* block = malloc(size);
    if (block != nullptr) {
        heap.entry_next = 1;
        heap.block_site[reinterpret_cast<uintptr_t>(block)] = site;
    }
    return block;
}

// A caller of block_alloc whose return address is known to lie within it: the backtrace taken
// in the hook during its call says at which depth block_alloc's caller stands.
__attribute__((noinline)) void* heap_calibration_call(void) {
    void* block = block_alloc(1);
    asm volatile("" ::: "memory"); // keeps the call from becoming a jump
    return block;
}

void heap_calibrate(void) {
    heap.calibrating = 1;
    block_set_heap(heap_alloc);
    void* block = heap_calibration_call();
    block_set_heap(nullptr);
    heap.calibrating = 0;
    block_free(block);
    uintptr_t begin = reinterpret_cast<uintptr_t>(&heap_calibration_call);
    for (int i = 0; i < heap.calibration_depth; i++) {
        uintptr_t at = reinterpret_cast<uintptr_t>(heap.calibration_frames[i]);
        if (at > begin && at < begin + 256) {
            heap.frame_index = i;
            return;
        }
    }
    ADD_FAILURE() << "the caller of block_alloc is not in the heap hook's backtrace";
    heap.frame_index = 2;
}

void heap_start(int fail_at) {
    heap.entry_next = 0;
    heap.calls = 0;
    heap.fail_at = fail_at;
    heap.refused = 0;
    heap.call_sites.clear();
    block_set_heap(heap_alloc);
}

void heap_stop(void) {
    block_set_heap(nullptr);
}

// "function (file:line) <- ..." for each call site, by one run of addr2line on this program.
std::vector<std::string> site_names(const std::vector<int>& sites) {
    std::vector<std::string> names(sites.size());
    char program[4096] = {};
    if (readlink("/proc/self/exe", program, sizeof program - 1) <= 0) return names;
    std::vector<std::string> arguments = {"/usr/bin/addr2line", "-f", "-C", "-s", "-e", program};
    std::vector<size_t> owner; // the entry of names each address belongs to
    for (size_t i = 0; i < sites.size(); i++) {
        if (sites[i] < 0 || sites[i] >= static_cast<int>(heap.sites.size())) continue;
        for (uintptr_t at : heap.sites[static_cast<size_t>(sites[i])]) {
            Dl_info info = {};
            if (at == 0 || dladdr(reinterpret_cast<void*>(at), &info) == 0) continue;
            char offset[32];
            // The return address is the instruction after the call: one byte back is the call.
            snprintf(offset, sizeof offset, "0x%zx", static_cast<size_t>(at - 1 - reinterpret_cast<uintptr_t>(info.dli_fbase)));
            arguments.push_back(offset);
            owner.push_back(i);
        }
    }
    TempDir scratch;
    ChildRun run = child_run(arguments, {}, "", scratch.path());
    std::istringstream lines(run.out);
    std::string function, place;
    for (size_t n = 0; n < owner.size() && std::getline(lines, function) && std::getline(lines, place); n++) {
        std::string& name = names[owner[n]];
        name += (name.empty() ? "" : " <- ") + function + " (" + place + ")";
    }
    for (size_t i = 0; i < sites.size(); i++) {
        if (names[i].empty()) names[i] = "site " + std::to_string(sites[i]);
    }
    return names;
}

std::string site_name(int site) {
    return site_names({site})[0];
}

// With TAVRIX_SWEEP_SITES set: every call site of the load and how many requests it made.
void list_sites(const std::vector<int>& call_sites) {
    if (getenv("TAVRIX_SWEEP_SITES") == nullptr) return;
    std::map<int, int> counts;
    for (int site : call_sites) counts[site]++;
    std::vector<int> sites;
    for (const auto& entry : counts) sites.push_back(entry.first);
    std::vector<std::string> names = site_names(sites);
    for (size_t i = 0; i < sites.size(); i++) printf("  %5d x %s\n", counts[sites[i]], names[i].c_str());
}

bool mentions_memory(const std::vector<std::string>& lines) {
    for (std::string line : lines) {
        std::transform(line.begin(), line.end(), line.begin(), [](unsigned char c) { return std::tolower(c); });
        if (line.find("memory") != std::string::npos) return true;
    }
    return false;
}

// The first line that says memory ran out without naming names, or "".
std::string unnamed_memory_line(const std::vector<std::string>& lines, const std::string& names) {
    for (const std::string& line : lines) {
        if (mentions_memory({line}) && line.find(names) == std::string::npos) return line;
    }
    return "";
}

bool warned(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) {
        if (line.rfind("Warning", 0) == 0) return true;
    }
    return false;
}

std::string last_lines(const std::vector<std::string>& lines) {
    std::string text;
    size_t from = lines.size() > 6 ? lines.size() - 6 : 0;
    for (size_t i = from; i < lines.size(); i++) text += "\n    " + lines[i];
    return text.empty() ? " (nothing)" : text;
}

// The requests to fail: all, or the first of every site and a spread of the others.
std::vector<int> chosen_calls(const std::vector<int>& call_sites) {
    int count = static_cast<int>(call_sites.size());
    std::set<int> calls;
    if (sweep_full()) {
        for (int k = 1; k <= count; k++) calls.insert(k);
    } else {
        std::set<int> seen;
        for (int k = 1; k <= count; k++) {
            if (seen.insert(call_sites[static_cast<size_t>(k - 1)]).second) calls.insert(k);
        }
        for (int i = 1; i <= SPREAD && count > 0; i++) calls.insert(std::max(1, count * i / SPREAD));
    }
    return std::vector<int>(calls.begin(), calls.end());
}

// Where a block was made, for telling blocks left by design from forgotten ones: the line that
// called block_alloc and the line that called that function. The frame above them is left out,
// since the same record is made by more than one keyword's handler.
typedef std::array<uintptr_t, 2> MadeAt;

MadeAt made_at(int site) {
    if (site < 0) return {0, 0};
    const SiteKey& key = heap.sites[static_cast<size_t>(site)];
    return {key[0], key[1]};
}

// The sites of the blocks still held, as heap recorded them when it handed them out.
std::vector<int> held_sites(void) {
    std::vector<int> sites;
    int held = block_held_count();
    for (int i = 0; i < held; i++) {
        auto found = heap.block_site.find(reinterpret_cast<uintptr_t>(block_at(i)));
        sites.push_back(found != heap.block_site.end() ? found->second : -1);
    }
    return sites;
}

struct Faults {
    std::map<std::string, int> counts;
    // true when a fault of this kind is still to be reported in full
    bool count(const std::string& kind) { return ++counts[kind] <= REPORTED; }
};

} // namespace

int sweep_full(void) {
    const char* mode = getenv("TAVRIX_SWEEP");
    return mode != nullptr && std::string(mode) == "full";
}

// Every load goes through this one call, so that a block the load function makes itself has the
// same two return addresses above block_alloc in every run: called from two places, the inlined
// std::function call would give it two sites, and a block kept by design would look forgotten.
__attribute__((noinline)) static int sweep_call(const SweepLoad& load) {
    int status = load.load();
    asm volatile("" ::: "memory"); // keeps the call from becoming a jump
    return status;
}

// One load with request k failing, and the next one whole.
static void sweep_one(const SweepLoad& load, int k, int calls, const std::set<MadeAt>& kept,
                      LogCapture* log, Faults* faults) {
    const std::string at = load.name + ", request " + std::to_string(k) + " of " + std::to_string(calls);
    log->clear();
    heap_start(k);
    int status = sweep_call(load);
    heap_stop();
    int site = heap.refused ? heap.call_sites[static_cast<size_t>(k - 1)] : -1;
    if (!heap.refused) {
        if (faults->count("not reached")) ADD_FAILURE() << at << ": the load asked for only " << heap.calls << " blocks";
    } else if (status == 0 && !(load.forgiving && warned(log->lines))) {
        if (faults->count("loaded")) ADD_FAILURE() << at << " at " << site_name(site) << ": loaded as if whole" << last_lines(log->lines);
    } else if (!mentions_memory(log->lines)) {
        if (faults->count("silent")) ADD_FAILURE() << at << " at " << site_name(site) << ": no line says memory ran out" << last_lines(log->lines);
    }
    std::string unnamed = load.names.empty() ? "" : unnamed_memory_line(log->lines, load.names);
    if (!unnamed.empty() && faults->count("unnamed")) {
        ADD_FAILURE() << at << " at " << site_name(site) << ": \"" << unnamed << "\" does not name "
                      << load.names;
    }
    load.release();
    for (int held : held_sites()) {
        if (kept.count(made_at(held)) == 0 && faults->count("kept")) {
            ADD_FAILURE() << at << " at " << site_name(site) << ": a block made at " << site_name(held)
                          << " is held after the release";
        }
    }
    block_free_all();
    EXPECT_EQ(block_held_count(), 0) << at;
    heap_start(0);
    status = sweep_call(load);
    heap_stop();
    if ((status != 0 || heap.calls != calls) && faults->count("next")) {
        ADD_FAILURE() << at << " at " << site_name(site) << ": the next load gives " << status << " after "
                      << heap.calls << " requests" << last_lines(log->lines);
    }
    load.release();
    block_free_all();
}

SweepResult sweep_run(const SweepLoad& load) {
    SweepResult result;
    LogCapture log;
    log_set_echo(0);
    block_free_all();
    heap = Heap{};
    heap_calibrate();
    heap_start(0);
    int status = sweep_call(load);
    heap_stop();
    EXPECT_EQ(status, 0) << load.name << " does not load whole:" << last_lines(log.lines);
    std::vector<int> reference = heap.call_sites;
    result.calls = static_cast<int>(reference.size());
    load.release();
    std::vector<int> held = held_sites();
    std::set<MadeAt> kept;
    for (int site : held) kept.insert(made_at(site));
    block_free_all();
    Faults faults;
    for (int k : chosen_calls(reference)) {
        sweep_one(load, k, result.calls, kept, &log, &faults);
        result.tried++;
    }
    std::set<int> distinct(reference.begin(), reference.end());
    result.sites = static_cast<int>(distinct.size());
    for (const auto& [kind, count] : faults.counts) {
        if (count > REPORTED) ADD_FAILURE() << load.name << ": " << count - REPORTED << " more faults of the kind \"" << kind << "\"";
    }
    log_set_echo(1);
    printf("sweep %s: %d requests at %d call sites, %d failed in turn\n", load.name.c_str(), result.calls,
           result.sites, result.tried);
    list_sites(reference);
    return result;
}
