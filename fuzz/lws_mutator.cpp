#include "fuzz/lws_mutator.h"

#include "scene/lws.h"
#include "scene/lws5.h"
#include "scene/lws_read.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <utility>

constexpr uint32_t LWS_WHOLE_IN_EIGHT = 4;
constexpr int LWS_ATTEMPTS = 4;
// Runs of lines: a key is one or two lines, an envelope or a motion a few more.
constexpr uint32_t LWS_RUN_LIMIT = 8;
constexpr uint32_t LWS_CROSS_RUN_LIMIT = 16;

// Words the readers test outside their keyword tables.
static const char* const LWS_MORE_WORDS[] = {
    "LWSC",     "ViewZoomFactor", "GridSize",  "SubPatchLevel", "EndBehavior", "Pre/PostBehavior", "EndPlugin",
    "Plugin",   "ObjPlugin",      "{",         "}",             "Key",         "Behaviors",        "ShowObject",
    "LoadObject", "Channel",      "Envelope",
};

// Values at the edges of what the number parsers and the readers' checks take: saturating
// integers, floats beyond single precision, NaN, counts that would not fit, and the word that
// makes a value an envelope block.
static const char* const LWS_EDGES[] = {
    "0",          "-1",          "1",           "2",          "3",          "9",       "10",
    "255",        "256",         "65536",       "1000000",    "2147483647", "-2147483648", "4294967296",
    "99999999999999999999",      "1e38",        "-1e38",      "1e39",       "3.4e38",  "1e-45",
    "1e308",      "nan",         "inf",         "-inf",       "0.5",        "-0",      "(envelope)",
};

const char* lws_mutator_keyword(int32_t index) {
    if (index < 0) return nullptr;
    int32_t count = 0;
    while (lws_keyword_name(count) != nullptr) count++;
    if (index < count) return lws_keyword_name(index);
    index -= count;
    count = 0;
    while (lws5_keyword_name(count) != nullptr) count++;
    if (index < count) return lws5_keyword_name(index);
    index -= count;
    count = 0;
    while (lws_bone_keyword_name(count) != nullptr) count++;
    if (index < count) return lws_bone_keyword_name(index);
    index -= count;
    int32_t more = static_cast<int32_t>(sizeof LWS_MORE_WORDS / sizeof LWS_MORE_WORDS[0]);
    return index < more ? LWS_MORE_WORDS[index] : nullptr;
}

std::vector<LwsLine> lws_mutator_split(const uint8_t* data, size_t size) {
    std::vector<LwsLine> lines;
    const char* text = reinterpret_cast<const char*>(data);
    size_t at = 0;
    while (at < size) {
        const void* found = memchr(text + at, '\n', size - at);
        size_t newline = found != nullptr ? static_cast<size_t>(static_cast<const char*>(found) - text) : size;
        size_t end = newline;
        if (found != nullptr && end > at && text[end - 1] == '\r') end--;
        LwsLine line;
        line.text.assign(text + at, end - at);
        line.end.assign(text + end, found != nullptr ? newline + 1 - end : 0);
        lines.push_back(std::move(line));
        at = found != nullptr ? newline + 1 : size;
    }
    return lines;
}

std::string lws_mutator_join(const std::vector<LwsLine>& lines) {
    std::string text;
    for (size_t i = 0; i < lines.size(); i++) {
        text += lines[i].text;
        text += lines[i].end.empty() && i + 1 < lines.size() ? "\n" : lines[i].end;
    }
    return text;
}

// What one mutation works on.
struct LwsMutation {
    std::vector<LwsLine>* lines;
    MutatorRandom* random;
    MutatorBytes bytes;
    size_t budget;
};

static uint32_t lws_pick(LwsMutation* m, size_t count) {
    return mutator_random_below(m->random, static_cast<uint32_t>(count));
}

static uint32_t lws_keyword_count(void) {
    uint32_t count = 0;
    while (lws_mutator_keyword(static_cast<int32_t>(count)) != nullptr) count++;
    return count;
}

static const char* lws_pick_keyword(LwsMutation* m) {
    static const uint32_t count = lws_keyword_count();
    return lws_mutator_keyword(static_cast<int32_t>(lws_pick(m, count)));
}

