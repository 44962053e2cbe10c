// The scene text as both scene readers take it: lines, words, numbers, object paths, the version
// line and the warnings about lines, counted by kind within each reader.
#include "scene/lws_text.h"

#include "core/text.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

class LwsTextTest : public ::testing::Test {
  protected:
    LogCapture log;
    FileBuffer file = {};
    std::string text;

    // file holds scene_text, named path.
    void use(const std::string& scene_text, const char* path = "test.lws") {
        use_in(&file, &text, scene_text, path);
    }
    static void use_in(FileBuffer* buffer, std::string* holder, const std::string& scene_text,
                       const char* path) {
        *holder = scene_text;
        *buffer = FileBuffer{};
        text_copy(buffer->path, sizeof buffer->path, path);
        buffer->data = reinterpret_cast<uint8_t*>(holder->data());
        buffer->size = static_cast<uint32_t>(holder->size());
    }
};

TEST(LwsParseTest, Integers) {
    struct Case {
        const char* word;
        int32_t expected;
    } cases[] = {
        {"29.97", 29},
        {"-12", -12},
        {"  42", 42},
        {"", 0},
        {"+5", 0},
        {"-", 0},
        {"7x", 7},
        {"99999999999", INT32_MAX},
        {"-99999999999", INT32_MIN},
        {"2147483647", INT32_MAX},
        {"-2147483648", INT32_MIN},
        {"0012", 12},
    };
    for (const Case& c : cases) EXPECT_EQ(lws_parse_int(c.word), c.expected) << c.word;
    EXPECT_EQ(lws_parse_int(nullptr), 0);
}

TEST(LwsParseTest, Reals) {
    struct Case {
        const char* word;
        float expected;
    } cases[] = {
        {"1.5", 1.5f},
        {"-0.25", -0.25f},
        {"  3", 3.0f},
        {"", 0.0f},
        {".5", 0.5f},
        {"12abc", 12.0f},
        {"0.1", 0.1f},
        {"1e3", 1000.0f},
        {"-2.5E-1", -0.25f},
        {"  -4e1", -40.0f},
        // Digits followed by d or D go to the standard conversion too, which stops at the letter.
        {"1.5d3", 1.5f},
        {"2D1", 2.0f},
        {"-", -0.0f},
        {"+1", 0.0f},
    };
    for (const Case& c : cases) EXPECT_EQ(lws_parse_float(c.word), c.expected) << c.word;
    EXPECT_EQ(lws_parse_float(nullptr), 0.0f);
    // Long fractions as LightWave writes them: seventeen multiplications by 0.1f cost a few
    // single-precision steps, the price of reading numbers the way the content was tuned with.
    EXPECT_NEAR(lws_parse_float("0.97975808382034302"), 0.97975808382034302, 1e-6);
    EXPECT_NEAR(lws_parse_float("-2.3748657703399658"), -2.3748657703399658, 1e-6);
}

TEST(LwsParseTest, Words) {
    struct Case {
        const char* line;
        std::vector<std::string> words;
    } cases[] = {
        {"Key 1 2", {"Key", "1", "2"}},
        {"   lead  runs   of  spaces ", {"lead", "runs", "of", "spaces"}},
        {"tab\tinside word", {"tab\tinside", "word"}},
        {"", {}},
        {"0 1 2 3 4 5 6 7 8 9 ten eleven twelve",
         {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "teneleventwelve"}},
    };
    char words[LWS_WORD_COUNT][TEXT_SIZE];
    for (int w = 0; w < LWS_WORD_COUNT; w++) strcpy(words[w], "stale");
    for (const Case& c : cases) {
        lws_split_words(c.line, words);
        for (int w = 0; w < LWS_WORD_COUNT; w++) {
            std::string expected = w < static_cast<int>(c.words.size()) ? c.words[w] : "";
            EXPECT_EQ(words[w], expected) << c.line << " word " << w;
        }
    }
}

