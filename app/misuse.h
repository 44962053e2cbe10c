// Misuse: what every program of the player's (tavrix and its tools) says of a command line it
// cannot take, in GNU's manner: one line that names what is wrong, then where the help is. The
// whole usage text would bury that line, and --help gives it to whoever wants it.
//
// This module keeps no state; it writes to the standard error stream alone.
#pragma once

// MISUSE_EXIT: the exit code of a wrong command line, in every program of the player's.
constexpr int MISUSE_EXIT = 2;

// "PROGRAM: " + format's text + "\n", then "Try 'PROGRAM --help'.\n", on the standard error
// stream; returns MISUSE_EXIT. A null program or format writes nothing.
int misuse_say(const char* program, const char* format, ...) __attribute__((format(printf, 2, 3)));
