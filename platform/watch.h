// File watching with inotify, so that a scene can be loaded again when one of its files changes.
//
// The caller names the files (host paths, as they were opened); the module watches the folder of
// each one for that name: editors and exporters often replace a file by writing another and
// renaming it over the first, which a watch on the file's own inode would miss. A change is a
// watched name closed after writing, created, moved in or out, deleted, or its folder going
// away; opening, reading or touching attributes only is none. Events lost to a full kernel queue
// count as a change, since any file may have changed meanwhile.
//
// watch_poll never blocks: the run driver asks once a frame and reloads when it answers 1. The
// module does not load anything, does not wait for a writer to finish a series of writes (a file
// written in several opens reports after each) and does not follow symbolic links to their
// targets' folders. Names are compared as the file system does, with case.
#pragma once

constexpr int WATCH_FILES = 256;  // files at most; a scene names its objects and pictures
constexpr int WATCH_FOLDERS = 64; // folders at most, each watched once for all its files

// 0; -1 when inotify cannot be started (logged). Release with watch_close; safe when closed.
// Opening again while open changes nothing.
int watch_open(void);
void watch_close(void);

// Watches the file at host_path (an absolute or relative host path, not a DOS path). Editors and
// exporters often replace a file by writing another and renaming it over the first, so the
// folder is watched for that name (IN_CLOSE_WRITE, IN_MOVED_TO, IN_CREATE, IN_DELETE ...),
// not only the file's inode. 0; -1 (not watched, logged) when the folder cannot be watched;
// -2 when the path is null. A file may be added more than once; it is watched once.
// The file itself need not exist yet. Also -1 (logged) before watch_open, for a path that names
// no file ("dir/") and beyond WATCH_FILES files or WATCH_FOLDERS folders (one message until the
// next watch_clear, so that a large scene does not fill the log).
int watch_add(const char* host_path);

// Forgets every watched file (the folders' watches are removed).
void watch_clear(void);

// Non-blocking: 1 when a watched file changed since the last call (all events waiting are
// consumed), 0 when none did or nothing is watched.
int watch_poll(void);

// Files and folders watched now, for tests.
int watch_file_count(void);
int watch_folder_count(void);
