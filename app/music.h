// Music playback: the show's one music track, played from memory while the show runs.
//
// music_start loads the whole file with file_load and offers it to the audio layer first as a
// tracker module and, when that refuses it, as a compressed stream (MP3). Playback then runs by
// itself; nothing in the show waits for it or is timed by it. music_stop ends it, closes the
// audio layer and only then releases the file's memory block, which the decoders read until then.
//
// This module does not loop or schedule tracks and does not retry: a track that cannot be played
// leaves the show silent.
#pragma once

// Copies the track's path (at most 191 characters); null is ignored. A longer path is refused
// with "Music path too long: ..." and leaves no music, since a cut path would name another file.
void music_set_path(const char* path);

// 0 when playback started; -1 when the path is empty (nothing logged); -3 when the file cannot
// be loaded (the loader's message, once) or is neither a module nor a stream the decoders read
// ("Error : %s cannot be played: it is neither a tracker module nor an MP3 stream the player
// decodes !"). After -3 the audio layer stays started and a loaded file stays loaded until
// music_stop.
int music_start(void);

// Stops what plays, closes the audio layer and releases the file. 0; -1 when the path is empty.
int music_stop(void);

// The show paused (1) or going on (0): the music holds where it is and goes on from there.
void music_pause(int paused);

// The music moved to seconds from its start, in step with a show that was moved there. 0; -1
// when no music plays or the position cannot be reached.
int music_seek(double seconds);
