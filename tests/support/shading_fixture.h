// Objects whose surfaces say everything the shading readers read (object/shading_read.h,
// object/shading_clip.h, object/shading_lwob.h), for the damaged-content table, the allocation
// sweep and the fuzz seeds: files of a content folder (paths relative to it, '/' separated),
// images included.
//
//   Objects/shading.lwo   LWO2: base channels with envelopes (ENVL: the colour's three, the
//                         luminosity's of three keys), VCOL, an image block on a clone
//                         (XREF) of a still clip, a procedural with its FUNC data, a gradient with
//                         more keys than a layer keeps, an image block on an image sequence
//                         (ISEQ, one of its three images missing) and a clip cloning itself
//   Objects/shading5.lwo  LWOB: levels, flags, a reflection image, a drawn planar image layer, a
//                         spherical one the classic fields leave out and a procedural layer with
//                         its parameters
//   Images/shade.tga, Images/seq1.tga, Images/seq3.tga
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

std::map<std::string, std::vector<uint8_t>> shading_fixture_files(void);
