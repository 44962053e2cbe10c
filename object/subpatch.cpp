#include "object/subpatch.h"

#include "core/block.h"
#include "core/log.h"
#include "core/text.h"
#include "object/object_alloc.h"

#include <opensubdiv/far/primvarRefiner.h>
#include <opensubdiv/far/topologyDescriptor.h>

#include <cstring>

namespace Far = OpenSubdiv::Far;
namespace Sdc = OpenSubdiv::Sdc;

// OpenSubdiv reports through callbacks (printf by default): the first error of a refinement is
// kept for the warning that says why the cage is drawn as it is.
static struct {
    int callbacks_set;
    char error[TEXT_SIZE];
} subpatch_state;

static void subpatch_on_error(Far::ErrorType, const char* message) {
    if (subpatch_state.error[0] == '\0')
        text_copy(subpatch_state.error, sizeof subpatch_state.error, message);
}

// Warnings (non-manifold corners and the like) change nothing in what is drawn.
static void subpatch_on_warning(const char*) {}

// A point or morph offset, as OpenSubdiv's primvar refiner combines them.
struct SubpatchPoint {
    float v[3];
    void Clear(void* = nullptr) { v[0] = v[1] = v[2] = 0.0f; }
    void AddWithWeight(const SubpatchPoint& source, float weight) {
        for (int i = 0; i < 3; i++) v[i] += weight * source.v[i];
    }
};

struct SubpatchUv {
    float v[2];
    void Clear(void* = nullptr) { v[0] = v[1] = 0.0f; }
    void AddWithWeight(const SubpatchUv& source, float weight) {
        v[0] += weight * source.v[0];
        v[1] += weight * source.v[1];
    }
};

// The faces that stand for the cage in the object, in order, and the points refinement adds.
// Every array is a memory block of the output (subpatch_output_free).
struct SubpatchOutput {
    int32_t face_count;
    int32_t corner_count;
    int32_t* corner_counts;               // per face
    int32_t* corners;                     // point per corner
    int32_t* surfaces;                    // per face
    float* uvs[OBJECT_UV_MAP_CAPACITY];   // per UV map: (u, v) per corner, or null
    int32_t point_count;                  // points added
    float* points;                        // their positions
    float* deltas[OBJECT_MORPH_CAPACITY]; // per morph map: their offsets
};

// The cage split for OpenSubdiv: the faces it can smooth, with their points numbered anew
// (only the points they use), and the per-polygon UVs of the cage found by face.
struct SubpatchWork {
    ObjectRecord* object;
    const char* path; // names the object in messages
    const SubpatchCage* cage;
    int32_t* first_index;   // per cage face: where its points start in cage->vertices
    int32_t* smooth;        // per cage face: 1 when Catmull-Clark can smooth it
    int32_t smooth_count;   // faces
    int32_t smooth_corners; // their corners
    int32_t* smooth_faces;  // per smooth face: its cage face
    int32_t* point_of;      // per refined base vertex: its point
    int32_t* vertex_of;     // per point: its base vertex, or -1
    int32_t vertex_count;
    int32_t* uv_start[OBJECT_UV_MAP_CAPACITY]; // per UV map: per cage face + 1, into uv_entries
    PolygonUv* uv_entries[OBJECT_UV_MAP_CAPACITY];
};

void subpatch_cage_free(SubpatchCage* cage) {
    if (cage == nullptr) return;
    block_free(cage->vertex_counts);
    block_free(cage->vertices);
    *cage = {};
}

int32_t subpatch_fit_level(int32_t level, int32_t index_count) {
    if (level < 0) level = 0;
    if (level > SUBPATCH_MAX_LEVEL) level = SUBPATCH_MAX_LEVEL;
    // Level 1 makes one quad per corner of the cage, every level after it four of each quad.
    while (level > 0 && (static_cast<int64_t>(index_count) << (2 * (level - 1))) > SUBPATCH_MAX_FACES)
        level--;
    return level;
}

static void subpatch_output_free(SubpatchOutput* out) {
    block_free(out->corner_counts);
    block_free(out->corners);
    block_free(out->surfaces);
    block_free(out->points);
    for (float* uvs : out->uvs) block_free(uvs);
    for (float* deltas : out->deltas) block_free(deltas);
    *out = {};
}

