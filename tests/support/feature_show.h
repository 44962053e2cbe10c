// A small show of one's own that uses every feature the player reads, for the allocation sweep and
// the damaged-content table: written in code with the content writers, laid out as LightWave
// content (Scenes/, Objects/, Images/, music/) with a show file, and packed into a DAT1 archive.
//
//   Objects/surfaces.lwo  LWO2: a surface per mapping (planar x, y and z, cylindrical, spherical,
//                         cubic, front, UV with per-polygon UVs), a reflection, a second-image
//                         reflection, a transparent double-sided smooth surface and a scrolling
//                         texture; a UV map, endomorphs (MORF) and a SPOT map
//   Objects/target.lwo    its morph target (the same points, moved)
//   Objects/layers.lwo    three layers: faces, a SUBD cage and a PTCH cage, with pivots and parents
//   Objects/nodes.lwo     LWO3 with a node-graph surface and an ILBM picture
//   Objects/lw5.lwo       LWOB with a texture, a reflection image and detail polygons
//   Images/               TGA (colour-mapped run-length, 16-bit, 24-bit run-length, 32-bit
//                         run-length, greyscale), JPEG (baseline and progressive), PNG, BMP, GIF,
//                         PSD, ILBM and PBM
//   Scenes/title.lws      the overlay
//   Scenes/main.lws       LightWave 6 (version 3): morph target and amount, endomorphs, layers with
//                         SubPatch levels, LWO3, lights of every type with envelopes, a null
//                         parent, a parented camera with a zoom envelope, dissolve, every span
//                         shape and behaviour
//   Scenes/nine.lws       LightWave 9 (version 5), with item ids
//   Scenes/lw5a.lws       LightWave 5 (LWSC 1): old motions, envelopes and parents
//   Scenes/lw5b.lws       LightWave 5 interim (LWSC 2): per-channel keys, AddCamera
//   music/track.xm        a tracker module
//   tavrix.show           title, music, overlay, loop and the four scenes
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// Member names as the archive holds them ("\Scenes\main.lws") and their bytes.
typedef std::map<std::string, std::vector<uint8_t>> FeatureFiles;

FeatureFiles feature_show_files(void);

// Writes every file under folder (created as needed, "\" becoming "/").
void feature_show_write(const FeatureFiles& files, const std::string& folder);

// Packs the files into a DAT1 archive at path (members packed with PAK1 where that is smaller).
// true when written.
bool feature_show_pack(const FeatureFiles& files, const std::string& path);

// A scene of LightWave 5 (LWSC 1 or 2) of one object, for the scene sweeps and tables.
std::string feature_lw5_scene(int version, const std::string& object);
