// TBilliardBallRenderer: draws the pool control's table balls into the current frame, inside the
// control's onRender, through the drawing entry points (triangle batches and lit meshes; no GL
// call of its own).
//
// Every look draws a soft shadow under each ball first and an additive sphere-map highlight
// over it last. "plain" draws each ball as flat images (body, stripe turned with the ball's
// direction, a number label that rolls across the ball). "3d" and "halloween" (any look but
// "plain") draw a coloured disc under each ball and then lit, textured spheres: one sphere mesh
// for every ball, each ball with its own painted texture (paintBallTexture, made once per ball
// and kept in it), turned by the ball's orientation as it rolls, each ball at its own depth so
// the later one in the list lies in front. A panel that draws no lit meshes (the software ones)
// shows these looks the plain way, with their own highlight strength.
//
// Every pass places the balls at the control's offset plus their position. Balls are drawn in
// list order (the control sorts them top to bottom), in batches from fixed buffers: no
// allocation per frame. A ball whose position is not finite is skipped. Game thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/TString.h"
#include "scriptlib/Geometry.h"

class TBilliardBall;
class TList;

// The icosahedron cut into 180 triangles on the sphere of radius (diameter + 4) / 2, with unit
// normals and the ball texture projected straight along z onto both halves.
struct TBilliardSphereMesh {
    int32_t depth = 3;
    float diameter = 32.0f;
    std::vector<float> positions;           // 3 per vertex
    std::vector<float> normals;             // 3 per vertex
    std::vector<float> textureCoordinates;  // 2 per vertex
    std::vector<uint16_t> indices;          // 3 per triangle

    explicit TBilliardSphereMesh(float diameter);
    int32_t vertexCount() const { return static_cast<int32_t>(positions.size() / 3); }
    int32_t indexCount() const { return static_cast<int32_t>(indices.size()); }
};

// The 64 × 64 RGB texture of a ball (rows of 192 bytes, first row first): the body colour at
// 90 %, a band for striped balls, the "halloween" picture, or the mirrored number (16, 16)–(48,
// 48) or the star (25, 25)–(39, 39). Pictures are read through the image cache and blended by
// their alpha; every copy stays inside its source and the texture.
inline constexpr int kBallTextureSide = 64;
void paintBallTexture(const TBilliardBall& ball, const TString& look, uint8_t* rgb);
// The "halloween" picture number of a ball: 0 for white, else (colour index + 3) mod 4 + 1.
int halloweenPicture(const TBilliardBall& ball);

class TBilliardBallRenderer {
public:
    static constexpr int kBatchBalls = 30;

    TBilliardBallRenderer(float diameter, const TString& look);
    ~TBilliardBallRenderer();

    void draw(Point2I offset, const TList& balls);

    // The highlight's alpha: 0.3 "halloween", 0.4 "3d", 0.6 any other look.
    float highlightAlpha() const;
    // The depth of ball i of n in the 3D looks: a step of 5 (10 for "halloween") around the
    // middle, shrunk just enough that every sphere stays inside the depth range -100 to 100.
    float sphereDepth(int i, int n) const;

    float diameter = 32.0f;
    TString look;
    // Built at the first draw of spheres with the diameter of that moment, then kept.
    std::unique_ptr<TBilliardSphereMesh> mesh;

private:
    enum class Pass { shadow, underDisc, highlight };
    void quadPass(const TString& image, int blendMode, const TList& balls, Point2I offset, Pass pass);
    void plainBalls(const TList& balls, Point2I offset);
    void sphereBalls(const TList& balls, Point2I offset);
    // Paints and makes the ball's texture when it has none (or lost it to a graphics reset);
    // false when there is still none.
    bool ensureTexture(TBilliardBall& ball);
    void plainBall(TBilliardBall& ball, Point2I offset);
    // Appends one textured quad (four corners in fan order, their texture coordinates) to the
    // batch and flushes it through Draw_TriangleBatch with the image and the colour.
    void drawQuad(const TString& image, const float* corners, const float* uv, const ColorF& colour);
};

// Deletes the ball's painted texture when its name still exists (no graphics reset since it was
// made) and the GL screen with its context does (deleteMeshTexture); in any case the ball
// forgets the name.
void releaseBallTexture(TBilliardBall& ball);
