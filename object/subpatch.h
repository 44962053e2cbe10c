// SubPatch refinement: the patch polygons of an object (POLS of type SUBD, LightWave 9 and later,
// or PTCH, LightWave 6 to 8) turned into ordinary polygons at load time, as Catmull-Clark
// surfaces refined uniformly to a level with OpenSubdiv.
//
// The reader hands over the cage: the patch polygons' point lists, whose polygon records it has
// filled (surface from PTAG) without triangles. Refinement appends the refined vertices to the
// object's points and the refined quads to its polygons and triangles (split as FACE polygons
// are, a fan around the first corner); the cage's own polygon records stay, with no triangles.
// Morph maps (MORF, and SPOT maps the reader made offsets of) are refined with the points, so
// endomorphs and morph targets still work; every UV map is refined face-varying and linear
// (LightWave's default for UV maps on SubPatches), per-polygon UVs (VMAD) included, and comes out
// as the reader gives UV maps: one UV per point plus per-polygon UVs where a corner differs.
// The FACE polygons of the object are left as they are.
//
// Level 0 draws the cage itself as polygons, as LightWave does. A level above
// SUBPATCH_MAX_LEVEL, or one whose quads would pass SUBPATCH_MAX_FACES, is lowered (warned), so a
// huge level cannot exhaust memory. Patch polygons Catmull-Clark cannot smooth (fewer than three
// corners, or one point twice), and a cage OpenSubdiv refuses, are drawn as the cage (warned).
//
// It does not refine adaptively, read creases or subpatch weight maps (MNVW), smooth
// by LightWave's own PTCH rules (PTCH cages are refined as Catmull-Clark too), nor change the
// FACE polygons that share points with the cage.
#pragma once

#include "object/object.h"

#include <cstdint>

constexpr int32_t SUBPATCH_DEFAULT_LEVEL = 2; // a scene item without a SubPatchLevel line
constexpr int32_t SUBPATCH_MAX_LEVEL = 8;
// Refined quads per object: 2^18 quads are half a million triangles, far beyond what plays
// smoothly, and keep OpenSubdiv's tables of all levels to some tens of megabytes.
constexpr int32_t SUBPATCH_MAX_FACES = 1 << 18;

// The patch polygons of one object as the reader found them. Face f is the object's polygon
// first_polygon + f; its vertex_counts[f] point indices follow those of the faces before it in
// vertices. The arrays are memory blocks owned by the cage: subpatch_cage_free releases them.
struct SubpatchCage {
    int32_t face_count;
    int32_t first_polygon;
    int32_t index_count;
    int32_t* vertex_counts;
    int32_t* vertices;
};

// Releases the cage's arrays and empties it. Null: nothing.
void subpatch_cage_free(SubpatchCage* cage);

// The level a cage of face_count faces with index_count corners can be refined to without passing
// the caps: level, or lower (down to 0). Clamps a negative level to 0.
int32_t subpatch_fit_level(int32_t level, int32_t index_count);

// Replaces the cage of object (whose every corner names one of its points) by its refinement at
// level (lowered to fit the caps) and sets object->subpatch_level to the level used and
// subpatch_point_count and subpatch_polygon_count to what it appended. path names
// the object in messages. 0; STATUS_FAILED when memory runs out (logged, naming path);
// STATUS_MISSING_ARGUMENT when an argument is null.
int subpatch_refine(ObjectRecord* object, const SubpatchCage* cage, int32_t level, const char* path);