static void subpatch_work_free(SubpatchWork* work) {
    block_free(work->first_index);
    block_free(work->smooth);
    block_free(work->smooth_faces);
    block_free(work->point_of);
    block_free(work->vertex_of);
    for (int32_t* start : work->uv_start) block_free(start);
    for (PolygonUv* entries : work->uv_entries) block_free(entries);
    *work = {};
}

static int32_t* subpatch_ints(int64_t count, const char* path, int* failed) {
    if (count > INT32_MAX) count = INT32_MAX; // refused by object_alloc as too big
    return static_cast<int32_t*>(object_alloc(static_cast<uint32_t>(count), sizeof(int32_t), path, failed));
}

static float* subpatch_floats(int64_t count, const char* path, int* failed) {
    if (count > INT32_MAX) count = INT32_MAX;
    return static_cast<float*>(object_alloc(static_cast<uint32_t>(count), sizeof(float), path, failed));
}

// Catmull-Clark needs at least three corners and no point twice in a face.
static int subpatch_can_smooth(const int32_t* points, int32_t count) {
    if (count < 3) return 0;
    for (int32_t i = 0; i < count; i++) {
        for (int32_t j = i + 1; j < count; j++) {
            if (points[i] == points[j]) return 0;
        }
    }
    return 1;
}

// Which faces Catmull-Clark can smooth, and the numbering of their points.
static int subpatch_split(SubpatchWork* work) {
    const SubpatchCage* cage = work->cage;
    int failed = 0;
    work->first_index = subpatch_ints(cage->face_count, work->path, &failed);
    work->smooth = subpatch_ints(cage->face_count, work->path, &failed);
    work->smooth_faces = subpatch_ints(cage->face_count, work->path, &failed);
    work->vertex_of = subpatch_ints(work->object->point_count, work->path, &failed);
    work->point_of = subpatch_ints(cage->index_count, work->path, &failed);
    if (failed) return STATUS_FAILED;
    for (int32_t p = 0; p < work->object->point_count; p++) work->vertex_of[p] = -1;
    int32_t index = 0;
    for (int32_t f = 0; f < cage->face_count; f++) {
        const int32_t* points = &cage->vertices[index];
        work->first_index[f] = index;
        index += cage->vertex_counts[f];
        if (!subpatch_can_smooth(points, cage->vertex_counts[f])) continue;
        work->smooth[f] = 1;
        work->smooth_faces[work->smooth_count++] = f;
        work->smooth_corners += cage->vertex_counts[f];
        for (int32_t k = 0; k < cage->vertex_counts[f]; k++) {
            if (work->vertex_of[points[k]] >= 0) continue;
            work->vertex_of[points[k]] = work->vertex_count;
            work->point_of[work->vertex_count++] = points[k];
        }
    }
    return 0;
}

// The per-polygon UVs of one map that belong to cage faces, grouped by face (a counting sort).
static int subpatch_group_uvs(SubpatchWork* work, int32_t map) {
    const UvMapSlot* slot = &work->object->uv_maps[map];
    const SubpatchCage* cage = work->cage;
    int failed = 0;
    int32_t* start = subpatch_ints(static_cast<int64_t>(cage->face_count) + 1, work->path, &failed);
    PolygonUv* entries = static_cast<PolygonUv*>(
        object_alloc(static_cast<uint32_t>(slot->polygon_uv_count), sizeof(PolygonUv), work->path, &failed));
    work->uv_start[map] = start;
    work->uv_entries[map] = entries;
    if (failed) return STATUS_FAILED;
    for (int32_t e = 0; e < slot->polygon_uv_count; e++) {
        int32_t f = slot->polygon_uvs[e].polygon - cage->first_polygon;
        if (f >= 0 && f < cage->face_count) start[f + 1]++;
    }
    for (int32_t f = 0; f < cage->face_count; f++) start[f + 1] += start[f];
    for (int32_t e = 0; e < slot->polygon_uv_count; e++) {
        int32_t f = slot->polygon_uvs[e].polygon - cage->first_polygon;
        if (f < 0 || f >= cage->face_count) continue;
        entries[start[f]++] = slot->polygon_uvs[e];
    }
    for (int32_t f = cage->face_count; f > 0; f--) start[f] = start[f - 1];
    start[0] = 0;
    return 0;
}

