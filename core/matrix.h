// 4 x 4 matrices for placing items on the CPU: column-major (element (row r, column c) at
// m[4 * c + r], the layout OpenGL, GLSL and glTF take), single precision as the scene's fields are.
//
// The operations post-multiply, as OpenGL's matrix calls do: matrix_translate(m, ...) gives
// m x T, so of a chain of calls the last one is applied to a point first. Rotations turn
// counter-clockwise about their axis when it points at the viewer (right-handed), in degrees.
//
// This module does not know LightWave's axes or rotation order (scene/frame.h applies them), does
// not pick an inverse for every matrix (only for the affine ones placements give) and allocates
// nothing.
#pragma once

struct Matrix4 {
    float m[16];
};

Matrix4 matrix_identity(void);

// a x b: b is applied to a point first.
Matrix4 matrix_multiply(const Matrix4& a, const Matrix4& b);

// m x T(x, y, z), m x R(degrees about the axis x, y, z; the axis need not be of length 1, and a
// zero axis turns nothing), m x S(x, y, z).
Matrix4 matrix_translate(const Matrix4& m, float x, float y, float z);
Matrix4 matrix_rotate(const Matrix4& m, float degrees, float x, float y, float z);
Matrix4 matrix_scale(const Matrix4& m, float x, float y, float z);

// The perspective of glFrustum: the near rectangle (left, right, bottom, top) at distance near,
// the far plane at far, the eye looking down -z. A degenerate frustum (a side of zero width, near
// or far not positive, near = far) gives the identity.
Matrix4 matrix_frustum(float left, float right, float bottom, float top, float near_plane, float far_plane);

// m x (x, y, z, 1) and m x (x, y, z, 0), the first three coordinates.
void matrix_transform_point(const Matrix4& m, const float in[3], float out[3]);
void matrix_transform_direction(const Matrix4& m, const float in[3], float out[3]);

// The inverse of an affine matrix (last row 0 0 0 1), by its 3 x 3 part's adjugate. 0 with the
// inverse in *out; -1 (and the identity) when the 3 x 3 part is singular.
int matrix_affine_inverse(const Matrix4& m, Matrix4* out);
