// The reason a failed load gives in the summary after the show and in the reload message: the
// error that failed it, before the warnings the load said on its way there.
#include "app/load_reason.h"

#include "core/log.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(LoadReasonTest, ErrorLinesComeBeforeTheWarningsThatWereLoggedFirst) {
    LogCapture log;
    struct Case {
        const char* name;
        std::vector<const char*> logged;
        std::vector<std::string> reason; // the room is three lines
    } cases[] = {
        {"a warning before the error",
         {"Warning : cut.lws line 9: envelope ends with the file after 0 of 3 keys",
          "Error : cut.lws is cut short: it ends inside the block at line 9, before the block's end"},
         {"Error : cut.lws is cut short: it ends inside the block at line 9, before the block's end",
          "Warning : cut.lws line 9: envelope ends with the file after 0 of 3 keys", ""}},
        {"only warnings, in their order",
         {"Warning : one", "", "Warning : two"},
         {"Warning : one", "Warning : two", ""}},
        {"more lines than room: the errors are kept",
         {"Warning : one", "Warning : two", "Warning : three", "Error while opening a.lwo !",
          "Error : there is a parsing problem with a.lws !"},
         {"Error while opening a.lwo !", "Error : there is a parsing problem with a.lws !", "Warning : one"}},
        {"nothing logged", {}, {"", "", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int32_t first = log_count();
        for (const char* line : c.logged) log_message("%s", line);
        char lines[3][TEXT_SIZE];
        int kept = load_reason_lines(first, lines, 3);
        std::vector<std::string> reason(lines, lines + 3);
        EXPECT_EQ(reason, c.reason);
        int expected = 0;
        for (const std::string& line : c.reason) expected += line.empty() ? 0 : 1;
        EXPECT_EQ(kept, expected);
    }
}