// The UV of a corner of cage face f: its per-polygon UV when it has one, else its point's UV.
// 1 when the corner has a per-polygon UV.
static int subpatch_corner_uv(const SubpatchWork* work, int32_t map, int32_t f, int32_t point, float* uv) {
    const UvMapSlot* slot = &work->object->uv_maps[map];
    const int32_t* start = work->uv_start[map];
    for (int32_t e = start[f]; e < start[f + 1]; e++) {
        const PolygonUv* entry = &work->uv_entries[map][e];
        if (entry->point != point) continue;
        uv[0] = entry->u;
        uv[1] = entry->v;
        return 1;
    }
    uv[0] = slot->point_uvs[2 * point];
    uv[1] = slot->point_uvs[2 * point + 1];
    return 0;
}

static int subpatch_uv_maps(SubpatchWork* work) {
    for (int32_t m = 0; m < work->object->uv_map_count; m++) {
        if (work->object->uv_maps[m].point_uvs != nullptr && subpatch_group_uvs(work, m) != 0)
            return STATUS_FAILED;
    }
    return 0;
}

// Room in out for faces more faces of corners more corners, the UV maps' corners included.
static int subpatch_grow(const SubpatchWork* work, SubpatchOutput* out, int32_t faces, int32_t corners) {
    int failed = 0;
    out->corner_counts = subpatch_ints(faces, work->path, &failed);
    out->surfaces = subpatch_ints(faces, work->path, &failed);
    out->corners = subpatch_ints(corners, work->path, &failed);
    for (int32_t m = 0; m < work->object->uv_map_count && !failed; m++) {
        if (work->uv_start[m] != nullptr)
            out->uvs[m] = subpatch_floats(2 * static_cast<int64_t>(corners), work->path, &failed);
    }
    return failed ? -1 : 0;
}

// The faces Catmull-Clark does not smooth (all of them at level 0) as the cage gives them.
static void subpatch_keep_faces(const SubpatchWork* work, SubpatchOutput* out) {
    const SubpatchCage* cage = work->cage;
    for (int32_t f = 0; f < cage->face_count; f++) {
        if (work->smooth[f]) continue;
        int32_t face = out->face_count++;
        out->corner_counts[face] = cage->vertex_counts[f];
        out->surfaces[face] = work->object->polygons[cage->first_polygon + f].surface;
        for (int32_t k = 0; k < cage->vertex_counts[f]; k++) {
            int32_t point = cage->vertices[work->first_index[f] + k];
            int32_t corner = out->corner_count++;
            out->corners[corner] = point;
            for (int32_t m = 0; m < work->object->uv_map_count; m++) {
                if (out->uvs[m] != nullptr) subpatch_corner_uv(work, m, f, point, &out->uvs[m][2 * corner]);
            }
        }
    }
}

// The smooth faces as OpenSubdiv takes them: point counts, base vertices, and one face-varying
// channel per UV map, whose values are the base vertices' UVs followed by the per-polygon UVs.
struct SubpatchTopology {
    int32_t* counts;
    int32_t* indices;
    int32_t channel_count;
    int32_t channel_of[OBJECT_UV_MAP_CAPACITY]; // per UV map, or -1
    int32_t* value_indices[OBJECT_UV_MAP_CAPACITY];
    SubpatchUv* values[OBJECT_UV_MAP_CAPACITY];
    int32_t value_count[OBJECT_UV_MAP_CAPACITY];
};

static void subpatch_topology_free(SubpatchTopology* topology) {
    block_free(topology->counts);
    block_free(topology->indices);
    for (int32_t* indices : topology->value_indices) block_free(indices);
    for (SubpatchUv* values : topology->values) block_free(values);
    *topology = {};
}

static int subpatch_channel(const SubpatchWork* work, SubpatchTopology* topology, int32_t map) {
    int failed = 0;
    int32_t* indices = subpatch_ints(work->smooth_corners, work->path, &failed);
    SubpatchUv* values = static_cast<SubpatchUv*>(
        object_alloc(static_cast<uint32_t>(work->vertex_count + work->smooth_corners), sizeof(SubpatchUv),
                     work->path, &failed));
    topology->value_indices[map] = indices;
    topology->values[map] = values;
    if (failed) return STATUS_FAILED;
    int32_t count = work->vertex_count;
    const float* point_uvs = work->object->uv_maps[map].point_uvs;
    for (int32_t v = 0; v < work->vertex_count; v++)
        memcpy(values[v].v, &point_uvs[2 * work->point_of[v]], 8);
    int32_t corner = 0;
    for (int32_t s = 0; s < work->smooth_count; s++) {
        int32_t f = work->smooth_faces[s];
        for (int32_t k = 0; k < work->cage->vertex_counts[f]; k++, corner++) {
            int32_t point = work->cage->vertices[work->first_index[f] + k];
            float uv[2];
            indices[corner] = work->vertex_of[point];
            if (!subpatch_corner_uv(work, map, f, point, uv)) continue;
            values[count].v[0] = uv[0];
            values[count].v[1] = uv[1];
            indices[corner] = count++;
        }
    }
    topology->channel_of[map] = topology->channel_count++;
    topology->value_count[map] = count;
    return 0;
}

