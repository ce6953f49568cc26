// Lit, textured meshes: an indexed triangle mesh with normals and texture coordinates, drawn as
// placed copies under two lights with depth test and back-face culling, each copy with its own
// 64 × 64 RGB texture. Only the GL screen panel draws them (drawsLitMeshes); a caller checks
// Draw_CanDrawLitMeshes first and draws a flat picture of its own elsewhere.
//
// The mesh's triangles face the viewer when they turn counter-clockwise on the screen (GL's
// default front face); under the GUI's projection, which flips y, that is clockwise seen from
// outside in a right-handed frame. z grows towards the viewer, inside the GUI's depth range
// -100 to 100.
//
// Game thread only (the thread that owns the GL context).
#pragma once

#include <cstdint>

// The side of a mesh texture, in texels.
inline constexpr int kMeshTextureSide = 64;

struct MeshLight {
    float position[4];  // under the model-view matrix in force, so in panel coordinates
    float diffuse[4];
    float ambient[4];
    float specular[4];
};

struct MeshMaterial {
    float ambientAndDiffuse[4];
    float emission[4];
    float specular[4];
    float shininess;
};

// Two lights, the light model's ambient colour and one material for front and back faces;
// the texture modulates the lit colour.
struct MeshLighting {
    MeshLight lights[2];
    float modelAmbient[4];
    MeshMaterial material;
};

// Borrowed arrays: 3 floats of position and 3 of normal and 2 of texture coordinates (fractions
// of the texture) per vertex; 16-bit indices, 3 per triangle, each below vertexCount.
struct LitMesh {
    const float* positions = nullptr;
    const float* normals = nullptr;
    const float* textureCoordinates = nullptr;
    int vertexCount = 0;
    const uint16_t* indices = nullptr;
    int indexCount = 0;
};

// One copy of the mesh: its texture (a name from Draw_CreateMeshTexture; 0 is left out) and the
// matrix that places it, column-major as GL takes it, applied after the drawing transform.
struct LitMeshCopy {
    uint32_t texture = 0;
    float matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};

// True when the current panel draws lit meshes (the GL screen); false without a panel.
bool Draw_CanDrawLitMeshes();
// A texture from kMeshTextureSide × kMeshTextureSide RGB bytes (rows of 3 × side bytes, first
// row first) on the current panel: sampled by the nearest texel until drawn, edges clamped. 0
// when the panel draws no lit meshes, rgb is null or GL cannot make it (one "graphics" line).
uint32_t Draw_CreateMeshTexture(const uint8_t* rgb);
// The copies in order, in one pass: the depth buffer cleared first, later copies in front where
// they lie nearer (GL_LEQUAL), back faces culled; a texture bound only when it differs from the
// copy's before. Nothing for an empty or inconsistent mesh (an index past the vertices) or when
// the panel draws no lit meshes. GL state afterwards: depth test, lighting, both lights,
// culling, blending and 2D texturing off, every array disabled.
void Draw_LitMeshes(const LitMesh& mesh, const MeshLighting& lighting, const LitMeshCopy* copies, int count);
// Deletes a texture from Draw_CreateMeshTexture while the main window's GL screen (and with it
// the context) exists; otherwise nothing, the name is left as it is.
void deleteMeshTexture(uint32_t texture);
