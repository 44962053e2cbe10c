// Scene text: the lines of a LightWave scene file as both scene readers (scene/lws.h for
// LightWave 6 and later, scene/lws5.h for LightWave 5) take them: a line reader over the file,
// the splitting of a line into words, the numbers of words, object paths, and the warnings about
// lines, of which one kind is said a bounded number of times per pass.
//
// Everything a read keeps lives in its LwsReader, so reads of two scene files can go on at the
// same time. It knows no keyword and makes no record of the scene (scene/lws_read.h does); it
// allocates nothing.
//
// Input as it exists: lines end with CR LF or LF alone; a line longer than 191 characters is cut
// (logged); the last line is read whether or not a line end follows it.
#pragma once

#include "core/cursor.h"
#include "core/status.h"
#include "storage/file.h"

#include <cstdint>

constexpr int LWS_WORD_COUNT = 11; // words 0..10 of a line; later words run on into word 10
// Line warnings of one kind said in one pass over the lines; the rest are counted (lws_warn).
constexpr int32_t LWS_WARNINGS_SAID = 10;
// Kinds of warning counted apart in one pass; kinds beyond these are all said (the readers have
// fewer formats than this).
constexpr int LWS_WARNING_KINDS = 32;

// The warnings of one pass, by kind (their format): how many came and the line of the first.
struct LwsWarnings {
    const char* formats[LWS_WARNING_KINDS];
    int32_t first_line[LWS_WARNING_KINDS];
    int32_t count[LWS_WARNING_KINDS];
    int kinds;
};

// The line-level state of one read: where the text is, the current line and its words, and the
// warnings said so far in this pass.
struct LwsReader {
    const FileBuffer* file; // the scene text; its path names the file in messages
    Cursor cursor;          // next byte to read
    int32_t line_number;    // 1-based number of the line now in `line`
    int quiet;              // 1: no warnings about lines (a second pass reads them again)
    LwsWarnings warnings;
    char line[TEXT_SIZE];
    char words[LWS_WORD_COUNT][TEXT_SIZE];
};

// Points reader at the first byte of file (which must outlive the reads), line 0, the warnings
// of a new pass.
void lws_reader_start(LwsReader* reader, const FileBuffer* file);

// Reads the next line into reader->line: up to LF, without the LF and a CR just before it; at most
// 191 characters are kept and the rest of a longer line is skipped (logged unless quiet). Returns
// 1 when a line was read, 0 when the data had ended before it (line stays empty). Scenes saved by
// hand or cut by another tool often end without a line end; their last line counts all the same.
int lws_read_line(LwsReader* reader);

// Splits line at runs of spaces (only the space character) into words 0..10, every word emptied
// first. The characters of words after the eleventh are appended to the eleventh.
void lws_split_words(const char* line, char words[LWS_WORD_COUNT][TEXT_SIZE]);

// Decimal integer: leading spaces, an optional "-", digits up to the first non-digit ("29.97" is
// 29, "" is 0). Values beyond 32 bits saturate.
int32_t lws_parse_int(const char* word);

// Real: leading spaces, optional "-", digits, optional "." and digits, in single precision with
// the constant 0.1f per fraction digit; a word whose digits are followed by e, E, d or D is
// converted whole by strtod instead. "" is 0.
float lws_parse_float(const char* word);

// 1 when word index of the current line is text.
int lws_word_is(const LwsReader* reader, int index, const char* text);

// The path of the reader's file, for messages; "" without one.
const char* lws_file_name(const LwsReader* reader);

// "Warning : <file> line <n>: <text>", for content the reader drops or reads in its own way;
// nothing while reader->quiet is set. Of one kind (one format) only the first LWS_WARNINGS_SAID
// lines of a pass are said; lws_warn_totals says how many more there were.
void lws_warn(LwsReader* reader, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Once a pass is over: for each kind of warning that came more than LWS_WARNINGS_SAID times,
// "Warning : <file>: N more warnings like that of line L were not listed". The next pass counts
// afresh.
void lws_warn_totals(LwsReader* reader);

// The object path of an object line (the raw line: a path may hold spaces) after its first
// `fields` fields (each ended by a run of spaces), without the spaces around it, converted the
// way the content was laid out: a relative path gets backslashes up to its first dot (not one
// that starts with "."), and a path whose second character then is a backslash gets a second one
// after its first character.
void lws_object_path(const char* line, int fields, char out[TEXT_SIZE]);

// The format version of a scene text: the number on the line after "LWSC" (1 and 2 LightWave 5,
// 3 LightWave 6, 4 and up LightWave 9 and later); 0 for a text that does not start with "LWSC".
// Says nothing.
int32_t lws_text_version(const FileBuffer* file);

// 0 when the text starts as a scene does: "LWSC", then a line whose number is the format version
// (1 or more). Otherwise one line, "Error : <file> ...", says what is wrong (it is empty; it is no
// LightWave scene, by its first line or by a second line that is no version; it is cut short
// before its version), and STATUS_FAILED. For loads of content the user names, which refuse such
// a file rather than read it as an empty scene.
int lws_text_check(const FileBuffer* file);