static int subpatch_topology(const SubpatchWork* work, SubpatchTopology* topology) {
    int failed = 0;
    topology->counts = subpatch_ints(work->smooth_count, work->path, &failed);
    topology->indices = subpatch_ints(work->smooth_corners, work->path, &failed);
    if (failed) return STATUS_FAILED;
    int32_t corner = 0;
    for (int32_t s = 0; s < work->smooth_count; s++) {
        int32_t f = work->smooth_faces[s];
        topology->counts[s] = work->cage->vertex_counts[f];
        for (int32_t k = 0; k < work->cage->vertex_counts[f]; k++) {
            topology->indices[corner++] = work->vertex_of[work->cage->vertices[work->first_index[f] + k]];
        }
    }
    for (int32_t m = 0; m < OBJECT_UV_MAP_CAPACITY; m++) topology->channel_of[m] = -1;
    for (int32_t m = 0; m < work->object->uv_map_count; m++) {
        if (work->uv_start[m] != nullptr && subpatch_channel(work, topology, m) != 0) return STATUS_FAILED;
    }
    return 0;
}

// Boundaries are smoothed with their corners free, and UVs interpolated linearly, LightWave's
// default for UV maps on SubPatches. Null when OpenSubdiv refuses the cage.
static Far::TopologyRefiner* subpatch_create(const SubpatchWork* work, const SubpatchTopology* topology) {
    using Factory = Far::TopologyRefinerFactory<Far::TopologyDescriptor>;
    Far::TopologyDescriptor::FVarChannel channels[OBJECT_UV_MAP_CAPACITY];
    for (int32_t m = 0; m < OBJECT_UV_MAP_CAPACITY; m++) {
        int32_t channel = topology->channel_of[m];
        if (channel < 0) continue;
        channels[channel].numValues = topology->value_count[m];
        channels[channel].valueIndices = topology->value_indices[m];
    }
    Far::TopologyDescriptor descriptor;
    descriptor.numVertices = work->vertex_count;
    descriptor.numFaces = work->smooth_count;
    descriptor.numVertsPerFace = topology->counts;
    descriptor.vertIndicesPerFace = topology->indices;
    descriptor.numFVarChannels = topology->channel_count;
    descriptor.fvarChannels = channels;
    Sdc::Options options;
    options.SetVtxBoundaryInterpolation(Sdc::Options::VTX_BOUNDARY_EDGE_ONLY);
    options.SetFVarLinearInterpolation(Sdc::Options::FVAR_LINEAR_ALL);
    return Factory::Create(descriptor, Factory::Options(Sdc::SCHEME_CATMARK, options));
}

// The refined values of the last level from the base values in buffer (sized for all levels).
template <typename T>
static T* subpatch_interpolate(const Far::TopologyRefiner* refiner, T* buffer, int32_t channel) {
    Far::PrimvarRefiner primvar(*refiner);
    for (int level = 1; level <= refiner->GetMaxLevel(); level++) {
        const Far::TopologyLevel& parent = refiner->GetLevel(level - 1);
        T* source = buffer;
        T* destination = buffer + (channel < 0 ? parent.GetNumVertices() : parent.GetNumFVarValues(channel));
        if (channel < 0) {
            primvar.Interpolate(level, source, destination);
        } else {
            primvar.InterpolateFaceVarying(level, source, destination, channel);
        }
        buffer = destination;
    }
    return buffer;
}

