#include "object/morph.h"

#include "core/text.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// An object record over arrays the test owns: the rest shape of n points (and normals) the test
// sets, morph slots added one by one, and the arrays a frame would keep the morphed shape in, with
// its weights.
struct HandObject {
    std::unique_ptr<ObjectRecord> holder = std::make_unique<ObjectRecord>();
    ObjectRecord& o = *holder;
    std::vector<float> points, base_points, normals, base_normals;
    std::vector<std::vector<float>> deltas, morph_normals;
    float w[OBJECT_MORPH_CAPACITY] = {};

    HandObject(const std::vector<float>& base, const std::vector<float>& base_n = {}) {
        base_points = base;
        points.assign(base.size(), -99.0f);
        o.point_count = static_cast<int32_t>(base.size() / 3);
        o.points = base_points.data();
        if (base_n.empty()) return;
        base_normals = base_n;
        normals.assign(base_n.size(), -99.0f);
        o.needs_normals = 1;
        o.normal_count = o.point_count;
        o.normals = base_normals.data();
    }
    float* normals_out() { return normals.empty() ? nullptr : normals.data(); }
    void apply() { object_apply_morphs(&o, w, points.data(), normals_out()); }
    int blend(const ObjectRecord* target, float amount) {
        return object_morph_blend(&o, target, amount, points.data(), normals_out());
    }
    void add_morph(const std::string& name, const std::vector<float>& d, const std::vector<float>& n = {}) {
        deltas.reserve(OBJECT_MORPH_CAPACITY);
        morph_normals.reserve(OBJECT_MORPH_CAPACITY);
        deltas.push_back(d);
        morph_normals.push_back(n);
        MorphSlot& slot = o.morphs[o.morph_count++];
        text_copy(slot.name, TEXT_SIZE, name.c_str());
        slot.deltas = deltas.back().data();
        slot.normals = n.empty() ? nullptr : morph_normals.back().data();
    }
};

std::vector<float> weights(const HandObject& h) {
    return std::vector<float>(h.w, h.w + h.o.morph_count);
}

} // namespace

TEST(MorphWeight, ScenesNameFormsByGroupAndMapsMayNameThemAlone) {
    struct Case {
        const char* map;
        const char* given;
        bool matches;
    } cases[] = {
        {"Smile", "Default.Smile", true}, // the scene's group.form against a form-only map
        {"Smile", "Smile", true},
        {"Smile", ".Smile", true},
        {"Default.Smile", "Default.Smile", true},
        {"Default.Smile", "Smile", false},
        {"Default.Smile", "Other.Smile", false},
        {"Smile", "smile", false},              // exact, case-sensitive
        {"Smile", "Default.Smile.Wide", false}, // only the first dot splits
        {"Smile.Wide", "Default.Smile.Wide", false},
        {"Wide", "Default.Smile.Wide", false},
        {"Smile", "Default.", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.map) + " <- " + c.given);
        HandObject h({0, 0, 0});
        h.add_morph(c.map, {1, 1, 1});
        object_set_morph_weight(&h.o, c.given, 0.75f, h.w);
        EXPECT_EQ(h.w[0], c.matches ? 0.75f : 0.0f);
    }
}

TEST(MorphWeight, OnlyTheFirstMatchingSlotTakesTheWeightAndOthersKeepTheirs) {
    HandObject h({0, 0, 0});
    for (const char* name : {"Blink", "Smile", "Smile", "Default.Smile"}) h.add_morph(name, {0, 0, 0});
    h.w[0] = 0.5f;
    object_set_morph_weight(&h.o, "Default.Smile", 1.0f, h.w); // slot 1 matches by form first
    EXPECT_EQ(weights(h), (std::vector<float>{0.5f, 1.0f, 0.0f, 0.0f}));
    object_set_morph_weight(&h.o, "Default.Frown", 1.0f, h.w);
    object_set_morph_weight(&h.o, nullptr, 1.0f, h.w);
    object_set_morph_weight(nullptr, "Smile", 1.0f, h.w);
    object_set_morph_weight(&h.o, "Smile", 1.0f, nullptr);
    EXPECT_EQ(weights(h), (std::vector<float>{0.5f, 1.0f, 0.0f, 0.0f}));
}

