// What a PATH on the command line that names nothing the player plays is, said so that the user
// knows what to do: a picture (its kind and size, as the image loader reads it; the player shows
// pictures on objects' surfaces, and tavrix-info FILE says what one holds), a Modo object (LXOB,
// which the player does not read), an empty file, or anything else (not a scene, an object, a show
// file, a folder or an archive the player reads).
//
// It classifies nothing that plays (app/content.h does) and keeps nothing: the picture is decoded
// and let go at once.
#pragma once

// Says on the log why path plays nothing: one error line naming the path, a second one for a
// picture. Always STATUS_FAILED (-1), the status of content_plan for such a path.
int unplayable_say(const char* path);
