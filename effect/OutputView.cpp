/*
 * Builds the 4x4 matrices that carry an object's points from its own space through the scene to
 * clip space, or into the space of a light. The placement gives scale and rotation, then the local
 * matrix, and a group control's transform completes the world matrix; the view side comes from the
 * camera, the group or the size of the target. Control matrices are read from the first effect of
 * another object and count only once matricesSet is true, so a control has to be computed before
 * the objects that depend on it are drawn.
 */
#include "effect/OutputView.h"

#include <cmath>

#include "effect/EffectBase.h"
#include "media/LayerMatrix.h"
#include "media/RenderBuffer.h"
#include "project/Object.h"

namespace Effect {
namespace {

constexpr float kDegreeToRadian = 0.017453292f;

void sinCos(float degrees, float& s, float& c) {
    float a = degrees * kDegreeToRadian;
    s = std::sin(a);
    c = std::cos(a);
}

// Null when there is no object, no effect, a first effect of another kind, or a control whose
// matrices are not set yet; callers then take their path without that control. The pointer is
// borrowed from the object's effect list.
template <class T>
const T* controlOf(const std::shared_ptr<Edit::Object>& object) {
    if (!object || object->effects.empty()) return nullptr;
    auto* source = dynamic_cast<const T*>(object->effects[0].get());
    return source && source->matricesSet ? source : nullptr;
}

// The fourth component is ignored, so points and directions can both be passed.
float dot3(const Vector4& a, const Vector4& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

Vector4 cross3(const Vector4& a, const Vector4& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0], 0};
}

Vector4 normalize3(const Vector4& v) {
    float length = std::sqrt(dot3(v, v));
    // Without this test a zero vector would divide by zero and spread NaN through the matrix built
    // from it.
    if (length == 0) return {0, 0, 0, 0};
    return {v[0] / length, v[1] / length, v[2] / length, 0};
}

}  // namespace

Matrix identityMatrix() { return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; }

// The offset sits in the last row, so it is multiplied by w: points with w = 1 move, directions
// with w = 0 do not.
Matrix translationMatrix(float x, float y, float z) { return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1}; }

Matrix scalingMatrix(float x, float y, float z) { return {x, 0, 0, 0, 0, y, 0, 0, 0, 0, z, 0, 0, 0, 0, 1}; }

// A positive angle turns +y towards +z: at 90 degrees (0, 1, 0) becomes (0, 0, 1).
Matrix rotationXMatrix(float degrees) {
    float s, c;
    sinCos(degrees, s, c);
    return {1, 0, 0, 0, 0, c, s, 0, 0, -s, c, 0, 0, 0, 0, 1};
}

// A positive angle turns +z towards +x: at 90 degrees (0, 0, 1) becomes (1, 0, 0).
Matrix rotationYMatrix(float degrees) {
    float s, c;
    sinCos(degrees, s, c);
    return {c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, 0, 0, 0, 1};
}

// A positive angle turns +x towards +y, which looks clockwise on screen because y points down.
Matrix rotationZMatrix(float degrees) {
    float s, c;
    sinCos(degrees, s, c);
    return {c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
}

Matrix multiplyMatrix(const Matrix& a, const Matrix& b) {
    Matrix r;
    for (int i = 0; i < 4; ++i) {
        const float* row = &a[i * 4];
        for (int j = 0; j < 4; ++j) {
            // The grouping fixes how the sums are rounded, and transformPoint uses the same one;
            // regrouping the terms can change the last bits of a result.
            float even = std::fma(row[0], b[j], row[2] * b[8 + j]);
            float odd = std::fma(row[1], b[4 + j], row[3] * b[12 + j]);
            r[i * 4 + j] = even + odd;
        }
    }
    return r;
}

Matrix transposeMatrix(const Matrix& m) {
    Matrix t;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) t[j * 4 + i] = m[i * 4 + j];
    return t;
}

// Fills inv with the transposed cofactors, then divides them by the determinant. For a uniform
// scale of 2, inv[0] is 2 * 2 * 1 = 4 and the determinant is 2 * 4 = 8, giving 0.5.
Matrix inverseMatrix(const Matrix& m) {
    Matrix inv;
    inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] + m[9] * m[7] * m[14] +
             m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
    inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] - m[8] * m[7] * m[14] -
             m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
    inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] + m[8] * m[7] * m[13] +
             m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
    inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] - m[8] * m[6] * m[13] -
              m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
    inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] - m[9] * m[3] * m[14] -
             m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
    inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] + m[8] * m[3] * m[14] +
             m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
    inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] - m[8] * m[3] * m[13] -
             m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
    inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] + m[8] * m[2] * m[13] +
              m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
    inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] +
             m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
    inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] - m[4] * m[3] * m[14] -
             m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
    inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] + m[4] * m[3] * m[13] +
              m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
    inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] - m[4] * m[2] * m[13] -
              m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
    inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] - m[5] * m[3] * m[10] -
             m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
    inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] +
             m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
    inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] -
              m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
    inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] +
              m[8] * m[1] * m[6] - m[8] * m[2] * m[5];
    // Expansion along the first row of m, reusing the cofactors already in the first column of
    // inv.
    float det = m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
    // Only an exact zero counts as singular, as with a scale of 0 on one axis; a nearly singular
    // matrix is still divided and gives very large entries.
    if (det == 0) return Matrix{};
    for (float& v : inv) v /= det;
    return inv;
}

