// Why a load failed, in the few lines a summary or a message on screen has room for: the lines the
// load logged, its error lines ("Error ...") first, then the others (warnings, notes) in the order
// they came. A load warns of what it dropped on its way to the error that failed it ("envelope
// ends with the file ..." before "... is cut short ..."); the first line logged is the reason only
// when no error line was.
//
// It only chooses and orders lines of the log (core/log.h); it logs nothing.
#pragma once

#include "core/status.h"

#include <cstdint>

// Copies into lines (room lines of TEXT_SIZE) the lines logged since message number first that are
// not blank: the error lines first, then the others, as many as there is room for; the rest of
// the room is left blank. Returns the number of lines copied.
int load_reason_lines(int32_t first, char (*lines)[TEXT_SIZE], int room);
