#include "scene/object_alone.h"

#include "core/block.h"
#include "core/log.h"
#include "object/layer_list.h"

#include <cstdio>
#include <cstring>
#include <string>

// The light comes from the upper left and from in front (LightWave's heading and pitch of 45
// degrees, in radians: it shines to the right, downwards and into the picture).
static const char* const OBJECT_ALONE_LIGHT_TURN = "0.785398";
// Enough ambient light that the side the light does not reach still shows its shape.
static const char* const OBJECT_ALONE_AMBIENT = "0.25";
// A dark grey backdrop rather than black, so that a dark object still stands out.
static const char* const OBJECT_ALONE_BACKDROP = "0.16 0.17 0.2";
static constexpr int32_t OBJECT_ALONE_POSITION_CHANNELS = 3;

int object_alone_is(const FileBuffer* file) {
    if (file == nullptr || file->data == nullptr || file->size < 12 || memcmp(file->data, "FORM", 4) != 0)
        return 0;
    const uint8_t* form = file->data + 8;
    return memcmp(form, "LWO2", 4) == 0 || memcmp(form, "LWO3", 4) == 0 || memcmp(form, "LWOB", 4) == 0;
}

static void object_alone_channel(std::string* text, int n, const char* value) {
    char line[160];
    snprintf(line, sizeof line, "Channel %d\n{ Envelope\n  1\n  Key %s 0 0 0 0 0 0 0 0\n  Behaviors 1 1\n}\n",
             n, value);
    *text += line;
}

// The scene's timing, its light and its ambient light; the layers' lines are added after.
static std::string object_alone_head(void) {
    char timing[256];
    int frames = static_cast<int>(OBJECT_ALONE_SECONDS) * OBJECT_ALONE_FRAMES_PER_SECOND;
    snprintf(timing, sizeof timing,
             "LWSC\n3\n\nFirstFrame 0\nLastFrame %d\nFrameStep 1\nPreviewFirstFrame 0\nPreviewLastFrame %d\n"
             "PreviewFrameStep 1\nFramesPerSecond %d\n\n",
             frames, frames, OBJECT_ALONE_FRAMES_PER_SECOND);
    return timing;
}

static void object_alone_light(std::string* text) {
    *text += std::string("AmbientColor 1 1 1\nAmbientIntensity ") + OBJECT_ALONE_AMBIENT +
             "\nBackdropColor " + OBJECT_ALONE_BACKDROP +
             "\n\nAddLight\nLightName Light\nLightMotion\nNumChannels 9\n";
    const char* values[9] = {"0", "0", "0", OBJECT_ALONE_LIGHT_TURN, OBJECT_ALONE_LIGHT_TURN, "0",
                             "1", "1", "1"};
    for (int n = 0; n < 9; n++) object_alone_channel(text, n, values[n]);
    *text += "LightColor 1 1 1\nLightIntensity 1\nLightType 0\n";
}

static std::string object_alone_text(const LayerList* list, const char* path) {
    std::string text = object_alone_head();
    for (int32_t i = 0; i < list->count; i++) {
        char line[32];
        snprintf(line, sizeof line, "LoadObjectLayer %d ",
                 static_cast<int>(layer_list_scene_number(list->numbers[i])));
        text += std::string(line) + path + "\n";
    }
    text += "\n";
    object_alone_light(&text);
    return text + "\n";
}

int object_alone_scene_text(FileBuffer* file) {
    if (file == nullptr || file->data == nullptr) return STATUS_MISSING_ARGUMENT;
    LayerList list;
    int status = layer_list_read(&list, file);
    if (status != 0) return status;
    std::string text = object_alone_text(&list, file->path);
    uint8_t* block = static_cast<uint8_t*>(block_alloc(static_cast<uint32_t>(text.size())));
    if (block == nullptr) {
        log_message("Not enough memory for the scene of %s", file->path);
        return STATUS_NO_MEMORY;
    }
    memcpy(block, text.data(), text.size());
    block_free(file->data);
    file->data = block;
    file->size = static_cast<uint32_t>(text.size());
    return 0;
}

// Channels 0 to 2 of item, each one key of the pivot's coordinate (before the unit scale, as
// the file gives positions): the layer stands where it was modelled.
static int object_alone_stand(SceneItem* item, float unit_scale) {
    if (item->channels != nullptr) return 0;
    uint32_t bytes = OBJECT_ALONE_POSITION_CHANNELS * sizeof(Envelope);
    item->channels = static_cast<Envelope*>(block_alloc(bytes));
    if (item->channels == nullptr) return STATUS_NO_MEMORY;
    memset(item->channels, 0, bytes);
    item->channel_count = OBJECT_ALONE_POSITION_CHANNELS;
    for (int32_t n = 0; n < OBJECT_ALONE_POSITION_CHANNELS; n++) {
        EnvelopeKey* key = static_cast<EnvelopeKey*>(block_alloc(sizeof(EnvelopeKey)));
        if (key == nullptr) return STATUS_NO_MEMORY;
        *key = EnvelopeKey{};
        key->value = unit_scale != 0.0f ? item->pivot[n] / unit_scale : item->pivot[n];
        key->shape = SHAPE_LINEAR;
        item->channels[n] = Envelope{key, 1, BEHAVIOR_CONSTANT, BEHAVIOR_CONSTANT};
    }
    return 0;
}

int object_alone_place(Scene* scene) {
    if (scene == nullptr) return STATUS_MISSING_ARGUMENT;
    scene->object_alone = 1;
    for (SceneItem* item = scene->objects; item != nullptr; item = item->next) {
        if (object_alone_stand(item, scene->unit_scale) != 0) {
            log_message("Not enough memory for the scene of %s", scene->path);
            return STATUS_NO_MEMORY;
        }
    }
    return 0;
}
