/*
 * Composes the show's scenes, objects and pictures as files in memory. Each scene function fills a
 * SceneSpec with objects, lights and a camera whose motions are keyed in seconds, and scene_text
 * turns a spec into LightWave scene text through the writer. Items refer to each other by their
 * position in the spec's object list, so the order of the add calls matters. show_build checks
 * that the object names exist, then gathers scenes, meshes and pictures; show_scene_triangles
 * counts from the same specs.
 */
#include "content/show/show.h"

#include "content/show/show_objects.h"
#include "content/writer/lws_writer.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>

namespace {

const float PI = 3.14159265358979f;
const float TURN = 2.0f * PI;

// What a channel does before its first key and after its last. RESET gives zero, CONSTANT holds
// the end value, and OFFSET_REPEAT adds the change of one cycle at each repeat.
enum Behavior { RESET = 0, CONSTANT = 1, REPEAT = 2, OSCILLATE = 3, OFFSET_REPEAT = 4, LINEAR = 5 };
// A key's shape governs the span that leads up to it, not the one after it. A linear move from A
// to B therefore marks B as LINEAR_SPAN, and the first key's shape has no span to act on.
enum Shape { TCB = 0, HERMITE = 1, BEZIER = 2, LINEAR_SPAN = 3, STEPPED = 4, BEZ2 = 5 };
// Channels of an item's motion, as LightWave numbers them.
enum Channel { X = 0, Y = 1, Z = 2, HEADING = 3, PITCH = 4, BANK = 5, SCALE_X = 6, SCALE_Y = 7, SCALE_Z = 8 };

// Indexed by slot, so a row's position must equal its first value. Slots 1 to 7 run 18 + 6 x 12 =
// 90 s, the length of the music, while the title overlays them. The lengths also set each scene's
// last frame, so the key times in the scene functions have to follow a change here.
const ShowSceneInfo SCENES[SHOW_SLOTS] = {
    {0, "Title", SHOW_OVERLAY_SECONDS, 5.0f,
     "\"MOON RISE\" in thin extruded letters in the top left corner and a band of light along the bottom, "
     "fading in and out over the other scenes"},
    {1, "Horizon", 18.0f, 9.0f,
     "a dark sea under the stars; the moon comes up over the horizon and lays a path of light on the water"},
    {2, "Harbour lights", 12.0f, 3.0f,
     "riding along the pier as its lamps flicker on one by one; moored boats bob and roll, their pennants "
     "flap"},
    {3, "Lighthouse", 12.0f, 3.0f, "round the lighthouse on its rock as its beam sweeps the night"},
    {4, "Old town", 12.0f, 3.0f,
     "up a street of brick houses with lit windows; neon signs scroll and a tram stops at the crossing"},
    {5, "Metamorphosis", 12.0f, 9.0f,
     "a stone mask on the quay smiles and falls asleep while a buoy swells into a little moon"},
    {6, "Clouds", 12.0f, 3.0f,
     "over the rooftops, clouds drift past the moon; a gilded weather vane turns in the wind"},
    {7, "Moonrise", 12.0f, 3.0f,
     "the full moon climbs over the harbour; the view closes in and everything fades into the night"},
};

const float BACKDROP[3] = {0.02f, 0.03f, 0.08f};

LwsKey key(float time, float value, int shape = TCB) {
    LwsKey k;
    k.time = time;
    k.value = value;
    k.shape = shape;
    return k;
}

// A Hermite or 1D Bezier key with its incoming and outgoing tangents.
LwsKey tangent_key(float time, float value, int shape, float in, float out) {
    // Zero for both tangents makes the curve flat at the key, which is how the morphs below hold a
    // value and then ease away from it.
    LwsKey k = key(time, value, shape);
    k.param[0] = in;
    k.param[1] = out;
    return k;
}

// A BEZ2 key with its handles as (time, value) offsets from the key.
LwsKey bez2_key(float time, float value, float in_time, float in_value, float out_time, float out_value) {
    LwsKey k = key(time, value, BEZ2);
    k.param[0] = in_time;
    k.param[1] = in_value;
    k.param[2] = out_time;
    k.param[3] = out_value;
    return k;
}

// The defaults hold the first and last values, so a channel need not be keyed at 0 s or at the
// scene's end.
LwsEnvelopeText envelope(std::vector<LwsKey> keys, int pre = CONSTANT, int post = CONSTANT) {
    LwsEnvelopeText e;
    e.keys = keys;
    e.pre_behavior = pre;
    e.post_behavior = post;
    return e;
}

// Nine envelopes in the order of Channel. The writers pass them on as one block of nine, so none
// may be missing even for an item that does not move.
struct Motion {
    LwsEnvelopeText channel[9];
};

// Gives each channel a constant: rotation.x is heading, y pitch and z bank, and the one scale
// serves all three axes. Callers start from this and then replace just the channels that move.
Motion still(Vec3 position, Vec3 rotation = {0, 0, 0}, float scale = 1.0f) {
    Motion m;
    const float values[9] = {position.x, position.y, position.z, rotation.x, rotation.y,
                             rotation.z, scale,      scale,      scale};
    for (int i = 0; i < 9; i++) m.channel[i] = lws_constant(values[i]);
    return m;
}

// Heading and pitch (radians, LightWave's sense: heading turns +z towards +x, positive pitch
// looks down) that aim from one point at another.
Vec3 aim(Vec3 from, Vec3 to) {
    // From (0, 1.6, -30) to (0, 24, 200) the difference is (0, 22.4, 230), so heading is 0 and
    // pitch is -atan2(22.4, 230), about -0.097, a little upwards. Heading comes back between -PI
    // and PI, so two stops on either side of that seam would turn the long way round when
    // interpolated.
    Vec3 d = vec_sub(to, from);
    return {std::atan2(d.x, d.z), -std::atan2(d.y, std::sqrt(d.x * d.x + d.z * d.z)), 0.0f};
}

// A camera move through (time, position, look-at point) stops, with TCB spans.
struct Stop {
    float time;
    Vec3 position;
    Vec3 target;
};

// The look-at points are turned into heading and pitch at the stops, and the angles are then
// interpolated on their own. Between stops the camera may therefore drift off the target; another
// stop brings it back. Stops have to be given in time order.
Motion camera_path(const std::vector<Stop>& stops) {
    Motion m = still({0, 0, 0});
    // The first five channels are X, Y, Z, heading and pitch. They are emptied so that the
    // constant key from still does not remain beside the stops; bank stays 0 and the scales stay
    // 1.
    for (int c = 0; c < 5; c++) m.channel[c].keys.clear();
    for (const Stop& s : stops) {
        Vec3 angles = aim(s.position, s.target);
        const float values[5] = {s.position.x, s.position.y, s.position.z, angles.x, angles.y};
        for (int c = 0; c < 5; c++) m.channel[c].keys.push_back(key(s.time, values[c]));
    }
    return m;
}

// One item of the scene. Its index in SceneSpec::objects is what parent refers to, counted from 0
// with -1 for none, whereas morph_target counts from 1 with 0 for none.
struct SceneObject {
    std::string object; // object name, or empty for a null object
    std::string null_name;
    Motion motion;
    int parent = -1; // item index
    bool has_pivot = false;
    Vec3 pivot = {0, 0, 0};
    // Chooses which of the next two fields is written; the other is ignored. A dissolve of 0 is
    // fully visible and 1 is gone.
    int dissolve_kind = 0; // 0 none, 1 constant, 2 envelope
    float dissolve = 0.0f;
    LwsEnvelopeText dissolve_envelope;
    int morph_target = 0; // 1-based object number
    LwsEnvelopeText morph_amount;
    std::string morph_group;
    std::vector<LwsMorphForm> forms;
};

// The intensity comes from intensity_envelope when enveloped is set and from the plain intensity
// otherwise. Cone angles are not kept here: write_light gives the same ones to every spot.
struct SceneLight {
    std::string name;
    Motion motion;
    int type = 1; // as the file writes it: 0 distant, 1 point, 2 spot
    Vec3 color = {1, 1, 1};
    float intensity = 1.0f;
    bool enveloped = false;
    LwsEnvelopeText intensity_envelope;
};

// Everything scene_text needs for one scene. camera_parent is an item index like
// SceneObject::parent, and zoom is ignored once zoom_enveloped is set.
struct SceneSpec {
    int slot = 0;
    std::vector<SceneObject> objects;
    std::vector<SceneLight> lights;
    Motion camera = still({0, 0, 0});
    int camera_parent = -1;
    float zoom = 3.2f;
    bool zoom_enveloped = false;
    LwsEnvelopeText zoom_envelope;
    Vec3 ambient = {0.35f, 0.4f, 0.65f};
    float ambient_intensity = 0.25f;
};

// Copies the object in and returns its index, which stays valid because objects are appended and
// not removed or reordered. Keep the index rather than a reference: the next add may move the
// whole list.
int add(SceneSpec* scene, const SceneObject& object) {
    scene->objects.push_back(object);
    return static_cast<int>(scene->objects.size()) - 1;
}

int place(SceneSpec* scene, const std::string& object, Vec3 position, Vec3 rotation = {0, 0, 0},
          float scale = 1.0f) {
    SceneObject o;
    o.object = object;
    o.motion = still(position, rotation, scale);
    return add(scene, o);
}

void light(SceneSpec* scene, const std::string& name, int type, Vec3 position, Vec3 color, float intensity,
           Vec3 rotation = {0, 0, 0}) {
    SceneLight l;
    l.name = name;
    l.type = type;
    l.motion = still(position, rotation);
    l.color = color;
    l.intensity = intensity;
    scene->lights.push_back(l);
}

void write_object(LwsWriter* w, const SceneObject& o) {
    if (o.object.empty()) {
        lws_null_object(w, o.null_name);
    } else {
        // show_build stores the mesh under Demo/objs/ with the same name and extension, so a
        // change to one path needs the same change in the other.
        lws_object(w, "C:/Demo/objs/" + o.object + ".lwo");
    }
    lws_line(w, "ShowObject 6 7");
    lws_motion(w, "ObjectMotion", std::vector<LwsEnvelopeText>(o.motion.channel, o.motion.channel + 9));
    // Item 0 is a valid parent, hence the test against -1 rather than for a nonzero value.
    if (o.parent >= 0) lws_parent(w, 1, o.parent);
    if (o.has_pivot) lws_triple(w, "PivotPosition", o.pivot.x, o.pivot.y, o.pivot.z);
    if (o.dissolve_kind == 1) lws_value(w, "ObjectDissolve", o.dissolve);
    if (o.dissolve_kind == 2) lws_enveloped(w, "ObjectDissolve", o.dissolve_envelope);
    // The target number and the amount are written together, since neither means anything without
    // the other.
    if (o.morph_target > 0) {
        lws_line(w, "MorphTarget " + std::to_string(o.morph_target));
        lws_enveloped(w, "MorphAmount", o.morph_amount);
    }
    if (!o.forms.empty()) lws_morph_group(w, o.morph_group, o.forms);
    lws_line(w, "ShadowOptions 7");
    lws_line(w, "");
}

void write_light(LwsWriter* w, const SceneLight& l) {
    lws_light(w, l.name);
    lws_line(w, "ShowLight 1 -1");
    lws_motion(w, "LightMotion", std::vector<LwsEnvelopeText>(l.motion.channel, l.motion.channel + 9));
    lws_triple(w, "LightColor", l.color.x, l.color.y, l.color.z);
    if (l.enveloped) {
        lws_enveloped(w, "LightIntensity", l.intensity_envelope);
    } else {
        lws_value(w, "LightIntensity", l.intensity);
    }
    lws_line(w, "AffectCaustics 1");
    lws_line(w, "LightType " + std::to_string(l.type));
    // The cone and edge angles apply to spots alone, so distant and point lights go without them.
    if (l.type == 2) {
        lws_value(w, "LightConeAngle", 0.5f);
        lws_value(w, "LightEdgeAngle", 0.08f);
    }
    lws_line(w, "ShadowType 1");
    lws_line(w, "");
}

// Writes the blocks in a fixed order: timing, objects, ambient light, lights, camera, backdrop,
// view settings. The spec's slot selects the row of SCENES that gives the length.
std::string scene_text(const SceneSpec& s) {
    const ShowSceneInfo& info = SCENES[s.slot];
    LwsWriter w;
    lws_begin(&w, 3);
    // Rounded rather than truncated, so that a product a hair under a whole number does not lose
    // its last frame.
    int last_frame = static_cast<int>(std::lround(info.seconds * SHOW_FRAMES_PER_SECOND));
    lws_line(&w, "FirstFrame 1");
    lws_line(&w, "LastFrame " + std::to_string(last_frame));
    lws_line(&w, "FrameStep 1");
    lws_timing(&w, 0, last_frame, 1, SHOW_FRAMES_PER_SECOND);
    lws_line(&w, "CurrentFrame 0");
    lws_line(&w, "");
    // Written in list order, which makes an item's index in the spec its position in the file;
    // parents and morph targets depend on this.
    for (const SceneObject& o : s.objects) write_object(&w, o);
    lws_triple(&w, "AmbientColor", s.ambient.x, s.ambient.y, s.ambient.z);
    lws_value(&w, "AmbientIntensity", s.ambient_intensity);
    lws_line(&w, "");
    for (const SceneLight& l : s.lights) write_light(&w, l);
    lws_camera(&w, "Camera");
    lws_line(&w, "ShowCamera 1 -1");
    lws_motion(&w, "CameraMotion", std::vector<LwsEnvelopeText>(s.camera.channel, s.camera.channel + 9));
    if (s.camera_parent >= 0) lws_parent(&w, 1, s.camera_parent);
    if (s.zoom_enveloped) {
        lws_enveloped(&w, "ZoomFactor", s.zoom_envelope);
    } else {
        lws_value(&w, "ZoomFactor", s.zoom);
    }
    lws_line(&w, "ResolutionMultiplier 1.0");
    lws_pair(&w, "FrameSize", 640, 480);
    lws_line(&w, "PixelAspect 1");
    lws_line(&w, "");
    lws_triple(&w, "BackdropColor", BACKDROP[0], BACKDROP[1], BACKDROP[2]);
    lws_line(&w, "");
    lws_line(&w, "ViewConfiguration 0");
    lws_line(&w, "DefineView 0");
    lws_line(&w, "ViewMode 5");
    // The player's unit: 10 / GridSize x the ViewZoomFactor read before it, here 1 (metres).
    lws_grid(&w, 1.0f, 10.0f);
    lws_line(&w, "GridNumber 40");
    return lws_finish(&w);
}

// The moon and its halo; returns the moon's item.
int moon(SceneSpec* s, Vec3 position) {
    int m = place(s, "moon", position);
    // The halo goes in right after the moon and so has index m + 1, which scene_clouds relies on.
    // As a child it follows the moon's motion, 10 units farther along z.
    SceneObject halo;
    halo.object = "halo";
    halo.motion = still({0, 0, 10.0f});
    halo.parent = m;
    add(s, halo);
    return m;
}

// A dissolve that holds the title for nine seconds, fading in over three and out over three.
// Oscillating, it mirrors itself every 15.75 s: the title comes and goes four times in the 63 s
// of the overlay and is gone again when the overlay stops.
LwsEnvelopeText title_fade(void) {
    // Both ends of the envelope are at 1, fully dissolved, so each mirrored pass joins the next
    // while the title is invisible.
    return envelope({key(0.0f, 1.0f), key(3.0f, 0.0f), key(12.5f, 0.0f, LINEAR_SPAN), key(15.75f, 1.0f)},
                    CONSTANT, OSCILLATE);
}

SceneSpec scene_title(void) {
    SceneSpec s;
    s.slot = 0;
    // The camera looks down +z from the origin: at z = 10 the frame spans x -4.17..4.17 and y
    // -3.125..3.125 (zoom 3.2, 4:3).
    float width = show_title_width();
    SceneObject title;
    title.object = "title";
    title.has_pivot = true;
    // The pivot is the middle of the lettering, so the heading swing turns it about its centre.
    // The position places that centre: adding half the width to -3.85 puts the left edge at x =
    // -3.85 whatever the title's width.
    title.pivot = {0.5f * width, 0.5f * SHOW_TITLE_HEIGHT, 0};
    title.motion = still({-3.85f + 0.5f * width, 2.5f + 0.5f * SHOW_TITLE_HEIGHT, 10.0f});
    // A swing of 5 s each way, so a full cycle takes 10 s.
    title.motion.channel[HEADING] = envelope({key(0.0f, -0.22f), key(5.0f, 0.22f)}, OSCILLATE, OSCILLATE);
    title.dissolve_kind = 2;
    title.dissolve_envelope = title_fade();
    add(&s, title);
    SceneObject band;
    band.object = "band";
    band.motion = still({0, -2.98f, 10.0f});
    band.dissolve_kind = 2;
    // The same envelope as the title's, so the band and the letters come and go together.
    band.dissolve_envelope = title_fade();
    add(&s, band);
    light(&s, "Key", 0, {0, 0, 0}, {1, 1, 1}, 1.0f);
    return s;
}

SceneSpec scene_horizon(void) {
    SceneSpec s;
    s.slot = 1;
    place(&s, "sea", {0, 0, 0});
    place(&s, "hills", {0, 0, 0});
    place(&s, "stars", {0, 0, 0});
    int m = moon(&s, {0, 0, 200});
    // Replaces the height alone: from 16 below the sea's level to 21 above it over the scene's 18
    // s. The halo rises along as the moon's child, but the light below is fixed and does not
    // follow.
    s.objects[static_cast<size_t>(m)].motion.channel[Y] =
        envelope({key(0.0f, -16.0f), key(6.0f, -9.0f), key(18.0f, 21.0f)});
    light(&s, "Moonlight", 1, {0, 60, 180}, {0.65f, 0.72f, 1.0f}, 0.9f);
    // Looking a little up, so that the horizon lies in the lower third.
    s.camera = camera_path({{0.0f, {0, 1.6f, -30}, {0, 24.0f, 200}},
                            {9.0f, {0.4f, 1.9f, -21}, {0, 27.0f, 200}},
                            {18.0f, {0, 2.5f, -10}, {0, 32.0f, 200}}});
    return s;
}

// A lamp flickering on at time `on`: 0 before, then on, off, on, off, on in stepped spans.
LwsEnvelopeText flicker(float on, float off_value, float on_value) {
    // A stepped key keeps the previous value until its own time. With on = 1.2 the lamp is off
    // until 1.2 s, on until 1.28, off until 1.4, on until 1.48, off until 1.65 and then on for
    // good. The time must be above 0, or the first two keys would coincide or change order.
    return envelope({key(0.0f, off_value), key(on, on_value, STEPPED), key(on + 0.08f, off_value, STEPPED),
                     key(on + 0.2f, on_value, STEPPED), key(on + 0.28f, off_value, STEPPED),
                     key(on + 0.45f, on_value, STEPPED)});
}

// A moored boat rolling about its keel (its pivot), bobbing, with a mast and a flapping pennant.
void boat(SceneSpec* s, Vec3 position, float heading, float phase) {
    // Pivot and position are both lowered by 0.5, which cancels out at rest and leaves the hull
    // where the caller put it, while the rotations turn about the lower point.
    SceneObject hull;
    hull.object = "boat";
    hull.has_pivot = true;
    hull.pivot = {0, -0.5f, 0};
    hull.motion = still({position.x, position.y - 0.5f, position.z}, {heading, 0, 0});
    // Bobs between 0.55 and 0.4 below the given height in a cycle of 3.2 s. The phase moves the
    // first key past 0 s, so the behaviour before the keys must oscillate too, or the second boat
    // would stand still at first.
    hull.motion.channel[Y] = envelope({key(phase, position.y - 0.55f), key(phase + 1.6f, position.y - 0.4f)},
                                      OSCILLATE, OSCILLATE);
    // The roll takes 4.2 s a cycle and the pitch below 5.4 s. Neither matches the 3.2 s of the
    // bobbing, so the three keep sliding against each other and the motion does not look like a
    // short loop.
    hull.motion.channel[BANK] =
        envelope({key(phase * 0.7f, -0.06f), key(phase * 0.7f + 2.1f, 0.07f)}, OSCILLATE, OSCILLATE);
    hull.motion.channel[PITCH] =
        envelope({key(phase * 1.3f, -0.02f), key(phase * 1.3f + 2.7f, 0.025f)}, OSCILLATE, OSCILLATE);
    // Hull, mast and flag form a chain of parents, so each is added before the next needs its
    // index, and the mast and flag positions are relative to their parents.
    int h = add(s, hull);
    SceneObject mast;
    mast.object = "mast";
    mast.motion = still({0, 0.4f, 0.6f});
    mast.parent = h;
    int m = add(s, mast);
    SceneObject flag;
    flag.object = "flag";
    flag.motion = still({0, 3.75f, 0});
    flag.motion.channel[HEADING] = envelope({key(0.0f, -0.35f), key(0.7f, 0.35f)}, OSCILLATE, OSCILLATE);
    flag.parent = m;
    add(s, flag);
}

SceneSpec scene_harbour(void) {
    SceneSpec s;
    s.slot = 2;
    place(&s, "sea", {0, 0, 0});
    place(&s, "hills", {0, 0, 0});
    place(&s, "skyline", {0, 0, 150});
    place(&s, "stars", {0, 0, 0});
    moon(&s, {-55, 40, 260});
    place(&s, "pier", {0, 0, 0});
    place(&s, "lamp_posts", {0, 0, 0});
    for (int i = 0; i < SHOW_LAMPS; i++) {
        // Lamp 0 comes on at 1.2 s, lamp 1 at 2.5 s and so on. The light loop further down repeats
        // this formula, and the two must agree for a lamp's glow and its light to flicker
        // together.
        float on = 1.2f + 1.3f * static_cast<float>(i);
        Vec3 head = show_lamp_position(i);
        SceneObject glow;
        glow.object = "lamp_glow";
        glow.motion = still({head.x, head.y, head.z - 0.25f});
        glow.dissolve_kind = 2;
        // Values run the opposite way to the light's: a dissolve of 1 hides the glow while the
        // lamp is off, and 0 shows it.
        glow.dissolve_envelope = flicker(on, 1.0f, 0.0f);
        add(&s, glow);
        // Copied from the glow to take over its flicker, so the reflection appears with the lamp.
        // It lies just above y = 0 and is pushed 0.4 away from the centre line on the lamp's own
        // side.
        SceneObject ripple = glow;
        ripple.object = "ripple";
        ripple.motion = still({head.x + (head.x < 0 ? -0.4f : 0.4f), 0.08f, head.z});
        add(&s, ripple);
    }
    boat(&s, {7.5f, 0, 22}, 0.3f, 0.0f);
    boat(&s, {-8.0f, 0, 37}, -0.4f, 0.9f);
    SceneObject dolly;
    dolly.null_name = "Dolly";
    dolly.motion = still({0, 0, 0});
    // The null carries the ride from z = -9 to 24 in 12 s. The camera is its child and keeps only
    // its height, a small sideways offset and its turning, so the travel and the looking around
    // can be changed separately.
    dolly.motion.channel[Z] = envelope({key(0.0f, -9.0f), key(12.0f, 24.0f)});
    int d = add(&s, dolly);
    for (int i = 0; i < SHOW_LAMPS; i++) {
        Vec3 head = show_lamp_position(i);
        SceneLight lamp;
        lamp.name = "Lamp" + std::to_string(i + 1);
        lamp.type = 1;
        lamp.motion = still(head);
        lamp.color = {1.0f, 0.72f, 0.4f};
        lamp.enveloped = true;
        // From dark at 0 to 0.28, at the same moments as the glow.
        lamp.intensity_envelope = flicker(1.2f + 1.3f * static_cast<float>(i), 0.0f, 0.28f);
        s.lights.push_back(lamp);
    }
    light(&s, "Moonlight", 1, {-40, 60, 200}, {0.55f, 0.65f, 1.0f}, 0.5f);
    s.camera = still({0.5f, 2.9f, 0});
    s.camera.channel[HEADING] = envelope({key(0.0f, 0.12f), key(6.0f, -0.1f), key(12.0f, 0.08f)});
    s.camera.channel[PITCH] = lws_constant(0.04f);
    s.camera_parent = d;
    return s;
}

const float GALLERY = 4.6f + 12.3f; // the lantern's floor above the island's base

// The lighthouse on its rock at island, with its turning beam; returns the rotor (the null
// that turns the beam). With a fade, everything dissolves by it, the glass from its own half
// transparency, and the rotor shrinks the beam away, since a dissolving additive beam would show
// the dark of its picture.
int lighthouse(SceneSpec* s, Vec3 island, const LwsEnvelopeText* fade) {
    // One object is reused for the three solid parts, so a fade set here carries over to each of
    // them, and to the glass copied from the last part.
    SceneObject part;
    if (fade != nullptr) {
        part.dissolve_kind = 2;
        part.dissolve_envelope = *fade;
    }
    const char* parts[3] = {"rock", "tower", "lantern"};
    // The 4.6 at which the tower stands is also part of GALLERY, so the two have to be changed
    // together.
    const float heights[3] = {0.0f, 4.6f, GALLERY};
    for (int i = 0; i < 3; i++) {
        part.object = parts[i];
        part.motion = still({island.x, island.y + heights[i], island.z});
        add(s, part);
    }
    // The copy keeps the lantern's position, so the glass sits exactly at the lantern; only the
    // dissolve differs.
    SceneObject glass = part;
    glass.object = "glass";
    if (fade == nullptr) {
        glass.dissolve_kind = 1;
        glass.dissolve = 0.55f;
    } else {
        glass.dissolve_envelope = *fade;
        // Lifts the first two keys, the visible stretch of the fade, from 0 to 0.55. The fade must
        // therefore begin with two keys that hold and go on to a later key at 1. The one from
        // scene_moonrise gives 0.55 up to 9.3 s and then 1 at 11.6 s.
        glass.dissolve_envelope.keys[0].value = glass.dissolve_envelope.keys[1].value = 0.55f;
    }
    add(s, glass);
    SceneObject rotor;
    rotor.null_name = "Rotor";
    rotor.motion = still({island.x, island.y + GALLERY + 1.1f, island.z});
    // One turn in 6 s at constant speed. The last key is a full turn past the first, so the jump
    // at the repeat cannot be seen.
    rotor.motion.channel[HEADING] = envelope({key(0.0f, 0.0f), key(6.0f, TURN, LINEAR_SPAN)}, REPEAT, REPEAT);
    if (fade != nullptr) {
        for (int c = SCALE_X; c <= SCALE_Z; c++) {
            rotor.motion.channel[c] = *fade;
            // Scale is one minus dissolve: halfway through the moonrise fade, at 10.45 s, the
            // dissolve is 0.5 and the beam is at half size.
            for (LwsKey& k : rotor.motion.channel[c].keys) k.value = 1.0f - k.value;
        }
    }
    int r = add(s, rotor);
    SceneObject beam;
    beam.object = "beam";
    beam.motion = still({0, 0, 0.4f}, {0, 0.06f, 0});
    // Set 0.4 out from the rotor's axis and tipped 0.06 radians down; the turning itself comes
    // from the parent.
    beam.parent = r;
    add(s, beam);
    return r;
}

SceneSpec scene_lighthouse(void) {
    SceneSpec s;
    s.slot = 3;
    const Vec3 ISLAND = {0, 0, 40};
    place(&s, "sea", {0, 0, 0});
    place(&s, "hills", {0, 0, 0});
    place(&s, "stars", {0, 0, 0});
    moon(&s, {55, 30, 240});
    int r = lighthouse(&s, ISLAND, nullptr);
    // This reference holds only while no object is added to the scene; the code after it adds just
    // a light and the camera.
    const SceneObject& rotor = s.objects[static_cast<size_t>(r)];
    SceneLight spot;
    spot.name = "Lantern";
    spot.type = 2;
    spot.motion = still({ISLAND.x, GALLERY + 1.1f, ISLAND.z});
    // The spot takes the rotor's own heading envelope, so the light on the scenery turns in step
    // with the visible beam. Its height matches the rotor's because the island's y is 0.
    spot.motion.channel[HEADING] = rotor.motion.channel[HEADING];
    spot.color = {1.0f, 0.9f, 0.7f};
    spot.intensity = 0.8f;
    s.lights.push_back(spot);
    light(&s, "Moonlight", 1, {60, 80, 100}, {0.5f, 0.6f, 0.9f}, 0.8f);
    const Vec3 TOP = {ISLAND.x, 11.0f, ISLAND.z};
    // A point on a circle of radius 48 about the island, with angle 0 on the near side at z = -8.
    // For -0.55 it gives x about -25.1 and z about -0.9. Only the stops lie exactly on the circle,
    // since x and z are interpolated separately between them.
    auto around = [&](float angle, float height) {
        return Vec3{ISLAND.x + 48.0f * std::sin(angle), height, ISLAND.z - 48.0f * std::cos(angle)};
    };
    s.camera = camera_path({{0.0f, around(-0.55f, 5.0f), TOP},
                            {6.0f, around(-0.2f, 8.0f), TOP},
                            {12.0f, around(0.15f, 7.0f), TOP}});
    return s;
}

SceneSpec scene_old_town(void) {
    SceneSpec s;
    s.slot = 4;
    place(&s, "street", {0, 0, 0});
    place(&s, "old_town", {0, 0, 0});
    place(&s, "stars", {0, 0, 0});
    moon(&s, {6, 34, 220});
    // Stop and go: 14 along in 2.4 s, a stop of 0.6 s, and again from where it stopped (offset
    // repeat): the tram crosses the street at 5 s and waits in the crossing.
    SceneObject tram;
    tram.object = "tram";
    tram.motion = still({0, 0, 40});
    // The cycle is 3 s and each repeat starts 14 farther on. The tram stands at x = -12 from 2.4
    // to 3 s, at x = 2 from 5.4 to 6 s and at x = 16 from 8.4 to 9 s. The stepped key keeps it
    // still during the wait.
    tram.motion.channel[X] =
        envelope({key(0.0f, -26.0f), key(2.4f, -12.0f), key(3.0f, -12.0f, STEPPED)}, CONSTANT, OFFSET_REPEAT);
    add(&s, tram);
    place(&s, "neon_hotel", {-3.7f, 4.2f, 14});
    place(&s, "neon_bar", {3.7f, 3.6f, 26});
    const Vec3 LAMPS[3] = {{-4.6f, 3.3f, 8}, {4.6f, 3.3f, 30}, {-4.6f, 3.3f, 56}};
    // Each lamp gets a glow to be seen and a point light at the same spot to light the street.
    for (const Vec3& lamp : LAMPS) {
        place(&s, "lamp_glow", lamp);
        light(&s, "StreetLamp", 1, lamp, {1.0f, 0.75f, 0.45f}, 0.5f);
    }
    light(&s, "Moonlight", 1, {6, 60, 180}, {0.5f, 0.6f, 0.9f}, 0.6f);
    s.camera = camera_path({{0.0f, {0.8f, 1.7f, -8}, {-0.5f, 4.0f, 60}},
                            {6.0f, {0.3f, 1.75f, 2}, {0.8f, 4.5f, 60}},
                            {12.0f, {-0.2f, 1.7f, 10}, {0.0f, 5.0f, 60}}});
    return s;
}

SceneSpec scene_metamorphosis(void) {
    SceneSpec s;
    s.slot = 5;
    place(&s, "sea", {0, 0, 0});
    place(&s, "hills", {0, 0, 0});
    place(&s, "stars", {0, 0, 0});
    moon(&s, {24, 26, 200});
    place(&s, "quay", {0, 0, 0});
    place(&s, "plinth", {-2.6f, 1.5f, 1.0f});
    SceneObject mask;
    mask.object = "mask";
    mask.motion = still({-2.6f, 1.5f + 1.55f + 1.2f, 1.0f});
    mask.morph_group = "Face";
    // The smile is full from 4.5 to 7.5 s and gone at 9 s, while the sleep begins at 8 s and is
    // complete at 10 s, so the two blend for a second. The flat tangents keep the holds from
    // overshooting below 0 or above 1.
    mask.forms = {
        {"Smile", envelope({tangent_key(0.0f, 0, HERMITE, 0, 0), tangent_key(2.5f, 0, HERMITE, 0, 0),
                            tangent_key(4.5f, 1, HERMITE, 0, 0), tangent_key(7.5f, 1, HERMITE, 0, 0),
                            tangent_key(9.0f, 0, HERMITE, 0, 0)})},
        {"Sleep", envelope({tangent_key(0.0f, 0, HERMITE, 0, 0), tangent_key(8.0f, 0, HERMITE, 0, 0),
                            tangent_key(10.0f, 1, HERMITE, 0, 0)})}};
    add(&s, mask);
    int target = place(&s, "buoy_moon", {2.8f, 0, 9});
    SceneObject buoy;
    buoy.object = "buoy";
    buoy.motion = still({2.8f, 0, 9}, {0, 0, 0}, 1.3f);
    buoy.motion.channel[Y] = envelope({key(0.0f, -0.1f), key(1.8f, 0.12f)}, OSCILLATE, OSCILLATE);
    buoy.motion.channel[HEADING] = envelope({key(0.0f, 0.0f), key(12.0f, 0.8f)});
    // Converts the item index to the 1-based number the file uses: the target is item 8 here, so 9
    // is written. Adding an object before it changes both together.
    buoy.morph_target = target + 1;
    buoy.morph_amount = envelope({tangent_key(0.0f, 0, BEZIER, 0, 0), tangent_key(3.0f, 0, BEZIER, 0, 0),
                                  tangent_key(9.5f, 1, BEZIER, 0, 0)});
    add(&s, buoy);
    light(&s, "QuayLamp", 1, {0.5f, 5, -2}, {1.0f, 0.78f, 0.5f}, 0.8f);
    light(&s, "Moonlight", 1, {-20, 40, 150}, {0.5f, 0.6f, 0.9f}, 0.7f);
    // Walking along the quay, past the mask, towards the buoy.
    s.camera = camera_path(
        {{0.0f, {-4.0f, 3.2f, -11}, {-0.8f, 3.6f, 6}}, {12.0f, {1.0f, 3.4f, -11.5f}, {0.6f, 2.8f, 9}}});
    return s;
}

SceneSpec scene_clouds(void) {
    SceneSpec s;
    s.slot = 6;
    s.ambient = {0.6f, 0.65f, 0.8f};
    s.ambient_intensity = 1.5f;
    place(&s, "stars", {0, 0, 0});
    int m = moon(&s, {0, 38, 130});
    // The halo swells with the music towards the moonrise.
    SceneObject& halo = s.objects[static_cast<size_t>(m + 1)];
    for (int c = SCALE_X; c <= SCALE_Z; c++)
        halo.motion.channel[c] = envelope({key(0.0f, 0.8f), key(11.0f, 1.3f)});
    struct Layer {
        const char* object;
        Vec3 from;
        float drift;
    };
    // Far to near, so that each layer is drawn over the ones behind it.
    const Layer LAYERS[4] = {{"cloud_high", {-25, 46, 110}, 14.0f},
                             {"cloud_high", {70, 30, 100}, 12.0f},
                             {"cloud_low", {20, 28, 80}, -20.0f},
                             {"cloud_low", {-60, 40, 70}, 24.0f}};
    // A layer's drift is its whole way over the 12 s: the first low cloud goes from x = 20 to 0,
    // against the direction of the others.
    for (const Layer& layer : LAYERS) {
        SceneObject cloud;
        cloud.object = layer.object;
        cloud.motion = still(layer.from);
        cloud.motion.channel[X] =
            envelope({key(0.0f, layer.from.x), key(12.0f, layer.from.x + layer.drift, LINEAR_SPAN)});
        // A dissolve short of zero blends the clouds by their alpha instead of adding them.
        cloud.dissolve_kind = 1;
        cloud.dissolve = 0.04f;
        add(&s, cloud);
    }
    place(&s, "rooftop", {0, 0, 0});
    for (float x : {-6.0f, 5.0f}) place(&s, "mist", {x, 7.2f, 12});
    int post = place(&s, "vane_post", {1.5f, 6.0f, 12}, {0, 0, 0}, 1.6f);
    SceneObject arrow;
    arrow.object = "vane_arrow";
    arrow.motion = still({0, 1.75f, 0});
    arrow.motion.channel[HEADING] =
        envelope({key(0.0f, 0.5f), key(3.0f, -0.3f), key(5.5f, 0.9f), key(8.0f, 0.2f), key(12.0f, 1.4f)});
    // The post's scale of 1.6 carries over to its child, so the arrow's offset of 1.75 becomes 2.8
    // above the post's origin.
    arrow.parent = post;
    add(&s, arrow);
    SceneLight moonlight;
    moonlight.name = "Moonlight";
    moonlight.type = 0;
    // A heading of PI turns the light from +z to -z, from the moon's side back towards the viewer,
    // and the pitch tips it down. A distant light shines by direction alone, so the position has
    // no effect on it.
    moonlight.motion = still({0, 40, 130}, {PI, 0.5f, 0});
    moonlight.color = {0.75f, 0.82f, 1.0f};
    moonlight.enveloped = true;
    moonlight.intensity_envelope = envelope({key(0.0f, 0.4f), key(6.0f, 0.7f), key(11.0f, 1.3f)});
    s.lights.push_back(moonlight);
    light(&s, "Window", 1, {0, 2, 6}, {1.0f, 0.75f, 0.45f}, 0.5f);
    // A BEZ2 path: the camera eases out, swings up along the roofs and eases in.
    s.camera = still({0, 0, 0}, aim({0, 5, -6}, {0, 38, 130}));
    // A handle with no value offset brings the channel to rest at its key: x starts from a
    // standstill but still moves at 2.5 / 5 = 0.5 units a second at the end. The handles have to
    // stay within the 12 s span in time, so that the curve has one value at each moment.
    s.camera.channel[X] =
        envelope({bez2_key(0.0f, -5.0f, 0, 0, 3.0f, 0.0f), bez2_key(12.0f, 3.0f, -5.0f, -2.5f, 0, 0)});
    s.camera.channel[Y] =
        envelope({bez2_key(0.0f, 3.5f, 0, 0, 5.0f, 1.8f), bez2_key(12.0f, 6.0f, -3.0f, 0.0f, 0, 0)});
    s.camera.channel[Z] =
        envelope({bez2_key(0.0f, -8.0f, 0, 0, 4.0f, 0.0f), bez2_key(12.0f, -3.0f, -4.0f, 0.0f, 0, 0)});
    s.camera.channel[HEADING] = envelope({key(0.0f, 0.04f), key(12.0f, -0.02f)});
    s.camera.channel[PITCH] = envelope({key(0.0f, -0.22f), key(12.0f, -0.28f)});
    return s;
}

SceneSpec scene_moonrise(void) {
    SceneSpec s;
    s.slot = 7;
    // Everything fades into the backdrop over the last 2.3 seconds.
    LwsEnvelopeText fade =
        envelope({key(0.0f, 0.0f), key(9.3f, 0.0f, LINEAR_SPAN), key(11.6f, 1.0f, LINEAR_SPAN)});
    // Adds an object that carries the common fade and returns its index. The fade ends at 11.6 s,
    // shortly before the scene does, and its last value holds, so nothing reappears.
    auto fading = [&](const std::string& object, Vec3 position, Vec3 rotation) {
        SceneObject o;
        o.object = object;
        o.motion = still(position, rotation);
        o.dissolve_kind = 2;
        o.dissolve_envelope = fade;
        return add(&s, o);
    };
    fading("sea", {0, 0, 0}, {0, 0, 0});
    fading("plain_stars", {0, 0, 0}, {0, 0, 0});
    fading("skyline", {-80, 0, 150}, {0.12f, 0, 0});
    lighthouse(&s, {70, 0, 185}, &fade);
    fading("pier", {14, 0, 8}, {-0.35f, 0, 0});
    // The moon climbs at a steady rate: two linear keys, extended both ways by linear behaviours.
    int m = fading("moon", {8, 0, 220}, {0, 0, 0});
    // 24 units in 6 s make 4 a second; carried on both ways, the moon is at 12 when the scene
    // starts and would reach 60 at 12 s.
    s.objects[static_cast<size_t>(m)].motion.channel[Y] =
        envelope({key(2.0f, 20.0f), key(8.0f, 44.0f, LINEAR_SPAN)}, LINEAR, LINEAR);
    SceneObject halo;
    halo.object = "halo";
    halo.parent = m;
    halo.motion = still({0, 0, 10});
    // The halo has no dissolve of its own and shrinks instead, reaching nothing at 11.4 s, just
    // before the moon is fully dissolved at 11.6 s.
    for (int c = SCALE_X; c <= SCALE_Z; c++) {
        halo.motion.channel[c] =
            envelope({key(0.0f, 1.0f), key(9.3f, 1.0f, LINEAR_SPAN), key(11.4f, 0.0f, LINEAR_SPAN)});
    }
    add(&s, halo);
    // A shooting star crossing between 4 and 5.2 s; outside that its channels reset to zero, which
    // shrinks it to nothing.
    SceneObject meteor;
    meteor.object = "shooting_star";
    meteor.motion = still({0, 0, 0}, {0, 0, -0.35f});
    // Moves 45 across and 16 down in 1.2 s. That slope, atan(16 / 45) or about 0.34, is close in
    // size to the bank of -0.35, so a new path calls for a new bank.
    meteor.motion.channel[X] = envelope({key(4.0f, -70.0f), key(5.2f, -25.0f, LINEAR_SPAN)}, RESET, RESET);
    meteor.motion.channel[Y] = envelope({key(4.0f, 78.0f), key(5.2f, 62.0f, LINEAR_SPAN)}, RESET, RESET);
    meteor.motion.channel[Z] = lws_constant(210.0f);
    for (int c = SCALE_X; c <= SCALE_Z; c++) {
        // Two equal keys rather than a constant, because the reset to 0 outside them is what hides
        // the star; with a constant scale it would stand at x = 0, y = 0 for the rest of the
        // scene.
        meteor.motion.channel[c] = envelope({key(4.0f, 1.0f), key(5.2f, 1.0f, LINEAR_SPAN)}, RESET, RESET);
    }
    add(&s, meteor);
    light(&s, "Moonlight", 1, {8, 80, 200}, {0.6f, 0.7f, 1.0f}, 0.8f);
    light(&s, "Harbour", 1, {10, 8, 20}, {1.0f, 0.75f, 0.45f}, 0.4f);
    s.camera = still({0, 3.0f, -20});
    s.camera.channel[PITCH] = envelope({key(0.0f, -0.12f), key(12.0f, -0.2f)});
    s.camera.channel[HEADING] = lws_constant(0.02f);
    s.zoom_enveloped = true;
    // Closes in by 0.16 a second; extended past the keys, the zoom runs from 2.64 at 0 s to 4.56
    // at 12 s without stopping.
    s.zoom_envelope = envelope({key(1.0f, 2.8f), key(11.0f, 4.4f, LINEAR_SPAN)}, LINEAR, LINEAR);
    return s;
}

// Builds the specs afresh on each call. They must stay in slot order, because show_scene_triangles
// picks one by its position.
std::vector<SceneSpec> show_scene_specs(void) {
    return {scene_title(),    scene_horizon(),       scene_harbour(), scene_lighthouse(),
            scene_old_town(), scene_metamorphosis(), scene_clouds(),  scene_moonrise()};
}

[[noreturn]] void show_fail(const std::string& what) {
    fprintf(stderr, "show: %s\n", what.c_str());
    abort();
}

// The pointers lead into the caller's vector, which must outlive the index and not grow or be
// reordered meanwhile. If two objects share a name, the later one wins.
std::map<std::string, const ShowMesh*> object_index(const std::vector<ShowObject>& objects) {
    std::map<std::string, const ShowMesh*> index;
    for (const ShowObject& o : objects) index[o.name] = &o.mesh;
    return index;
}

} // namespace

