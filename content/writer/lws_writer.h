// LWS text builder: writes LightWave scene text laid out the way LightWave writes it, for the
// tests (each test shows its scene) and the show builder (the bundled show's scenes).
//
// Version 3 (LightWave 6 to 8) is the default, with CR LF line ends; versions 4 and later add the
// item ids that LightWave 9 writes after LoadObjectLayer's layer number, AddNullObject, AddLight
// and AddCamera. Numbers are written in their shortest exact form, so a float read back is the
// float written. The builder checks nothing: lws_line writes any text, malformed input included.
#pragma once

#include <string>
#include <vector>

struct LwsKey {
    float value = 0.0f;
    float time = 0.0f;    // seconds
    int shape = 3;        // 0 TCB, 1 Hermite, 2 Bezier, 3 linear, 4 stepped, 5 BEZ2
    float tension = 0.0f; // TCB
    float continuity = 0.0f;
    float bias = 0.0f;
    float param[4] = {}; // Hermite/Bezier: in, out tangent; BEZ2: in (time, value), out (time, value)
};

struct LwsEnvelopeText {
    std::vector<LwsKey> keys;
    int pre_behavior = 1; // 0 reset, 1 constant, 2 repeat, 3 oscillate, 4 offset repeat, 5 linear
    int post_behavior = 1;
};

// One form of an endomorph group: its name (spaces allowed) and weight over time.
struct LwsMorphForm {
    std::string name;
    LwsEnvelopeText weight;
};

struct LwsWriter {
    std::string text;
    int version = 3;
    std::string line_end = "\r\n";
    int items[4] = {}; // items written per kind (1 object, 2 light, 3 camera), for item ids
};

// Starts the text: "LWSC", the version line and a blank line.
void lws_begin(LwsWriter* writer, int version = 3, const std::string& line_end = "\r\n");
// The whole text, ended by a blank line: the reader never acts on a file's last line.
std::string lws_finish(LwsWriter* writer);

// Any line as given.
void lws_line(LwsWriter* writer, const std::string& line);
// "Keyword value", "Keyword a b", "Keyword x y z".
void lws_value(LwsWriter* writer, const std::string& keyword, float value);
void lws_pair(LwsWriter* writer, const std::string& keyword, int a, int b);
void lws_triple(LwsWriter* writer, const std::string& keyword, float x, float y, float z);
// "Keyword (envelope)" and the envelope block.
void lws_enveloped(LwsWriter* writer, const std::string& keyword, const LwsEnvelopeText& envelope);
// The envelope block alone, from "{ Envelope" to "}".
void lws_envelope(LwsWriter* writer, const LwsEnvelopeText& envelope);
// A constant envelope: one key at time 0.
LwsEnvelopeText lws_constant(float value);

// PreviewFirstFrame, PreviewLastFrame, PreviewFrameStep, FramesPerSecond.
void lws_timing(LwsWriter* writer, int first_frame, int last_frame, int frame_step, int frames_per_second);
// ViewZoomFactor then GridSize: unit_scale = 10 / grid_size x view_zoom.
void lws_grid(LwsWriter* writer, float view_zoom, float grid_size);

// Item lines; each makes the new item the current one.
void lws_object(LwsWriter* writer, const std::string& path, int layer = 1);
void lws_null_object(LwsWriter* writer, const std::string& name);
void lws_light(LwsWriter* writer, const std::string& name);
void lws_camera(LwsWriter* writer, const std::string& name);

// "<Kind>Motion", NumChannels and one Channel block per envelope (channel 0 first).
void lws_motion(LwsWriter* writer, const std::string& motion_keyword,
                const std::vector<LwsEnvelopeText>& channels);
// Nine channels (position, heading/pitch/bank in radians, scale), each a constant.
void lws_still_motion(LwsWriter* writer, const std::string& motion_keyword, const float position[3],
                      const float rotation[3], const float scale[3]);
// ParentItem with LightWave's item number: the kind digit and the 0-based number, in hex.
void lws_parent(LwsWriter* writer, int kind, int number);
// An endomorph group with its forms, as a MorphMixer plug-in block.
void lws_morph_group(LwsWriter* writer, const std::string& group, const std::vector<LwsMorphForm>& forms);
