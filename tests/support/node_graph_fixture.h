// An LWO3 object of one square whose surface is a node graph of every kind the LightWave look
// maps and of what it must survive: a Principled BSDF fed by a Mixer of a Color and an Image node,
// a Normal Map naming its image, an Invert loop, a connection to a node that is not there and a
// node kind the look leaves out. Its clip 1 and the Normal Map name image_name.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

std::vector<uint8_t> node_graph_object(const std::string& image_name);