static const char* lws_pick_edge(LwsMutation* m) {
    return LWS_EDGES[lws_pick(m, sizeof LWS_EDGES / sizeof LWS_EDGES[0])];
}

// A run of lines of lines (first and count), at least one line.
static void lws_pick_run(LwsMutation* m, const std::vector<LwsLine>& lines, uint32_t limit, size_t* first,
                         size_t* count) {
    *first = lws_pick(m, lines.size());
    *count = 1 + lws_pick(m, limit);
    if (*count > lines.size() - *first) *count = lines.size() - *first;
}

static int lws_op_duplicate(LwsMutation* m) {
    std::vector<LwsLine>& lines = *m->lines;
    if (lines.empty()) return -1;
    size_t first, count;
    lws_pick_run(m, lines, LWS_RUN_LIMIT, &first, &count);
    std::vector<LwsLine> run(lines.begin() + static_cast<std::ptrdiff_t>(first),
                             lines.begin() + static_cast<std::ptrdiff_t>(first + count));
    size_t at = lws_pick(m, lines.size() + 1);
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), run.begin(), run.end());
    return 0;
}

static int lws_op_delete(LwsMutation* m) {
    std::vector<LwsLine>& lines = *m->lines;
    if (lines.empty()) return -1;
    size_t first, count;
    lws_pick_run(m, lines, LWS_RUN_LIMIT, &first, &count);
    lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(first),
                lines.begin() + static_cast<std::ptrdiff_t>(first + count));
    return 0;
}

// The texts change places; the ends stay, so a last line without an end stays last.
static int lws_op_swap(LwsMutation* m) {
    std::vector<LwsLine>& lines = *m->lines;
    if (lines.size() < 2) return -1;
    std::swap(lines[lws_pick(m, lines.size())].text, lines[lws_pick(m, lines.size())].text);
    return 0;
}

// Where the words of a line are: the start and length of each run of non-spaces.
static std::vector<std::pair<size_t, size_t>> lws_words(const std::string& text) {
    std::vector<std::pair<size_t, size_t>> words;
    size_t at = 0;
    while (at < text.size()) {
        while (at < text.size() && text[at] == ' ') at++;
        size_t start = at;
        while (at < text.size() && text[at] != ' ') at++;
        if (at > start) words.push_back({start, at - start});
    }
    return words;
}

// The first word becomes a keyword of the readers or the first word of another line (a keyword of
// the version the text is written in); the indent before it and the words after it stay.
static int lws_op_keyword(LwsMutation* m) {
    std::vector<LwsLine>& lines = *m->lines;
    if (lines.empty()) return -1;
    std::string keyword = lws_pick_keyword(m);
    if (mutator_random_below(m->random, 2) == 0) {
        const std::string& other = lines[lws_pick(m, lines.size())].text;
        std::vector<std::pair<size_t, size_t>> words = lws_words(other);
        if (!words.empty()) keyword = other.substr(words[0].first, words[0].second);
    }
    std::string& text = lines[lws_pick(m, lines.size())].text;
    std::vector<std::pair<size_t, size_t>> words = lws_words(text);
    if (words.empty()) {
        text += keyword;
    } else {
        text.replace(words[0].first, words[0].second, keyword);
    }
    return 0;
}

// A number of a line (a word after the first, or the only word of a count line) at an edge.
static int lws_op_number(LwsMutation* m) {
    std::vector<LwsLine>& lines = *m->lines;
    if (lines.empty()) return -1;
    std::string& text = lines[lws_pick(m, lines.size())].text;
    std::vector<std::pair<size_t, size_t>> words = lws_words(text);
    if (words.empty()) return -1;
    size_t word = words.size() == 1 ? 0 : 1 + lws_pick(m, words.size() - 1);
    std::string value = lws_pick_edge(m);
    // Half the time a neighbour of the number instead: counts one above or below what was read.
    // strtoll saturates, so a word beyond 64 bits is at an edge already.
    long long number = strtoll(text.c_str() + words[word].first, nullptr, 10);
    if (mutator_random_below(m->random, 2) == 0 && number > LLONG_MIN && number < LLONG_MAX)
        value = std::to_string(number + (lws_pick(m, 2) == 0 ? 1 : -1));
    text.replace(words[word].first, words[word].second, value);
    return 0;
}