// Refines a per-point array of triples (the positions, a morph's offsets) into out, one triple per
// point of the last level.
static int subpatch_refine_points(const SubpatchWork* work, const Far::TopologyRefiner* refiner,
                                  const float* source, float* out) {
    int failed = 0;
    SubpatchPoint* buffer = static_cast<SubpatchPoint*>(object_alloc(
        static_cast<uint32_t>(refiner->GetNumVerticesTotal()), sizeof(SubpatchPoint), work->path, &failed));
    if (failed) return STATUS_FAILED;
    for (int32_t v = 0; v < work->vertex_count; v++) memcpy(buffer[v].v, &source[3 * work->point_of[v]], 12);
    const SubpatchPoint* last = subpatch_interpolate(refiner, buffer, -1);
    int32_t count = refiner->GetLevel(refiner->GetMaxLevel()).GetNumVertices();
    for (int32_t v = 0; v < count; v++) memcpy(&out[3 * v], last[v].v, 12);
    block_free(buffer);
    return 0;
}

// The refined UVs of one map, face-varying: out gets (u, v) for every corner of the last level's
// faces, in face order.
static int subpatch_refine_uvs(const SubpatchTopology* topology, const Far::TopologyRefiner* refiner,
                               int32_t map, float* out, const char* path) {
    int32_t channel = topology->channel_of[map];
    int64_t total = 0;
    for (int level = 0; level <= refiner->GetMaxLevel(); level++)
        total += refiner->GetLevel(level).GetNumFVarValues(channel);
    int failed = 0;
    SubpatchUv* buffer = static_cast<SubpatchUv*>(
        object_alloc(static_cast<uint32_t>(total), sizeof(SubpatchUv), path, &failed));
    if (failed) return STATUS_FAILED;
    memcpy(buffer, topology->values[map],
           static_cast<size_t>(topology->value_count[map]) * sizeof(SubpatchUv));
    const SubpatchUv* last = subpatch_interpolate(refiner, buffer, channel);
    const Far::TopologyLevel& level = refiner->GetLevel(refiner->GetMaxLevel());
    int32_t corner = 0;
    for (int f = 0; f < level.GetNumFaces(); f++) {
        Far::ConstIndexArray values = level.GetFaceFVarValues(f, channel);
        for (int k = 0; k < values.size(); k++, corner++) memcpy(&out[2 * corner], last[values[k]].v, 8);
    }
    block_free(buffer);
    return 0;
}

// The cage face a face of the last level comes from.
static int32_t subpatch_ancestor(const SubpatchWork* work, const Far::TopologyRefiner* refiner,
                                 int32_t face) {
    for (int level = refiner->GetMaxLevel(); level > 0; level--)
        face = refiner->GetLevel(level).GetFaceParentFace(face);
    return work->smooth_faces[face];
}

// The refined quads as faces of out (their points numbered after the object's own), with their
// surfaces and UVs, and the added points with their positions and morph offsets.
static int subpatch_refined_faces(const SubpatchWork* work, const SubpatchTopology* topology,
                                  const Far::TopologyRefiner* refiner, SubpatchOutput* out) {
    const ObjectRecord* object = work->object;
    const Far::TopologyLevel& last = refiner->GetLevel(refiner->GetMaxLevel());
    int failed = 0;
    out->point_count = last.GetNumVertices();
    out->points = subpatch_floats(3 * static_cast<int64_t>(out->point_count), work->path, &failed);
    for (int32_t m = 0; m < object->morph_count && !failed; m++)
        out->deltas[m] = subpatch_floats(3 * static_cast<int64_t>(out->point_count), work->path, &failed);
    if (failed || subpatch_refine_points(work, refiner, object->points, out->points) != 0)
        return STATUS_FAILED;
    for (int32_t m = 0; m < object->morph_count; m++) {
        if (subpatch_refine_points(work, refiner, object->morphs[m].deltas, out->deltas[m]) != 0)
            return STATUS_FAILED;
    }
    for (int32_t m = 0; m < object->uv_map_count; m++) {
        if (out->uvs[m] != nullptr && subpatch_refine_uvs(topology, refiner, m, out->uvs[m], work->path) != 0)
            return STATUS_FAILED;
    }
    for (int f = 0; f < last.GetNumFaces(); f++) {
        Far::ConstIndexArray points = last.GetFaceVertices(f);
        int32_t face = out->face_count++;
        out->corner_counts[face] = points.size();
        out->surfaces[face] =
            object->polygons[work->cage->first_polygon + subpatch_ancestor(work, refiner, f)].surface;
        for (int k = 0; k < points.size(); k++)
            out->corners[out->corner_count++] = object->point_count + points[k];
    }
    return 0;
}