TEST_F(LwsTextTest, LinesEndWithCrLfOrLfAndAreCutAt191Characters) {
    std::string long_line(250, 'x');
    use("a\r\nb\nc\rd\r\n" + long_line + "\r\nafter\nlast");
    LwsReader reader = {};
    lws_reader_start(&reader, &file);
    struct Expected {
        std::string line;
        int read; // 1: a line was read, the last one too; 0: the text had ended
    } expected[] = {{"a", 1},     {"b", 1},    {"c\rd", 1}, {std::string(191, 'x'), 1},
                    {"after", 1}, {"last", 1}, {"", 0},     {"", 0}};
    for (const Expected& e : expected) {
        EXPECT_EQ(lws_read_line(&reader), e.read) << e.line;
        EXPECT_EQ(reader.line, e.line);
    }
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0], "Warning : test.lws line 4: line longer than 191 characters, cut");
}

TEST_F(LwsTextTest, TheVersionIsTheNumberAfterTheHeader) {
    struct Case {
        std::string text;
        int32_t version;
    } cases[] = {
        {"LWSC\r\n3\r\n\r\n", 3}, {"LWSC\n5\nFirstFrame 1\n", 5}, {"LWSC\r\n1\r\n", 1},
        {"LWSC\r\n", 0},          {"LWSC extra\r\n2\r\n", 2}, // the header is the first word
        {"Hello\r\n3\r\n", 0},    {"lwsc\r\n3\r\n", 0},           {"", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        use(c.text);
        EXPECT_EQ(lws_text_version(&file), c.version);
    }
    EXPECT_EQ(lws_text_version(nullptr), 0);
    EXPECT_TRUE(log.lines.empty());
}

// Each reader counts its own warnings: two files read side by side say the first ten of a kind
// each, and each its own total, named by its own file and first line.
TEST_F(LwsTextTest, ReadersCountTheirWarningsApart) {
    FileBuffer other = {};
    std::string other_text;
    use(std::string(30, '\n'), "a.lws");
    use_in(&other, &other_text, std::string(30, '\n'), "b.lws");
    LwsReader a = {}, b = {};
    lws_reader_start(&a, &file);
    lws_reader_start(&b, &other);
    lws_read_line(&b); // b's warnings start a line later
    for (int i = 0; i < 12; i++) {
        lws_read_line(&a);
        lws_warn(&a, "fault %d", i);
        lws_read_line(&b);
        lws_warn(&b, "fault %d", i);
        if (i < 3) {
            lws_read_line(&b);
            lws_warn(&b, "other fault");
        }
    }
    lws_warn_totals(&a);
    lws_warn_totals(&b);
    std::vector<std::string> said_a, said_b;
    for (const std::string& line : log.lines)
        (line.find("a.lws") != std::string::npos ? said_a : said_b).push_back(line);
    ASSERT_EQ(said_a.size(), 11u);
    EXPECT_EQ(said_a[0], "Warning : a.lws line 1: fault 0");
    EXPECT_EQ(said_a[9], "Warning : a.lws line 10: fault 9");
    EXPECT_EQ(said_a[10], "Warning : a.lws: 2 more warnings like that of line 1 were not listed");
    ASSERT_EQ(said_b.size(), 14u);
    EXPECT_EQ(said_b[0], "Warning : b.lws line 2: fault 0");
    EXPECT_EQ(said_b[1], "Warning : b.lws line 3: other fault");
    EXPECT_EQ(said_b[13], "Warning : b.lws: 2 more warnings like that of line 2 were not listed");
    // A quiet reader says nothing and counts nothing; the totals start a new pass.
    log.clear();
    a.quiet = 1;
    lws_warn(&a, "fault %d", 0);
    lws_warn_totals(&a);
    a.quiet = 0;
    for (int i = 0; i < LWS_WARNINGS_SAID; i++) lws_warn(&a, "fault %d", i);
    lws_warn_totals(&a);
    EXPECT_EQ(log.lines.size(), static_cast<size_t>(LWS_WARNINGS_SAID));
}