// A new line: a keyword and a value at an edge, where a line starts.
static int lws_op_new_line(LwsMutation* m) {
    std::vector<LwsLine>& lines = *m->lines;
    size_t at = lws_pick(m, lines.size() + 1);
    LwsLine line = {std::string(lws_pick_keyword(m)) + " " + lws_pick_edge(m), "\n"};
    if (!lines.empty()) line.end = lines[at < lines.size() ? at : at - 1].end;
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), std::move(line));
    return 0;
}

static int lws_op_bytes(LwsMutation* m) {
    std::vector<LwsLine>& lines = *m->lines;
    if (lines.empty()) return -1;
    std::string& text = lines[lws_pick(m, lines.size())].text;
    size_t size = text.size();
    text.resize(size + m->budget + 1);
    text.resize(m->bytes(reinterpret_cast<uint8_t*>(text.data()), size, text.size()));
    return 0;
}

typedef int (*LwsOperation)(LwsMutation* m);

static const LwsOperation LWS_OPERATIONS[] = {
    lws_op_duplicate, lws_op_delete, lws_op_swap,     lws_op_keyword, lws_op_keyword,
    lws_op_number,    lws_op_number, lws_op_new_line, lws_op_bytes,   lws_op_bytes,
};

// The prefix, then the lines, into data when it fits in max_size. The size, or 0.
static size_t lws_store(const uint8_t* prefix_bytes, size_t prefix, const std::vector<LwsLine>& lines,
                        uint8_t* data, size_t max_size) {
    std::string text = lws_mutator_join(lines);
    if (prefix + text.size() > max_size || prefix + text.size() == 0) return 0;
    memmove(data, prefix_bytes, prefix);
    memcpy(data + prefix, text.data(), text.size());
    return prefix + text.size();
}

size_t lws_mutator_mutate(uint8_t* data, size_t size, size_t max_size, uint32_t seed, size_t prefix,
                          MutatorBytes bytes) {
    MutatorRandom random = mutator_random_start(seed);
    if (size >= prefix && mutator_random_below(&random, 8) >= LWS_WHOLE_IN_EIGHT) {
        std::vector<LwsLine> unchanged = lws_mutator_split(data + prefix, size - prefix);
        uint32_t count = sizeof LWS_OPERATIONS / sizeof LWS_OPERATIONS[0];
        for (int attempt = 0; attempt < LWS_ATTEMPTS; attempt++) {
            std::vector<LwsLine> lines = unchanged;
            LwsMutation m = {&lines, &random, bytes, max_size > size ? max_size - size : 0};
            if (LWS_OPERATIONS[mutator_random_below(&random, count)](&m) != 0) continue;
            size_t written = lws_store(data, prefix, lines, data, max_size);
            if (written != 0) return written;
        }
    }
    return bytes(data, size, max_size);
}

size_t lws_mutator_cross_over(const uint8_t* first, size_t first_size, const uint8_t* second, size_t second_size,
                              uint8_t* out, size_t max_out, uint32_t seed, size_t prefix) {
    if (first_size < prefix || second_size < prefix) return 0;
    std::vector<LwsLine> lines = lws_mutator_split(first + prefix, first_size - prefix);
    std::vector<LwsLine> from = lws_mutator_split(second + prefix, second_size - prefix);
    if (from.empty()) return 0;
    MutatorRandom random = mutator_random_start(seed);
    LwsMutation m = {&from, &random, nullptr, 0};
    size_t start, count;
    lws_pick_run(&m, from, LWS_CROSS_RUN_LIMIT, &start, &count);
    size_t at = lws_pick(&m, lines.size() + 1);
    // Half the time the run takes the place of as many lines, so scenes do not only grow.
    size_t replaced = lws_pick(&m, 2) == 0 ? std::min(count, lines.size() - at) : 0;
    lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(at),
                lines.begin() + static_cast<std::ptrdiff_t>(at + replaced));
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), from.begin() + static_cast<std::ptrdiff_t>(start),
                 from.begin() + static_cast<std::ptrdiff_t>(start + count));
    return lws_store(first, prefix, lines, out, max_out);
}