// The object's points and morph offsets, followed by those refinement added.
static int subpatch_append_points(ObjectRecord* object, const SubpatchOutput* out, const char* path) {
    if (out->point_count == 0) return 0;
    int64_t old_count = object->point_count;
    int64_t total = old_count + out->point_count;
    int failed = 0;
    float* points = subpatch_floats(3 * total, path, &failed);
    float* deltas[OBJECT_MORPH_CAPACITY] = {};
    for (int32_t m = 0; m < object->morph_count; m++) deltas[m] = subpatch_floats(3 * total, path, &failed);
    if (failed) {
        block_free(points);
        for (float* block : deltas) block_free(block);
        return STATUS_FAILED;
    }
    memcpy(points, object->points, static_cast<size_t>(old_count) * 12);
    memcpy(points + 3 * old_count, out->points, static_cast<size_t>(out->point_count) * 12);
    block_free(object->points);
    object->points = points;
    for (int32_t m = 0; m < object->morph_count; m++) {
        memcpy(deltas[m], object->morphs[m].deltas, static_cast<size_t>(old_count) * 12);
        memcpy(deltas[m] + 3 * old_count, out->deltas[m], static_cast<size_t>(out->point_count) * 12);
        block_free(object->morphs[m].deltas);
        object->morphs[m].deltas = deltas[m];
    }
    return 0;
}

// One map's UV per point for the added points: the UV of the first corner that names each.
static int subpatch_point_uvs(UvMapSlot* slot, const SubpatchOutput* out, const float* uvs, int32_t old_count,
                              const char* path) {
    int64_t total = static_cast<int64_t>(old_count) + out->point_count;
    int failed = 0;
    float* point_uvs = subpatch_floats(2 * total, path, &failed);
    int32_t* given = subpatch_ints(out->point_count, path, &failed);
    if (failed) {
        block_free(point_uvs);
        return STATUS_FAILED;
    }
    if (old_count > 0) memcpy(point_uvs, slot->point_uvs, static_cast<size_t>(old_count) * 8);
    for (int32_t c = 0; c < out->corner_count; c++) {
        int32_t added = out->corners[c] - old_count;
        if (added < 0 || given[added]) continue;
        given[added] = 1;
        memcpy(&point_uvs[2 * out->corners[c]], &uvs[2 * c], 8);
    }
    block_free(given);
    block_free(slot->point_uvs);
    slot->point_uvs = point_uvs;
    return 0;
}

static int subpatch_differs(const UvMapSlot* slot, const SubpatchOutput* out, const float* uvs, int32_t c) {
    const float* point_uv = &slot->point_uvs[2 * out->corners[c]];
    return point_uv[0] != uvs[2 * c] || point_uv[1] != uvs[2 * c + 1];
}

// One map's per-polygon UVs: those of polygons outside the cage, then one for every corner of the
// new faces whose UV differs from its point's. Face i is polygon first_face + i.
static int subpatch_polygon_uvs(UvMapSlot* slot, const SubpatchCage* cage, const SubpatchOutput* out,
                                const float* uvs, int32_t first_face, const char* path) {
    auto in_cage = [cage](int32_t polygon) {
        return polygon >= cage->first_polygon && polygon < cage->first_polygon + cage->face_count;
    };
    int64_t count = 0;
    for (int32_t e = 0; e < slot->polygon_uv_count; e++)
        count += in_cage(slot->polygon_uvs[e].polygon) ? 0 : 1;
    for (int32_t c = 0; c < out->corner_count; c++) count += subpatch_differs(slot, out, uvs, c);
    int failed = 0;
    PolygonUv* entries = static_cast<PolygonUv*>(object_alloc(
        static_cast<uint32_t>(count < INT32_MAX ? count : INT32_MAX), sizeof(PolygonUv), path, &failed));
    if (failed) return STATUS_FAILED;
    int32_t stored = 0;
    for (int32_t e = 0; e < slot->polygon_uv_count; e++) {
        if (!in_cage(slot->polygon_uvs[e].polygon)) entries[stored++] = slot->polygon_uvs[e];
    }
    for (int32_t face = 0, c = 0; face < out->face_count; face++) {
        for (int32_t k = 0; k < out->corner_counts[face]; k++, c++) {
            if (subpatch_differs(slot, out, uvs, c))
                entries[stored++] = {out->corners[c], first_face + face, uvs[2 * c], uvs[2 * c + 1]};
        }
    }
    block_free(slot->polygon_uvs);
    slot->polygon_uvs = entries;
    slot->polygon_uv_count = stored;
    return 0;
}