// No perspective division is done: after a projection the caller has to divide by the returned w
// itself.
Vector4 transformPoint(const Vector4& p, const Matrix& m) {
    Vector4 r;
    for (int j = 0; j < 4; ++j) {
        float even = std::fma(p[0], m[j], p[2] * m[8 + j]);
        float odd = std::fma(p[1], m[4 + j], p[3] * m[12 + j]);
        r[j] = even + odd;
    }
    return r;
}

Matrix lookToMatrix(const Vector4& eye, const Vector4& direction, const Vector4& up) {
    Vector4 z = normalize3(direction);
    // The axes fill the columns of the result, and the last row moves the eye to the origin. An up
    // vector parallel to the direction makes this cross product zero, so x and y both vanish.
    // Otherwise y needs no normalising, since z and x are perpendicular unit vectors.
    Vector4 x = normalize3(cross3(up, z));
    Vector4 y = cross3(z, x);
    return {x[0], y[0], z[0], 0, x[1], y[1], z[1], 0, x[2], y[2], z[2], 0,
            -dot3(x, eye), -dot3(y, eye), -dot3(z, eye), 1};
}

// Alpha, blend mode, target, control objects and layer matrix keep their values.
void OutputView::resetPlacement() {
    x = y = z = rx = ry = rz = cx = cy = cz = 0;
    sx = sy = sz = 1;
}

// The centre lands exactly on the position. With cx = 10, sx = 2, x = 100 and no rotation, the
// point 10 goes to 0 and then 100, while 15 goes to 5, 10 and then 110.
Matrix OutputView::getLocalMatrix() const {
    Matrix m = multiplyMatrix(translationMatrix(-cx, -cy, -cz), getRotationMatrix());
    return multiplyMatrix(m, translationMatrix(x, y, z));
}

// Scaling comes first so that it follows the object's own axes; after a rotation it would shear
// the object.
Matrix OutputView::getRotationMatrix() const {
    Matrix m = multiplyMatrix(scalingMatrix(sx, sy, sz), rotationZMatrix(rz));
    m = multiplyMatrix(m, rotationYMatrix(ry));
    return multiplyMatrix(m, rotationXMatrix(rx));
}

Matrix OutputView::getProjectionMatrix(uint32_t width, uint32_t height) const {
    float w = float(width), h = float(height);
    // The third row copies the shifted z into w, so clip w is z + 1024, and the fixed 51.2 makes
    // depth 51.2 / (z + 1024): 0.05 at z = 0 and larger for nearer points.
    Matrix k{2048.0f / w, 0, 0, 0, 0, -2048.0f / h, 0, 0, 0, 0, 0, 1, 0, 0, 51.2f, 0};
    Matrix m = multiplyMatrix(translationMatrix(-x, -y, 1024), k);
    // Puts back the shift by (x, y) after projection, so points at z = 0 do not depend on it. At
    // width 1920 and x = 0, a point at 960 falls on 1 when z = 0 and on 0.5 when z = 1024.
    return multiplyMatrix(m, translationMatrix(2 * x / w, -2 * y / h, 0));
}

Matrix OutputView::getWorldMatrix() const {
    Matrix local = getLocalMatrix();
    if (auto* group = controlOf<GroupMatrixSource>(groupObject)) return multiplyMatrix(local, group->groupMatrix);
    return local;
}

Matrix OutputView::getViewMatrix() const {
    // A camera takes precedence over a group, and its matrix is returned as it is, without the
    // layer matrix.
    if (auto* camera = controlOf<CameraMatrixSource>(cameraObject)) return camera->viewProjection;
    Matrix view;
    if (auto* group = controlOf<GroupMatrixSource>(groupObject))
        view = group->groupViewMatrix;
    else
        view = getProjectionMatrix(target ? target->width : 0, target ? target->height : 0);
    if (layerMatrix) view = multiplyMatrix(view, layerMatrix->matrix);
    return view;
}

Matrix OutputView::getGroupCameraMatrix() const {
    auto* camera = controlOf<CameraMatrixSource>(cameraObject);
    auto* group = controlOf<GroupMatrixSource>(groupObject);
    if (camera && group) return multiplyMatrix(group->groupMatrix, camera->viewProjection);
    if (camera) return camera->viewProjection;
    // No camera was found at this point, so getViewMatrix returns the group's view matrix with any
    // layer matrix applied.
    if (group) return multiplyMatrix(group->groupMatrix, getViewMatrix());
    // Cancels the object's own depth: with z = 300, a point at depth 300 is projected as if at 0,
    // where perspective does not change its size.
    return multiplyMatrix(translationMatrix(0, 0, -z), getViewMatrix());
}

Matrix OutputView::getLightMatrix(const LightView& light) const {
    auto* camera = controlOf<CameraMatrixSource>(cameraObject);
    Vector4 focus = camera ? camera->focusPoint : Vector4{0, 0, 0, 1};
    Vector4 eye{focus[0] + light.x, focus[1] + light.y, focus[2] + light.z, 1};
    // The direction is the negated offset, so the light looks straight at the focus point.
    Matrix view = lookToMatrix(eye, {-light.x, -light.y, -light.z, 0}, {0, 1, 0, 0});
    float s = light.extent, d = light.depth;
    // Maps x and y from -s/2..s/2 to -1..1 with y flipped, and z from -d/2..d/2 to 0..1. With
    // depth 1000, z = -500 gives 0, the eye's own plane gives 0.5 and z = 500 gives 1.
    Matrix box{2 / s, 0, 0, 0, 0, -2 / s, 0, 0, 0, 0, 1 / d, 0, 0, 0, 0.5f, 1};
    return multiplyMatrix(view, box);
}

}  // namespace Effect
