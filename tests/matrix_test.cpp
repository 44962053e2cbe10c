// The matrix module against hand-worked cases, and LightWave's rotation order as the frame record
// places items with it.
#include "core/matrix.h"

#include "scene/frame.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

std::vector<float> point(const Matrix4& m, float x, float y, float z) {
    const float in[3] = {x, y, z};
    float out[3];
    matrix_transform_point(m, in, out);
    return {out[0], out[1], out[2]};
}

void expect_near(const std::vector<float>& got, const std::vector<float>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); i++) EXPECT_NEAR(got[i], want[i], 1e-6f) << "coordinate " << i;
}

} // namespace

TEST(Matrix, HandWorkedOperationsOnPoints) {
    const Matrix4 I = matrix_identity();
    struct Case {
        const char* what;
        Matrix4 m;
        float in[3];
        std::vector<float> out;
    } cases[] = {
        {"identity", I, {1, 2, 3}, {1, 2, 3}},
        {"translate", matrix_translate(I, 1, 2, 3), {1, 1, 1}, {2, 3, 4}},
        {"scale", matrix_scale(I, 2, 3, 4), {1, 1, 1}, {2, 3, 4}},
        // Right-handed quarter turns: x to y about z, y to z about x, z to x about y.
        {"90 about z", matrix_rotate(I, 90, 0, 0, 1), {1, 0, 0}, {0, 1, 0}},
        {"90 about x", matrix_rotate(I, 90, 1, 0, 0), {0, 1, 0}, {0, 0, 1}},
        {"90 about y", matrix_rotate(I, 90, 0, 1, 0), {0, 0, 1}, {1, 0, 0}},
        {"an axis not of length 1", matrix_rotate(I, 90, 0, 0, 5), {1, 0, 0}, {0, 1, 0}},
        {"a zero axis turns nothing", matrix_rotate(I, 90, 0, 0, 0), {1, 2, 3}, {1, 2, 3}},
        {"120 about the diagonal cycles the axes", matrix_rotate(I, 120, 1, 1, 1), {1, 0, 0}, {0, 1, 0}},
        // Post-multiplied: the last call is applied first, the turn before the move.
        {"translate then rotate", matrix_rotate(matrix_translate(I, 1, 0, 0), 90, 0, 0, 1), {1, 0, 0}, {1, 1, 0}},
        {"rotate then translate", matrix_translate(matrix_rotate(I, 90, 0, 0, 1), 1, 0, 0), {1, 0, 0}, {0, 2, 0}},
        {"a product applies its right side first",
         matrix_multiply(matrix_scale(I, 2, 2, 2), matrix_translate(I, 1, 0, 0)), {0, 0, 0}, {2, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        expect_near(point(c.m, c.in[0], c.in[1], c.in[2]), c.out);
    }
    const float up[3] = {0, 1, 0};
    float moved[3];
    matrix_transform_direction(matrix_translate(I, 5, 5, 5), up, moved);
    expect_near({moved[0], moved[1], moved[2]}, {0, 1, 0}); // directions do not move
}

TEST(Matrix, TheFrustumOfGlFrustum) {
    // near 1, far 9, a rectangle of half width 0.5 and half height 0.25.
    Matrix4 f = matrix_frustum(-0.5f, 0.5f, -0.25f, 0.25f, 1, 9);
    std::vector<float> want = {2, 0, 0, 0, 0, 4, 0, 0, 0, 0, -10.0f / 8, -1, 0, 0, -18.0f / 8, 0};
    for (int i = 0; i < 16; i++) EXPECT_FLOAT_EQ(f.m[i], want[static_cast<size_t>(i)]) << "entry " << i;
    // Degenerate frusta give the identity rather than infinities.
    for (Matrix4 bad : {matrix_frustum(1, 1, -1, 1, 1, 9), matrix_frustum(-1, 1, -1, 1, 0, 9),
                        matrix_frustum(-1, 1, -1, 1, 2, 2)}) {
        for (int i = 0; i < 16; i++) EXPECT_EQ(bad.m[i], matrix_identity().m[i]);
    }
}

TEST(Matrix, TheAffineInverseUndoesAPlacementAndRefusesASingularOne) {
    Matrix4 m = matrix_scale(matrix_rotate(matrix_translate(matrix_identity(), 3, -2, 7), 33, 1, 2, 3), 2, 0.5f, 4);
    Matrix4 inverse;
    ASSERT_EQ(matrix_affine_inverse(m, &inverse), 0);
    Matrix4 product = matrix_multiply(m, inverse);
    for (int i = 0; i < 16; i++) EXPECT_NEAR(product.m[i], i % 5 == 0 ? 1.0f : 0.0f, 1e-5f) << "entry " << i;
    EXPECT_EQ(matrix_affine_inverse(matrix_scale(matrix_identity(), 1, 0, 1), &inverse), -1);
    for (int i = 0; i < 16; i++) EXPECT_EQ(inverse.m[i], matrix_identity().m[i]);
}

// LightWave turns an item by heading about y, then pitch about x, then bank about z, in its
// left-handed axes: heading 90 turns the item's +z to +x, pitch 90 turns +z down to -y, bank 90
// turns +x to +y. Drawing axes are the file's with z negated, so a file point (x, y, z) is drawn
// at (x, y, -z).
TEST(Matrix, PlacementsTurnInLightWavesOrder) {
    struct Case {
        const char* what;
        float heading, pitch, bank;
        float file[3];             // a point of the item, in file axes
        std::vector<float> drawn;  // where it is drawn
    } cases[] = {
        {"heading 90: forward becomes right", 90, 0, 0, {0, 0, 1}, {1, 0, 0}},
        {"pitch 90: forward becomes down", 0, 90, 0, {0, 0, 1}, {0, -1, 0}},
        {"bank 90: right becomes up", 0, 0, 90, {1, 0, 0}, {0, 1, 0}},
        // Pitch is applied before heading: forward is first tilted down, which heading keeps.
        {"pitch, then heading", 90, 90, 0, {0, 0, 1}, {0, -1, 0}},
        // Bank is applied before heading: right is first rolled up, which heading keeps.
        {"bank, then heading", 90, 0, 90, {1, 0, 0}, {0, 1, 0}},
        // Bank before pitch: up is first rolled to the left, which pitch (about x) keeps.
        {"bank, then pitch", 0, 90, 90, {0, 1, 0}, {-1, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ItemTransform t = {};
        t.heading = c.heading;
        t.pitch = c.pitch;
        t.bank = c.bank;
        t.scale[0] = t.scale[1] = t.scale[2] = 1;
        expect_near(point(frame_placement(&t, 1.0f), c.file[0], c.file[1], -c.file[2]), c.drawn);
    }
}

TEST(Matrix, APlacementScalesFirstThenMovesByThePivotThenTurnsThenMoves) {
    ItemTransform t = {};
    t.position[0] = 10;
    t.bank = 90;
    t.pivot_offset[0] = -1; // a pivot at x 1
    t.scale[0] = t.scale[1] = t.scale[2] = 2;
    // (1, 0, 0) scaled by 2 x the factor 0.5 stays at x 1, the pivot takes it to 0, the bank
    // leaves the origin, the position moves it to x 10.
    expect_near(point(frame_placement(&t, 0.5f), 1, 0, 0), {10, 0, 0});
    // (2, 0, 0): at x 2 after the scale, 1 after the pivot, turned to y 1, moved to (10, 1).
    expect_near(point(frame_placement(&t, 0.5f), 2, 0, 0), {10, 1, 0});
}