static int subpatch_append_uvs(ObjectRecord* object, const SubpatchCage* cage, const SubpatchOutput* out,
                               int32_t old_points, const char* path) {
    for (int32_t m = 0; m < object->uv_map_count; m++) {
        UvMapSlot* slot = &object->uv_maps[m];
        if (out->uvs[m] == nullptr) continue;
        if (out->point_count > 0 && subpatch_point_uvs(slot, out, out->uvs[m], old_points, path) != 0)
            return STATUS_FAILED;
        if (subpatch_polygon_uvs(slot, cage, out, out->uvs[m], object->polygon_count, path) != 0)
            return STATUS_FAILED;
    }
    return 0;
}

static int32_t subpatch_triangles_of(int32_t corners) {
    return corners >= 3 ? corners - 2 : (corners > 0 ? 1 : 0);
}

// The new faces as polygons after the object's own, split into triangles as the reader splits
// FACE polygons: a fan around the first corner, one degenerate triangle for one or two corners.
static int subpatch_append_faces(ObjectRecord* object, const SubpatchOutput* out, const char* path) {
    int64_t triangles = 0;
    for (int32_t f = 0; f < out->face_count; f++) triangles += subpatch_triangles_of(out->corner_counts[f]);
    int failed = 0;
    PolygonRecord* polygons = static_cast<PolygonRecord*>(
        object_alloc(static_cast<uint32_t>(object->polygon_count + out->face_count), sizeof(PolygonRecord),
                     path, &failed));
    TriangleRecord* triangle = static_cast<TriangleRecord*>(object_alloc(
        static_cast<uint32_t>(object->triangle_count + triangles), sizeof(TriangleRecord), path, &failed));
    if (failed) {
        block_free(polygons);
        block_free(triangle);
        return STATUS_FAILED;
    }
    memcpy(polygons, object->polygons, static_cast<size_t>(object->polygon_count) * sizeof(PolygonRecord));
    if (object->triangle_count > 0)
        memcpy(triangle, object->triangles,
               static_cast<size_t>(object->triangle_count) * sizeof(TriangleRecord));
    block_free(object->polygons);
    block_free(object->triangles);
    object->polygons = polygons;
    object->triangles = triangle;
    const int32_t* corners = out->corners;
    for (int32_t f = 0; f < out->face_count; f++) {
        int32_t n = out->corner_counts[f];
        PolygonRecord* polygon = &object->polygons[object->polygon_count];
        *polygon = {out->surfaces[f], object->triangle_count, subpatch_triangles_of(n)};
        for (int32_t k = 2; k < n; k++) {
            object->triangles[object->triangle_count++] = {
                object->polygon_count, {corners[0], corners[k - 1], corners[k]}, {}};
        }
        if (n == 1 || n == 2) {
            object->triangles[object->triangle_count++] = {
                object->polygon_count, {corners[0], corners[0], corners[n - 1]}, {}};
        }
        object->polygon_count++;
        corners += n;
    }
    return 0;
}

// The level refinement can use: asked for, capped (warned), 0 when nothing can be smoothed.
static int32_t subpatch_level(const SubpatchWork* work, int32_t asked, const char* path) {
    if (work->smooth_count == 0) return 0;
    int32_t level = subpatch_fit_level(asked, work->smooth_corners);
    if (asked > SUBPATCH_MAX_LEVEL && level == SUBPATCH_MAX_LEVEL) {
        log_message("Warning : %s: SubPatch level %d is beyond %d, refined to level %d", path, asked,
                    SUBPATCH_MAX_LEVEL, level);
    } else if (level < asked) {
        log_message("Warning : %s: SubPatch level %d would make more than %d polygons, refined to level %d",
                    path, asked, SUBPATCH_MAX_FACES, level);
    }
    return level;
}

static void subpatch_keep_all(SubpatchWork* work) {
    for (int32_t f = 0; f < work->cage->face_count; f++) work->smooth[f] = 0;
    work->smooth_count = 0;
}

