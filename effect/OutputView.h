#pragma once
// The placement of one object as its output or control effect draws it, and the matrices made
// from it. Matrices are 4x4 floats, row-major, applied to row vectors (v' = v . M), so in A . B
// the transform A acts first.
#include <d3d11.h>

#include <array>
#include <cstdint>
#include <memory>

namespace Media {
class RenderBuffer;
struct LayerMatrix;
}  // namespace Media
namespace Edit {
class Object;
}

namespace Effect {

using Matrix = std::array<float, 16>;
using Vector4 = std::array<float, 4>;

Matrix identityMatrix();
Matrix translationMatrix(float x, float y, float z);
Matrix scalingMatrix(float x, float y, float z);
// Angles in degrees.
Matrix rotationXMatrix(float degrees);
Matrix rotationYMatrix(float degrees);
Matrix rotationZMatrix(float degrees);
// A . B, each row as (a0.B0 + a2.B2) + (a1.B1 + a3.B3) with fused multiply-adds.
Matrix multiplyMatrix(const Matrix& a, const Matrix& b);
Matrix transposeMatrix(const Matrix& m);
// The general inverse; a singular matrix gives the zero matrix.
Matrix inverseMatrix(const Matrix& m);
// (x, y, z, w) . M.
Vector4 transformPoint(const Vector4& point, const Matrix& m);
// The left-handed look-to view matrix of an eye, a view direction and an up vector; a zero-length
// vector normalises to zero.
Matrix lookToMatrix(const Vector4& eye, const Vector4& direction, const Vector4& up);

// The light of a shadow pass: offset of the light from the camera's focus point, the extent of
// the orthographic box and its depth range.
struct LightView {
    float x = 0, y = 0, z = 0;
    float extent = 0;
    float depth = 0;
};

struct OutputView {
    float x = 0, y = 0, z = 0;     // position in scene units, y down, z away from the viewer
    float rx = 0, ry = 0, rz = 0;  // rotation in degrees
    float sx = 1, sy = 1, sz = 1;  // scale, 1 = 100 %
    float cx = 0, cy = 0, cz = 0;  // centre of rotation and scaling in the image plane
    float alpha = 1;
    float gloss = 0.7f;            // the shine of lit camera drawing
    int32_t blend = 0;             // blend mode 0..23
    ID3D11SamplerState* sampler = nullptr;  // overrides the drawing's sampler when set
    uint8_t culling = 0;
    int32_t billboard = 0;
    Media::RenderBuffer* target = nullptr;  // the buffer drawn into; its size makes the projection
    std::shared_ptr<Edit::Object> cameraObject;  // first effect a camera control, or none
    std::shared_ptr<Edit::Object> groupObject;   // first effect a group control, or none
    std::shared_ptr<Media::LayerMatrix> layerMatrix;

    // Back to the identity placement: position, rotation, scale and centre.
    void resetPlacement();

    // Centre to the origin, scale, turn about Z, Y, X, move to the position.
    Matrix getLocalMatrix() const;
    // Scale and rotation only.
    Matrix getRotationMatrix() const;
    // The flat perspective of a width x height target, eye at z = -1024, converging on (x, y).
    Matrix getProjectionMatrix(uint32_t width, uint32_t height) const;
    // The local matrix, then the group control's matrix.
    Matrix getWorldMatrix() const;
    // World to clip space: the camera's view-projection, else the group's view matrix or the
    // projection of the target, each followed by the layer matrix.
    Matrix getViewMatrix() const;
    Matrix getWorldViewMatrix() const { return multiplyMatrix(getWorldMatrix(), getViewMatrix()); }
    // Position space to clip space.
    Matrix getGroupCameraMatrix() const;
    // The light-space matrix of a shadow pass; only for a view under a camera.
    Matrix getLightMatrix(const LightView& light) const;
};

// What a group control computes for the objects it governs (by its controlVideo).
class GroupMatrixSource {
public:
    virtual ~GroupMatrixSource() = default;
    bool matricesSet = false;  // until the control computed them, its objects are drawn without it
    Matrix groupMatrix = identityMatrix();      // the group's own transform
    Matrix groupViewMatrix = identityMatrix();  // world to clip space for its members
};

// What a camera control computes for the objects under it (by its controlVideo).
class CameraMatrixSource {
public:
    virtual ~CameraMatrixSource() = default;
    bool matricesSet = false;  // until the control computed them, its objects are drawn without it
    Matrix viewProjection = identityMatrix();
    Vector4 focusPoint{0, 0, 0, 1};     // the point the camera looks at
    Vector4 viewDirection{0, 0, 1, 0};  // from the eye towards the focus point
    // Where the scene's focus object stands (position space, after its group), written when the
    // focus object's main anchor is drawn on the preview.
    Vector4 focusObjectPosition{0, 0, 0, 1};
};

}  // namespace Effect
