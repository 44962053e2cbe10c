// Objects of the bundled show, modelled in code: sea, hills, stars, moon and halo, the title and
// its band, the pier with its lamps, boats, a town skyline, the lighthouse on its rock, an old
// town street with a tram and neon signs, the quay with a stone mask on a carved plinth and a
// buoy, a rooftop with a weather vane and chimney mist, clouds, and a shooting star.
//
// Each object is a ShowMesh named as its file will be (Demo/objs/<name>.lwo). Images are named
// by their absolute content path ("C:/Demo/images/moon.jpg"), the form the player finds on disk
// under the C: drive and in the show's archive alike. Objects know nothing of the scenes that
// place them.
#pragma once

#include "content/show/show_mesh.h"

#include <string>
#include <vector>

struct ShowObject {
    std::string name; // file name without folder and extension
    ShowMesh mesh;
};

// Every object of the show, in a fixed order.
std::vector<ShowObject> show_objects(void);

// Where the title's strokes end: the title object spans x from 0 to this (y 0 to SHOW_TITLE_HEIGHT).
float show_title_width(void);
constexpr float SHOW_TITLE_HEIGHT = 0.42f;

// The pier's lamp heads, in the pier object's (and scene's) coordinates: lamp i stands at
// show_lamp_position(i), i from 0 to SHOW_LAMPS - 1.
constexpr int SHOW_LAMPS = 6;
Vec3 show_lamp_position(int lamp);