// OpenSubdiv's refinement of the smooth faces, or null (the cage is then drawn as it is, warned).
static Far::TopologyRefiner* subpatch_refiner(SubpatchWork* work, const SubpatchTopology* topology,
                                              int32_t level, const char* path) {
    subpatch_state.error[0] = '\0';
    Far::TopologyRefiner* refiner = subpatch_create(work, topology);
    if (refiner == nullptr) {
        log_message("Warning : %s: the SubPatch cage cannot be refined (%s), it is drawn as polygons", path,
                    subpatch_state.error[0] != '\0' ? subpatch_state.error : "OpenSubdiv refuses it");
        subpatch_keep_all(work);
        return nullptr;
    }
    refiner->RefineUniform(Far::TopologyRefiner::UniformOptions(level));
    return refiner;
}

// Everything that stands for the cage: the refined quads first, then the faces kept as they are.
static int subpatch_output(SubpatchWork* work, const SubpatchTopology* topology,
                           const Far::TopologyRefiner* refiner, SubpatchOutput* out) {
    const SubpatchCage* cage = work->cage;
    int64_t faces = 0;
    int64_t corners = 0;
    if (refiner != nullptr) {
        faces = refiner->GetLevel(refiner->GetMaxLevel()).GetNumFaces();
        corners = refiner->GetLevel(refiner->GetMaxLevel()).GetNumFaceVertices();
    }
    for (int32_t f = 0; f < cage->face_count; f++) {
        faces += work->smooth[f] ? 0 : 1;
        corners += work->smooth[f] ? 0 : cage->vertex_counts[f];
    }
    if (subpatch_grow(work, out, static_cast<int32_t>(faces), static_cast<int32_t>(corners)) != 0)
        return STATUS_FAILED;
    if (refiner != nullptr && subpatch_refined_faces(work, topology, refiner, out) != 0) return STATUS_FAILED;
    subpatch_keep_faces(work, out);
    return 0;
}

static int subpatch_apply(const SubpatchWork* work, const SubpatchOutput* out) {
    ObjectRecord* object = work->object;
    if (subpatch_append_uvs(object, work->cage, out, object->point_count, work->path) != 0)
        return STATUS_FAILED;
    if (subpatch_append_points(object, out, work->path) != 0) return STATUS_FAILED;
    object->point_count += out->point_count;
    object->subpatch_point_count = out->point_count;
    if (subpatch_append_faces(object, out, work->path) != 0) return STATUS_FAILED;
    object->subpatch_polygon_count = out->face_count;
    return 0;
}

static void subpatch_set_callbacks(void) {
    if (subpatch_state.callbacks_set) return;
    Far::SetErrorCallback(subpatch_on_error);
    Far::SetWarningCallback(subpatch_on_warning);
    subpatch_state.callbacks_set = 1;
}

static int subpatch_run(SubpatchWork* work, SubpatchTopology* topology, SubpatchOutput* out, int32_t asked,
                        const char* path) {
    ObjectRecord* object = work->object;
    if (subpatch_split(work) != 0 || subpatch_uv_maps(work) != 0) return STATUS_FAILED;
    int32_t unsmoothable = work->cage->face_count - work->smooth_count;
    if (unsmoothable > 0 && asked > 0) {
        log_message(
            "Warning : %s has %d patch polygons that cannot be smoothed (fewer than 3 points, or a point "
            "twice), drawn as they are",
            path, unsmoothable);
    }
    int32_t level = subpatch_level(work, asked, path);
    if (level == 0) subpatch_keep_all(work);
    Far::TopologyRefiner* refiner = nullptr;
    if (work->smooth_count > 0) {
        if (subpatch_topology(work, topology) != 0) return STATUS_FAILED;
        refiner = subpatch_refiner(work, topology, level, path);
    }
    int status = subpatch_output(work, topology, refiner, out);
    delete refiner;
    if (status == 0) status = subpatch_apply(work, out);
    object->subpatch_level = work->smooth_count > 0 ? level : 0;
    return status;
}

int subpatch_refine(ObjectRecord* object, const SubpatchCage* cage, int32_t level, const char* path) {
    if (object == nullptr || cage == nullptr || path == nullptr) return STATUS_MISSING_ARGUMENT;
    subpatch_set_callbacks();
    SubpatchWork work = {};
    work.object = object;
    work.path = path;
    work.cage = cage;
    SubpatchTopology topology = {};
    SubpatchOutput out = {};
    int status = subpatch_run(&work, &topology, &out, level, path);
    subpatch_output_free(&out);
    subpatch_topology_free(&topology);
    subpatch_work_free(&work);
    return status;
}