TEST(MorphApply, PointsAreTheRestShapePlusEveryWeightedOffset) {
    HandObject h({1, 2, 3, 4, 5, 6}, {0, 0, 1, 0, 1, 0});
    h.add_morph("a", {1, 0, 0, 0, 0, 2}, {1, 0, 0, 1, 0, 0});
    h.add_morph("b", {0, 4, 0, 8, 0, 0}, {0, 1, 0, 0, 0, 1});

    // All weights 0: exactly the rest shape (both arrays start as garbage).
    h.apply();
    EXPECT_EQ(h.points, h.base_points);
    EXPECT_EQ(h.normals, h.base_normals);

    h.w[0] = 0.5f;
    h.w[1] = -0.25f;
    h.apply();
    EXPECT_EQ(h.points, (std::vector<float>{1.5f, 1, 3, 2, 5, 7}));
    // The morphed normals are added whole, not as differences: drawing renormalises.
    EXPECT_EQ(h.normals, (std::vector<float>{0.5f, -0.25f, 1, 0.5f, 1, -0.25f}));
    EXPECT_EQ(h.base_points, (std::vector<float>{1, 2, 3, 4, 5, 6})); // never written

    // Applied again, from the rest shape, not on top of the last frame.
    h.apply();
    EXPECT_EQ(h.points, (std::vector<float>{1.5f, 1, 3, 2, 5, 7}));
}

TEST(MorphApply, ObjectsWithoutMapsPointsOrNormalsAreLeftAlone) {
    HandObject none({1, 2, 3});
    none.apply(); // no morph maps: nothing to write
    EXPECT_EQ(none.points, (std::vector<float>{-99, -99, -99}));

    HandObject flat({1, 2, 3});
    flat.add_morph("a", {1, 1, 1});
    flat.w[0] = 1.0f;
    flat.apply();
    EXPECT_EQ(flat.points, (std::vector<float>{2, 3, 4}));

    // A slot without normals (an object whose normals could not be built) adds none.
    HandObject smooth({0, 0, 0}, {0, 0, 1});
    smooth.add_morph("a", {1, 1, 1});
    smooth.w[0] = 1.0f;
    smooth.apply();
    EXPECT_EQ(smooth.normals, (std::vector<float>{0, 0, 1}));
    // Without room for normals only the points are written.
    std::vector<float> points(3, -99.0f);
    object_apply_morphs(&smooth.o, smooth.w, points.data(), nullptr);
    EXPECT_EQ(points, (std::vector<float>{1, 1, 1}));
    object_apply_morphs(nullptr, smooth.w, points.data(), nullptr);
    object_apply_morphs(&smooth.o, nullptr, points.data(), nullptr);
}

TEST(MorphBlend, AmountsMixTheRestShapesAndExtrapolateOutsideZeroToOne) {
    struct Case {
        float amount;
        std::vector<float> points;
        std::vector<float> normals;
    } cases[] = {
        {0.0f, {0, 2, -4}, {0, 0, 1}},          {1.0f, {4, 6, 0}, {0, 1, 0}},
        {0.5f, {2, 4, -2}, {0, 0.5f, 0.5f}},    {1.5f, {6, 8, 2}, {0, 1.5f, -0.5f}},
        {-0.5f, {-2, 0, -6}, {0, -0.5f, 1.5f}},
    };
    HandObject target({4, 6, 0, 9, 9, 9}, {0, 1, 0, 0, 1, 0});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.amount);
        HandObject h({0, 2, -4}, {0, 0, 1});
        EXPECT_EQ(h.blend(&target.o, c.amount), 0);
        EXPECT_EQ(h.points, c.points);
        EXPECT_EQ(h.normals, c.normals);
    }
}

TEST(MorphBlend, ATargetThatCannotBeReadWholeIsNotBlended) {
    HandObject smaller({1, 1, 1});
    HandObject without_normals({1, 1, 1, 2, 2, 2});
    HandObject fitting({1, 1, 1, 2, 2, 2}, {0, 1, 0, 0, 1, 0});
    HandObject null_object({});
    struct Case {
        const char* what;
        const ObjectRecord* target;
        int status;
    } cases[] = {
        {"fewer points", &smaller.o, -1},      {"no normals for a smooth object", &without_normals.o, -1},
        {"a null object", &null_object.o, -1}, {"missing", nullptr, -2},
        {"same mesh", &fitting.o, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HandObject h({0, 0, 0, 0, 0, 0}, {0, 0, 1, 0, 0, 1});
        EXPECT_EQ(h.blend(c.target, 1.0f), c.status);
        EXPECT_EQ(object_morph_fits(&h.o, c.target), c.status == 0 ? 1 : 0);
        std::vector<float> unchanged(6, -99.0f);
        EXPECT_EQ(h.points == unchanged, c.status != 0);
        EXPECT_EQ(h.normals == unchanged, c.status != 0);
    }
    // An object without normals blends with a target that has none.
    HandObject flat({0, 0, 0});
    EXPECT_EQ(flat.blend(&without_normals.o, 1.0f), 0);
    EXPECT_EQ(flat.points, (std::vector<float>{1, 1, 1}));
    EXPECT_EQ(object_morph_blend(nullptr, &fitting.o, 1.0f, flat.points.data(), nullptr), -2);
    EXPECT_EQ(object_morph_blend(&flat.o, &fitting.o, 1.0f, nullptr, nullptr), -2);
}
