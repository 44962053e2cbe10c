// The files one scene load could not find, said together at its end: each name once, objects
// before images, and one hint naming --content DIR and the variable of each drive or volume the
// names start with.
#include "storage/missing.h"

#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Named {
    int32_t kind;
    const char* name;
    const char* by; // null: the scene
};

} // namespace

TEST(MissingTest, ALoadSaysEachMissingNameOnceGroupedWithOneHint) {
    const std::string content_hint =
        "Hint : --content DIR names the folder to look for them in, by their file names, down its folders";
    struct Case {
        const char* what;
        std::vector<Named> added;
        std::vector<std::string> said;
    } cases[] = {
        {"relative names, repeated, images named before objects",
         {{MISSING_IMAGE, "Images\\sky.tga", "Objects\\dome.lwo"},
          {MISSING_OBJECT, "Objects\\ship.lwo", nullptr},
          {MISSING_OBJECT, "objects\\SHIP.lwo", nullptr},
          {MISSING_IMAGE, "Images\\sky.tga", "Objects\\other.lwo"},
          {MISSING_OBJECT, "Objects\\dock.lwo", nullptr}},
         {"Warning : a.lws: 2 objects are not there (null items stand in for them):", "  Objects\\ship.lwo",
          "  Objects\\dock.lwo", "Warning : a.lws: 1 image is not there (its surfaces are drawn without it):",
          "  Images\\sky.tga, named by Objects\\dome.lwo", content_hint}},
        {"one drive, named in either case",
         {{MISSING_OBJECT, "D:\\FreeStyle\\Colline.lwo", nullptr},
          {MISSING_OBJECT, "d:\\FreeStyle\\Ciel.lwo", nullptr}},
         {"Warning : a.lws: 2 objects are not there (null items stand in for them):",
          "  D:\\FreeStyle\\Colline.lwo", "  d:\\FreeStyle\\Ciel.lwo", content_hint,
          "  and TAVRIX_DRIVE_D=DIR the folder that stands for D: (unset: the root folder)"}},
        {"a drive and an Amiga volume whose variable is set",
         {{MISSING_OBJECT, "C:\\Dev\\cube.lwo", nullptr},
          {MISSING_IMAGE, "Work:Images/Sky", "C:\\Dev\\cube.lwo"}},
         {"Warning : a.lws: 1 object is not there (a null item stands in for it):", "  C:\\Dev\\cube.lwo",
          "Warning : a.lws: 1 image is not there (its surfaces are drawn without it):",
          "  Work:Images/Sky, named by C:\\Dev\\cube.lwo", content_hint,
          "  and TAVRIX_DRIVE_C=DIR the folder that stands for C: (unset: the root folder)",
          "  and TAVRIX_DRIVE_WORK=DIR the folder that stands for Work: (now /mnt/amiga)"}},
        {"named by a host path that the loader keeps with backslashes",
         {{MISSING_IMAGE, "Images\\sky.tga", "/home/me\\Objects\\ship.lwo"}},
         {"Warning : a.lws: 1 image is not there (its surfaces are drawn without it):",
          "  Images\\sky.tga, named by /home/me/Objects/ship.lwo", content_hint}},
        {"nothing missing", {}, {}},
    };
    ScopedEnv c_drive("TAVRIX_DRIVE_C", "");
    ScopedEnv d_drive("TAVRIX_DRIVE_D", "");
    ScopedEnv work("TAVRIX_DRIVE_WORK", "/mnt/amiga");
    LogCapture log;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        log.clear();
        missing_begin();
        for (const Named& named : c.added) EXPECT_EQ(missing_add(named.kind, named.name, named.by), 1);
        missing_report("a.lws");
        EXPECT_EQ(log.lines, c.said);
        // Reported is forgotten: a second report of the same load says nothing more.
        log.clear();
        missing_report("a.lws");
        EXPECT_TRUE(log.lines.empty());
        missing_end();
    }
}

// Outside a load nothing is kept: the caller says what it misses itself (an object loaded alone).
TEST(MissingTest, OutsideALoadNothingIsKept) {
    LogCapture log;
    EXPECT_EQ(missing_add(MISSING_OBJECT, "a.lwo", nullptr), 0);
    missing_begin();
    missing_begin();
    EXPECT_EQ(missing_add(MISSING_KINDS, "a.lwo", nullptr), 0);
    EXPECT_EQ(missing_add(MISSING_IMAGE, nullptr, nullptr), 0);
    EXPECT_EQ(missing_add(MISSING_IMAGE, "b.tga", nullptr), 1);
    missing_end(); // the inner load ends; the outer one still keeps its names
    EXPECT_EQ(missing_count(MISSING_IMAGE), 1);
    missing_end();
    EXPECT_EQ(missing_count(MISSING_IMAGE), 0);
    missing_report("a.lws");
    EXPECT_TRUE(log.lines.empty());
}