// A static table of SHOW_SLOTS rows indexed by slot; the caller must not free it.
const ShowSceneInfo* show_scene_info(void) {
    return SCENES;
}

std::vector<ShowFile> show_build(void) {
    std::vector<ShowObject> objects = show_objects();
    std::map<std::string, const ShowMesh*> index = object_index(objects);
    std::vector<ShowFile> files;
    for (const SceneSpec& spec : show_scene_specs()) {
        for (const SceneObject& o : spec.objects) {
            // Null objects have no mesh and are passed over. A misspelt name stops the program
            // here rather than leaving a scene that points to a file the show does not contain.
            if (!o.object.empty() && index.count(o.object) == 0) {
                show_fail("scene " + std::to_string(spec.slot) + " names the unknown object " + o.object);
            }
        }
        std::string text = scene_text(spec);
        files.push_back({"Demo/scns/" + std::to_string(spec.slot) + ".lws",
                         std::vector<uint8_t>(text.begin(), text.end())});
    }
    // Every mesh is written once, however many scenes place it and even if none does.
    for (const ShowObject& o : objects)
        files.push_back({"Demo/objs/" + o.name + ".lwo", show_mesh_write(o.mesh)});
    for (ShowFile& picture : show_pictures()) files.push_back(std::move(picture));
    return files;
}

int show_scene_triangles(int slot) {
    // A slot outside the table counts as an empty scene rather than an error.
    if (slot < 0 || slot >= SHOW_SLOTS) return 0;
    std::vector<ShowObject> objects = show_objects();
    std::map<std::string, const ShowMesh*> index = object_index(objects);
    SceneSpec spec = show_scene_specs()[static_cast<size_t>(slot)];
    // Marks the objects that serve as morph targets, which lend their shape to another object and
    // are left out of the count. In slot 5 the buoy's target number 9 marks item 8.
    std::vector<bool> target(spec.objects.size(), false);
    for (const SceneObject& o : spec.objects) {
        if (o.morph_target > 0) target[static_cast<size_t>(o.morph_target - 1)] = true;
    }
    int count = 0;
    for (size_t i = 0; i < spec.objects.size(); i++) {
        const std::string& name = spec.objects[i].object;
        // Counted per placement: the three street lamp glows of slot 4 add their triangles three
        // times. Unlike show_build, an unknown name is skipped without a word.
        if (!name.empty() && !target[i] && index.count(name) != 0) count += show_mesh_triangles(*index[name]);
    }
    return count;
}
