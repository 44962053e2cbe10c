/*
 * Builds a LightWave scene as text, one line at a time, in LwsWriter::text. Every line goes
 * through lws_line, which adds the line end chosen in lws_begin, so lws_begin comes first and
 * lws_finish last. Larger blocks are made of smaller ones: motions and morph forms contain
 * envelopes, and envelopes contain key lines. Items are counted per kind as they are added, and
 * those counts become the ids that lws_parent refers to.
 */
#include "content/writer/lws_writer.h"

#include <charconv>
#include <cstdio>

// Shortest text that reads back as the same float.
static std::string lws_number(float value) {
    // The shortest form of a float fits easily in 32 characters, so the error code is not looked
    // at. to_chars writes no terminating zero, hence the string is built from the end pointer.
    // 0.1f gives "0.1", and large values may come out with an exponent, such as "1e+10".
    char text[32];
    std::to_chars_result result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

void lws_begin(LwsWriter* writer, int version, const std::string& line_end) {
    writer->text.clear();
    // Version and line end have to be set before the first lws_line call below, which already uses
    // the line end. Clearing text and counts lets one writer be used for several scenes.
    writer->version = version;
    writer->line_end = line_end;
    for (int& count : writer->items) count = 0;
    lws_line(writer, "LWSC");
    lws_line(writer, std::to_string(version));
    lws_line(writer, "");
}

std::string lws_finish(LwsWriter* writer) {
    // This changes the writer too: a second call would add another blank line.
    lws_line(writer, "");
    return writer->text;
}

void lws_line(LwsWriter* writer, const std::string& line) {
    writer->text += line + writer->line_end;
}

void lws_value(LwsWriter* writer, const std::string& keyword, float value) {
    lws_line(writer, keyword + " " + lws_number(value));
}

void lws_pair(LwsWriter* writer, const std::string& keyword, int a, int b) {
    lws_line(writer, keyword + " " + std::to_string(a) + " " + std::to_string(b));
}

void lws_triple(LwsWriter* writer, const std::string& keyword, float x, float y, float z) {
    lws_line(writer, keyword + " " + lws_number(x) + " " + lws_number(y) + " " + lws_number(z));
}

// The six key parameters in the places where each shape keeps them.
static std::string lws_key_line(const LwsKey& key) {
    // Slots a shape does not use stay 0, so each key line has the same number of fields. A Hermite
    // key of value 2 at time 1 with tangents 0.5 and 0.25 becomes "  Key 2 1 1 0 0 0 0.5 0.25 0";
    // linear and stepped keys end in six zeros.
    float p[6] = {};
    switch (key.shape) {
    case 0:
        p[0] = key.tension;
        p[1] = key.continuity;
        p[2] = key.bias;
        break;
    case 1:
    case 2:
        p[3] = key.param[0];
        p[4] = key.param[1];
        break;
    case 5:
        for (int i = 0; i < 4; i++) p[i] = key.param[i];
        break;
    default:
        break;
    }
    std::string line =
        "  Key " + lws_number(key.value) + " " + lws_number(key.time) + " " + std::to_string(key.shape);
    for (float value : p) {
        line += ' ';
        line += lws_number(value);
    }
    return line;
}

void lws_envelope(LwsWriter* writer, const LwsEnvelopeText& envelope) {
    lws_line(writer, "{ Envelope");
    // The key count stands before the keys, so it is taken from the vector itself and cannot
    // disagree with the lines that follow.
    lws_line(writer, "  " + std::to_string(envelope.keys.size()));
    for (const LwsKey& key : envelope.keys) lws_line(writer, lws_key_line(key));
    lws_line(writer, "  Behaviors " + std::to_string(envelope.pre_behavior) + " " +
                         std::to_string(envelope.post_behavior));
    lws_line(writer, "}");
}

void lws_enveloped(LwsWriter* writer, const std::string& keyword, const LwsEnvelopeText& envelope) {
    lws_line(writer, keyword + " (envelope)");
    lws_envelope(writer, envelope);
}

LwsEnvelopeText lws_constant(float value) {
    LwsEnvelopeText envelope;
    LwsKey key;
    key.value = value;
    // Replaces the default linear shape with TCB; tension, continuity and bias stay 0.
    key.shape = 0;
    envelope.keys.push_back(key);
    return envelope;
}

void lws_timing(LwsWriter* writer, int first_frame, int last_frame, int frame_step, int frames_per_second) {
    lws_line(writer, "PreviewFirstFrame " + std::to_string(first_frame));
    lws_line(writer, "PreviewLastFrame " + std::to_string(last_frame));
    lws_line(writer, "PreviewFrameStep " + std::to_string(frame_step));
    lws_line(writer, "FramesPerSecond " + std::to_string(frames_per_second));
}

void lws_grid(LwsWriter* writer, float view_zoom, float grid_size) {
    lws_value(writer, "ViewZoomFactor", view_zoom);
    lws_value(writer, "GridSize", grid_size);
}

// " 2000000a" after the keyword from LightWave 9 on, nothing before; counts the item either way.
static std::string lws_item_id(LwsWriter* writer, int kind) {
    // kind indexes items, so it must be 0 to 3. The number before the increment is used, which
    // makes ids start at 0 for each kind.
    int number = writer->items[kind]++;
    if (writer->version < 4) return "";
    char id[16];
    snprintf(id, sizeof id, " %d%07x", kind, number);
    return id;
}

void lws_object(LwsWriter* writer, const std::string& path, int layer) {
    lws_line(writer, "LoadObjectLayer " + std::to_string(layer) + lws_item_id(writer, 1) + " " + path);
}

void lws_null_object(LwsWriter* writer, const std::string& name) {
    // Null objects share kind 1 with loaded objects: a null added after two objects is number 2.
    lws_line(writer, "AddNullObject" + lws_item_id(writer, 1) + " " + name);
}

void lws_light(LwsWriter* writer, const std::string& name) {
    lws_line(writer, "AddLight" + lws_item_id(writer, 2));
    lws_line(writer, "LightName " + name);
}

void lws_camera(LwsWriter* writer, const std::string& name) {
    lws_line(writer, "AddCamera" + lws_item_id(writer, 3));
    lws_line(writer, "CameraName " + name);
}

void lws_motion(LwsWriter* writer, const std::string& motion_keyword,
                const std::vector<LwsEnvelopeText>& channels) {
    lws_line(writer, motion_keyword);
    lws_line(writer, "NumChannels " + std::to_string(channels.size()));
    for (size_t i = 0; i < channels.size(); i++) {
        lws_line(writer, "Channel " + std::to_string(i));
        lws_envelope(writer, channels[i]);
    }
}

void lws_still_motion(LwsWriter* writer, const std::string& motion_keyword, const float position[3],
                      const float rotation[3], const float scale[3]) {
    std::vector<LwsEnvelopeText> channels;
    // The order of these three loops fixes the channel numbers: position 0 to 2, rotation 3 to 5,
    // scale 6 to 8. Each array must hold three values.
    for (int i = 0; i < 3; i++) channels.push_back(lws_constant(position[i]));
    for (int i = 0; i < 3; i++) channels.push_back(lws_constant(rotation[i]));
    for (int i = 0; i < 3; i++) channels.push_back(lws_constant(scale[i]));
    lws_motion(writer, motion_keyword, channels);
}

void lws_parent(LwsWriter* writer, int kind, int number) {
    char id[16];
    // Same digits as lws_item_id without the leading space, but written in every version. The
    // second object is kind 1, number 1, giving "ParentItem 10000001". The number is not compared
    // with the items added so far.
    snprintf(id, sizeof id, "%d%07x", kind, number);
    lws_line(writer, std::string("ParentItem ") + id);
}

void lws_morph_group(LwsWriter* writer, const std::string& group, const std::vector<LwsMorphForm>& forms) {
    lws_line(writer, "Plugin DisplacementHandler 1 LW_MorphMixer");
    lws_line(writer, "{ Group");
    lws_line(writer, "  " + std::to_string(forms.size()));
    lws_line(writer, "  \"" + group + "\"");
    // Each form has its own braces around the envelope's braces, all inside those of the group.
    // Names go between the quotes unchanged.
    for (const LwsMorphForm& form : forms) {
        lws_line(writer, "  { MorfForm");
        lws_line(writer, "    \"" + form.name + "\"");
        lws_line(writer, "    0");
        lws_envelope(writer, form.weight);
        lws_line(writer, "  }");
    }
    lws_line(writer, "}");
    lws_line(writer, "EndPlugin");
}
