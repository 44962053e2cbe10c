#include "core/matrix.h"

#include "core/status.h"

#include <cmath>

// Element (row r, column c).
static float& matrix_at(Matrix4& m, int r, int c) {
    return m.m[4 * c + r];
}

static float matrix_get(const Matrix4& m, int r, int c) {
    return m.m[4 * c + r];
}

Matrix4 matrix_identity(void) {
    Matrix4 m = {};
    for (int i = 0; i < 4; i++) matrix_at(m, i, i) = 1.0f;
    return m;
}

Matrix4 matrix_multiply(const Matrix4& a, const Matrix4& b) {
    Matrix4 p = {};
    for (int r = 0; r < 4; r++) {
        for (int c = 0; c < 4; c++) {
            float sum = 0.0f;
            for (int k = 0; k < 4; k++) sum += matrix_get(a, r, k) * matrix_get(b, k, c);
            matrix_at(p, r, c) = sum;
        }
    }
    return p;
}

Matrix4 matrix_translate(const Matrix4& m, float x, float y, float z) {
    Matrix4 t = matrix_identity();
    matrix_at(t, 0, 3) = x;
    matrix_at(t, 1, 3) = y;
    matrix_at(t, 2, 3) = z;
    return matrix_multiply(m, t);
}

// The rotation of glRotate: about the axis made of length 1, in double precision so that a
// quarter turn gives exact zeros where they belong.
Matrix4 matrix_rotate(const Matrix4& m, float degrees, float x, float y, float z) {
    double length = std::sqrt(static_cast<double>(x) * x + static_cast<double>(y) * y + static_cast<double>(z) * z);
    if (length == 0.0) return m;
    double ux = x / length, uy = y / length, uz = z / length;
    double radians = static_cast<double>(degrees) * (M_PI / 180.0);
    double c = std::cos(radians), s = std::sin(radians), k = 1.0 - c;
    const double r[3][3] = {{ux * ux * k + c, ux * uy * k - uz * s, ux * uz * k + uy * s},
                            {uy * ux * k + uz * s, uy * uy * k + c, uy * uz * k - ux * s},
                            {uz * ux * k - uy * s, uz * uy * k + ux * s, uz * uz * k + c}};
    Matrix4 turn = matrix_identity();
    for (int row = 0; row < 3; row++) {
        for (int col = 0; col < 3; col++) matrix_at(turn, row, col) = static_cast<float>(r[row][col]);
    }
    return matrix_multiply(m, turn);
}

Matrix4 matrix_scale(const Matrix4& m, float x, float y, float z) {
    Matrix4 s = matrix_identity();
    matrix_at(s, 0, 0) = x;
    matrix_at(s, 1, 1) = y;
    matrix_at(s, 2, 2) = z;
    return matrix_multiply(m, s);
}

Matrix4 matrix_frustum(float left, float right, float bottom, float top, float near_plane, float far_plane) {
    Matrix4 f = {};
    if (right == left || top == bottom || !(near_plane > 0.0f) || !(far_plane > 0.0f) || near_plane == far_plane)
        return matrix_identity();
    matrix_at(f, 0, 0) = 2.0f * near_plane / (right - left);
    matrix_at(f, 1, 1) = 2.0f * near_plane / (top - bottom);
    matrix_at(f, 0, 2) = (right + left) / (right - left);
    matrix_at(f, 1, 2) = (top + bottom) / (top - bottom);
    matrix_at(f, 2, 2) = -(far_plane + near_plane) / (far_plane - near_plane);
    matrix_at(f, 2, 3) = -2.0f * far_plane * near_plane / (far_plane - near_plane);
    matrix_at(f, 3, 2) = -1.0f;
    return f;
}

static void matrix_apply(const Matrix4& m, const float in[3], float w, float out[3]) {
    float result[3];
    for (int r = 0; r < 3; r++) {
        result[r] = matrix_get(m, r, 0) * in[0] + matrix_get(m, r, 1) * in[1] + matrix_get(m, r, 2) * in[2] +
                    matrix_get(m, r, 3) * w;
    }
    for (int r = 0; r < 3; r++) out[r] = result[r];
}

void matrix_transform_point(const Matrix4& m, const float in[3], float out[3]) {
    matrix_apply(m, in, 1.0f, out);
}

void matrix_transform_direction(const Matrix4& m, const float in[3], float out[3]) {
    matrix_apply(m, in, 0.0f, out);
}

int matrix_affine_inverse(const Matrix4& m, Matrix4* out) {
    *out = matrix_identity();
    double a[3][3];
    for (int r = 0; r < 3; r++) {
        for (int c = 0; c < 3; c++) a[r][c] = matrix_get(m, r, c);
    }
    double cofactor[3][3];
    for (int r = 0; r < 3; r++) {
        for (int c = 0; c < 3; c++) {
            int r1 = (r + 1) % 3, r2 = (r + 2) % 3, c1 = (c + 1) % 3, c2 = (c + 2) % 3;
            cofactor[r][c] = a[r1][c1] * a[r2][c2] - a[r1][c2] * a[r2][c1];
        }
    }
    double determinant = a[0][0] * cofactor[0][0] + a[0][1] * cofactor[0][1] + a[0][2] * cofactor[0][2];
    if (determinant == 0.0 || !std::isfinite(determinant)) return STATUS_FAILED;
    // The inverse's 3 x 3 part is the transposed cofactors over the determinant; its translation
    // undoes the matrix's own, turned and scaled back by that part.
    Matrix4 inverse = matrix_identity();
    for (int r = 0; r < 3; r++) {
        for (int c = 0; c < 3; c++) matrix_at(inverse, r, c) = static_cast<float>(cofactor[c][r] / determinant);
    }
    for (int r = 0; r < 3; r++) {
        double t = 0.0;
        for (int k = 0; k < 3; k++) t -= static_cast<double>(matrix_get(inverse, r, k)) * matrix_get(m, k, 3);
        matrix_at(inverse, r, 3) = static_cast<float>(t);
    }
    *out = inverse;
    return STATUS_OK;
}
