// What each key asks of the show, without a show: the run driver applies the commands.
#include "app/transport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

TEST(TransportTest, EachKeyOfTheListTurnsIntoItsCommandAndOthersIntoNone) {
    struct Case {
        unsigned int key;
        const char* listed; // its row in the key list, or null for a key that is not the transport's
        TransportAction action;
        int32_t amount;
    } cases[] = {
        {TRANSPORT_KEY_SPACE, "Space", TRANSPORT_PAUSE, 0},
        {TRANSPORT_KEY_LEFT, "Left, Right", TRANSPORT_SEEK_BY, -5000},
        {TRANSPORT_KEY_RIGHT, "Left, Right", TRANSPORT_SEEK_BY, 5000},
        {TRANSPORT_KEY_PAGE_UP, "Page Up/Down", TRANSPORT_STEP_SCENE, -1},
        {TRANSPORT_KEY_PAGE_DOWN, "Page Up/Down", TRANSPORT_STEP_SCENE, 1},
        {TRANSPORT_KEY_HOME, "Home", TRANSPORT_HOME, 0},
        {TRANSPORT_KEY_R, "R", TRANSPORT_RELOAD, 0},
        {TRANSPORT_KEY_F, "F", TRANSPORT_FULL_SCREEN, 0},
        {TRANSPORT_KEY_F1, "F1", TRANSPORT_KEY_LIST, 0},
        {TRANSPORT_KEY_COMMA, ", and .", TRANSPORT_STEP_FRAME, -1},
        {TRANSPORT_KEY_PERIOD, ", and .", TRANSPORT_STEP_FRAME, 1},
        {TRANSPORT_KEY_T, "T", TRANSPORT_TIMELINE, 0},
        {TRANSPORT_KEY_C, "C", TRANSPORT_NEXT_CAMERA, 0},
        // The run driver's own keys, Escape (the window's) and keys nobody uses.
        {0x4C, nullptr, TRANSPORT_NONE, 0}, // L
        {0x53, nullptr, TRANSPORT_NONE, 0}, // S
        {0x1B, nullptr, TRANSPORT_NONE, 0}, // Escape
        {0x26, nullptr, TRANSPORT_NONE, 0}, // Up
        {0x71, nullptr, TRANSPORT_NONE, 0}, // F2
        {0, nullptr, TRANSPORT_NONE, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.key));
        TransportCommand command = transport_command(c.key);
        EXPECT_EQ(command.action, c.action);
        EXPECT_EQ(command.amount, c.amount);
        if (c.listed == nullptr) continue;
        bool found = false;
        for (const TransportKey* row = TRANSPORT_KEYS; row->key != nullptr; row++)
            found = found || strcmp(row->key, c.listed) == 0;
        EXPECT_TRUE(found) << "the key list names " << c.listed;
    }
}
