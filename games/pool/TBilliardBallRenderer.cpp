/*
 * Draws a list of balls in layers over the whole list: shadows, then bodies, then highlights.
 * Bodies are either lit copies of one shared mesh or flat image quads, chosen per draw by the look
 * and by what the panel can show. A sphere's texture is painted on the CPU into a shared buffer,
 * uploaded, and kept in the ball with its creation time, which is compared with graphicsResetTime
 * before the name is used or deleted. The file-wide buffers are refilled between draw calls, so
 * drawing relies on one thread and on no draw starting inside another.
 */
#include "games/pool/TBilliardBallRenderer.h"

#include <algorithm>
#include <cmath>

#include "base/Clock.h"
#include "base/ColorF.h"
#include "base/MathUtil.h"
#include "base/TList.h"
#include "base/TStringList.h"
#include "client/GameState.h"
#include "games/pool/PoolMath.h"
#include "games/pool/TBilliardBall.h"
#include "graphics/DrawOperations.h"
#include "graphics/ImageCache.h"
#include "graphics/LitMesh.h"
#include "graphics/images/TBitmap.h"

namespace {

// These names are allocated and never deleted, so no static destructor can take one away while
// something still compares or draws with it.
const TString& kShadowImage = *new TString("billiard_ballshadow.png");
const TString& kSphereMapImage = *new TString("billiard_spheremap.png");
const TString& kWhiteBallImage = *new TString("billiard_ball_white.png");
const TString& kStarImage = *new TString("flashicon_star.png");
const TString& kPlain = *new TString("plain");
const TString& kHalloween = *new TString("halloween");
const TString& kThreeD = *new TString("3d");
const TString& kWhite = *new TString("white");

// Draw_TriangleBatch's blend modes.
constexpr int kBlendAdd = 0;
constexpr int kBlendNormal = 1;

// The sphere's depth range under the GUI's projection.
constexpr float kDepthLimit = 100.0f;

// Six vertices per quad: two floats of position, two of texture coordinates, four of colour.
constexpr int kQuadVertices = 6;
// Room for one full batch: 30 balls of 6 vertices make 360 floats of positions, 360 of texture
// coordinates and 720 of colours. quadPass overwrites them after each flush.
float batchPositions[TBilliardBallRenderer::kBatchBalls * kQuadVertices * 2];
float batchUv[TBilliardBallRenderer::kBatchBalls * kQuadVertices * 2];
float batchColours[TBilliardBallRenderer::kBatchBalls * kQuadVertices * 4];
constexpr float kQuadUv[kQuadVertices * 2] = {0, 0, 1, 0, 1, 1, 1, 1, 0, 1, 0, 0};

// The lit spheres: light 0 above and right of the table, light 1 below and left, both in front
// of it (panel coordinates); a white, slightly glowing, shiny material under the ball texture.
const MeshLighting kSphereLighting = {
    {{{400, -300, 300, 1}, {0.5f, 0.5f, 0.5f, 1}, {0, 0, 0, 1}, {0.25f, 0.25f, 0.25f, 1}},
     {{-400, 300, 300, 1}, {0.25f, 0.25f, 0.25f, 1}, {0, 0, 0, 1}, {0.25f, 0.25f, 0.25f, 1}}},
    {0, 0, 0, 1},
    {{1, 1, 1, 1}, {0.3f, 0.3f, 0.3f, 1}, {1, 1, 1, 1}, 10.0f}};

// The spheres are a little flatter than round, like the shadows and highlights.
constexpr float kSphereFlattening = 0.925f;

// The spheres of one draw go out in one pass; a list longer than a table holds takes more.
constexpr int kMaxSphereCopies = 64;
LitMeshCopy sphereCopies[kMaxSphereCopies];
uint8_t paintBuffer[kBallTextureSide * kBallTextureSide * 3];

// Rejects NaN and infinity, which scripts can write into x and y.
bool isFinite(const TBilliardBall& ball) {
    return std::isfinite(ball.x) && std::isfinite(ball.y);
}

TBilliardBall* ballAt(const TList& list, int i) {
    return static_cast<TBilliardBall*>(list.get(i));
}

// --- the ball texture ---------------------------------------------------------------------------

uint8_t dimmed(uint8_t value) {
    // The added half turns truncation into rounding: 255 becomes 230 and 100 becomes 90.
    return static_cast<uint8_t>(value * 0.9 + 0.5);
}

// Mixes by alpha in whole numbers; the 127 rounds to the nearest value. Red 255 at alpha 128 over
// 0 gives (32640 + 127) / 255 = 128. Alpha 255 returns the source value exactly, and no result can
// exceed 255, so the cast to a byte loses nothing.
void blend(uint8_t* texel, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    if (a == 0) return;
    const int keep = 255 - a;
    texel[0] = static_cast<uint8_t>((r * a + texel[0] * keep + 127) / 255);
    texel[1] = static_cast<uint8_t>((g * a + texel[1] * keep + 127) / 255);
    texel[2] = static_cast<uint8_t>((b * a + texel[2] * keep + 127) / 255);
}

// Does no range check: callers keep x and y within 0 to 63.
uint8_t* texelAt(uint8_t* rgb, int x, int y) {
    return rgb + (static_cast<size_t>(y) * kBallTextureSide + static_cast<size_t>(x)) * 3;
}

// The whole picture stretched over the texture.
void stretchOver(uint8_t* rgb, const TBitmap& picture) {
    if (picture.width <= 0 || picture.height <= 0) return;
    for (int y = 0; y < kBallTextureSide; ++y) {
        for (int x = 0; x < kBallTextureSide; ++x) {
            // Takes the nearest source pixel at or before the exact place. A picture 128 wide maps
            // column 63 to 126; since x stays below 64, the result stays below the width. The
            // 64-bit product cannot overflow for wide pictures.
            const unsigned sx = static_cast<unsigned>(int64_t(x) * picture.width / kBallTextureSide);
            const unsigned sy = static_cast<unsigned>(int64_t(y) * picture.height / kBallTextureSide);
            uint8_t r, g, b, a;
            if (picture.getPixel(sx, sy, r, g, b, a)) blend(texelAt(rgb, x, y), r, g, b, a);
        }
    }
}

// The picture's top-left size × size pixels copied 1:1 to (toX, toY), mirrored left to right
// when asked; pixels the picture does not have are left out.
void copySquare(uint8_t* rgb, const TBitmap& picture, int size, int toX, int toY, bool mirrored) {
    for (int k = 0; k < size; ++k) {
        for (int row = 0; row < size; ++row) {
            // Mirroring reverses the column that is read, not the one written: with size 32, k = 0
            // reads column 31 and lands on toX. The sphere's projection runs u against x on the
            // front half, so a mirrored number reads the right way round there.
            const int sx = mirrored ? size - 1 - k : k;
            if (sx >= picture.width || row >= picture.height) continue;
            const int x = toX + k, y = toY + row;
            if (x < 0 || x >= kBallTextureSide || y < 0 || y >= kBallTextureSide) continue;
            uint8_t r, g, b, a;
            if (picture.getPixel(unsigned(sx), unsigned(row), r, g, b, a))
                blend(texelAt(rgb, x, y), r, g, b, a);
        }
    }
}

// Band, number and star are all centred on the 64 texels: (64 - 42) / 2 = 11, (64 - 32) / 2 = 16
// and (64 - 14) / 2 = 25. Changing a size means changing its start as well.
constexpr int kStripeFirstColumn = 11;
constexpr int kStripeColumns = 42;
constexpr int kNumberSquare = 32;
constexpr int kNumberCorner = 16;
constexpr int kStarSquare = 14;
constexpr int kStarCorner = 25;

bool hasNumber(const TBilliardBall& ball) {
    return ball.number >= 1 && ball.number <= 16;
}

TString numberImage(int number) {
    TString name("billiard_ballnumber");
    name += number;
    name += ".png";
    return name;
}

}  // namespace

// The name is looked up in the standard list even when the ball's colour came from the alternate
// one. For the others the pictures repeat in fours: index 1 gives 1, index 4 gives 4, index 5
// gives 1 again.
int halloweenPicture(const TBilliardBall& ball) {
    if (ball.colourName() == kWhite) return 0;
    return (ball.colourIndex + 3) % 4 + 1;
}

void paintBallTexture(const TBilliardBall& ball, const TString& look, uint8_t* rgb) {
    const uint8_t band[3] = {dimmed(ball.colour.r), dimmed(ball.colour.g), dimmed(ball.colour.b)};
    const uint8_t white = dimmed(255);
    const uint8_t body[3] = {ball.striped ? white : band[0], ball.striped ? white : band[1],
                             ball.striped ? white : band[2]};
    // Writes all 64 × 64 texels before any picture is blended, so nothing is left of the ball
    // painted into the shared buffer before this one.
    for (int y = 0; y < kBallTextureSide; ++y) {
        for (int x = 0; x < kBallTextureSide; ++x) {
            const bool inBand =
                ball.striped && x >= kStripeFirstColumn && x < kStripeFirstColumn + kStripeColumns;
            const uint8_t* c = inBand ? band : body;
            uint8_t* texel = texelAt(rgb, x, y);
            texel[0] = c[0];
            texel[1] = c[1];
            texel[2] = c[2];
        }
    }
    // This look ends here, so its balls carry neither number nor star. When the picture cannot be
    // had, the band and body colours painted above remain.
    if (look == kHalloween) {
        TString name("halloweenpool_ball");
        name += halloweenPicture(ball);
        name += ".png";
        if (const TBitmap* picture = getImageBitmap(name, false)) stretchOver(rgb, *picture);
        return;
    }
    // The star marks solid balls without a number; a striped ball without one keeps its bare band.
    if (hasNumber(ball)) {
        if (const TBitmap* picture = getImageBitmap(numberImage(ball.number), false)) {
            copySquare(rgb, *picture, kNumberSquare, kNumberCorner, kNumberCorner, true);
        }
    } else if (!ball.striped) {
        if (const TBitmap* picture = getImageBitmap(kStarImage, false)) {
            copySquare(rgb, *picture, kStarSquare, kStarCorner, kStarCorner, false);
        }
    }
}

// --- the sphere mesh ------------------------------------------------------------------------------

namespace {

struct Vec3 {
    double x, y, z;
};

// Scales v to length r. It divides by the length, so v must not be the zero vector; the
// icosahedron's corners and the sums formed from them below are not.
Vec3 onSphere(Vec3 v, double r) {
    const double length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return {v.x / length * r, v.y / length * r, v.z / length * r};
}

// The sum is not divided by the weights: onSphere sets the length afterwards, so the direction is
// what counts.
Vec3 combine(Vec3 a, double wa, Vec3 b, double wb) {
    return {a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb};
}

}  // namespace

// Cuts each of the 20 faces into 9 triangles, pushes their corners out to the sphere and shares
// equal vertices. With d = 32 the radius is 18, two more than the ball's own. X and Z are chosen
// so that the base corners already lie at distance 1 from the centre.
TBilliardSphereMesh::TBilliardSphereMesh(float d) : diameter(d) {
    constexpr double X = 0.525731, Z = 0.850651;
    static constexpr double kBase[12][3] = {{-X, 0, Z}, {X, 0, Z},  {-X, 0, -Z}, {X, 0, -Z},
                                            {0, Z, X},  {0, Z, -X}, {0, -Z, X},  {0, -Z, -X},
                                            {Z, X, 0},  {-Z, X, 0}, {Z, -X, 0},  {-Z, -X, 0}};
    static constexpr int kFaces[20][3] = {{0, 4, 1},  {0, 9, 4},  {9, 5, 4},  {4, 5, 8},  {4, 8, 1},
                                          {8, 10, 1}, {8, 3, 10}, {5, 3, 8},  {5, 2, 3},  {2, 7, 3},
                                          {7, 10, 3}, {7, 6, 10}, {7, 11, 6}, {11, 0, 6}, {0, 1, 6},
                                          {6, 1, 10}, {9, 0, 11}, {9, 11, 2}, {9, 2, 5},  {7, 2, 11}};
    const double r = (double(d) + 4.0) / 2.0;
    positions.reserve(264 * 3);
    normals.reserve(264 * 3);
    textureCoordinates.reserve(264 * 2);
    indices.reserve(180 * 3);
    // Reuses a vertex when both place and texture coordinates agree within 1e-6. The coordinates
    // have to be compared too: along the rim the two halves give one place different u values, and
    // merging those would tear the texture. The normal follows from the place and needs no test.
    // The search is linear, but it runs just while the mesh is built, and 540 corners at most fit
    // the 16-bit indices.
    auto addCorner = [&](Vec3 p, bool front) {
        const Vec3 n = onSphere(p, 1.0);
        const Vec3 q = onSphere(p, r);
        const float pos[3] = {float(q.x), float(q.y), float(q.z)};
        // The halves run in opposite directions: at x = 9 and r = 18 the front gets u = 0.25 and
        // the back 0.75. Turning the ball half round about y therefore shows the texture the same
        // way.
        const float u = float(front ? 0.5 - 0.5 * q.x / r : 0.5 + 0.5 * q.x / r);
        const float v = float(0.5 + 0.5 * q.y / r);
        const int count = vertexCount();
        for (int i = 0; i < count; ++i) {
            const float* e = &positions[size_t(i) * 3];
            const float* t = &textureCoordinates[size_t(i) * 2];
            if (std::fabs(e[0] - pos[0]) < 1e-6f && std::fabs(e[1] - pos[1]) < 1e-6f &&
                std::fabs(e[2] - pos[2]) < 1e-6f && std::fabs(t[0] - u) < 1e-6f &&
                std::fabs(t[1] - v) < 1e-6f) {
                indices.push_back(uint16_t(i));
                return;
            }
        }
        positions.insert(positions.end(), pos, pos + 3);
        normals.insert(normals.end(), {float(n.x), float(n.y), float(n.z)});
        textureCoordinates.insert(textureCoordinates.end(), {u, v});
        indices.push_back(uint16_t(count));
    };
    // The side is decided once per triangle, from the sum of its z values, and used for all three
    // corners. Deciding it per corner would let a triangle at the rim mix both projections and
    // stretch across the texture. A sum of exactly 0 counts as back.
    auto addTriangle = [&](Vec3 a, Vec3 b, Vec3 c) {
        const Vec3 pa = onSphere(a, r), pb = onSphere(b, r), pc = onSphere(c, r);
        const bool front = pa.z + pb.z + pc.z > 0;
        addCorner(pa, front);
        addCorner(pb, front);
        addCorner(pc, front);
    };
    for (const auto& face : kFaces) {
        const Vec3 A{kBase[face[0]][0], kBase[face[0]][1], kBase[face[0]][2]};
        const Vec3 B{kBase[face[1]][0], kBase[face[1]][1], kBase[face[1]][2]};
        const Vec3 C{kBase[face[2]][0], kBase[face[2]][1], kBase[face[2]][2]};
        // Each name gives the nearer corner first: ab lies a third of the way from A to B, ba two
        // thirds. m is the middle of the face.
        const Vec3 ab = combine(A, 2, B, 1), ba = combine(B, 2, A, 1), bc = combine(B, 2, C, 1);
        const Vec3 cb = combine(C, 2, B, 1), ca = combine(C, 2, A, 1), ac = combine(A, 2, C, 1);
        const Vec3 m = combine(combine(A, 1, B, 1), 1, C, 1);
        // The nine triangles keep the turning order of the face (A, B, C). A new or changed one
        // has to keep it as well, or it would face inward.
        addTriangle(A, ab, ac);
        addTriangle(ab, ba, m);
        addTriangle(ab, m, ac);
        addTriangle(ac, m, ca);
        addTriangle(ba, B, bc);
        addTriangle(ba, bc, m);
        addTriangle(m, bc, cb);
        addTriangle(m, cb, ca);
        addTriangle(ca, cb, C);
    }
}

// --- drawing ----------------------------------------------------------------------------------------

TBilliardBallRenderer::TBilliardBallRenderer(float d, const TString& lookName)
    : diameter(d), look(lookName) {}

// Frees the mesh but no ball texture: those names live in the balls and are given back through
// releaseBallTexture.
TBilliardBallRenderer::~TBilliardBallRenderer() = default;

float TBilliardBallRenderer::highlightAlpha() const {
    if (look == kHalloween) return 0.3f;
    if (look == kThreeD) return 0.4f;
    return 0.6f;
}

// With 16 balls of diameter 32 in the "3d" look, half is 8 and 8 · 5 + 18 = 58 fits, so depths run
// from -40 to 35. With 22 "halloween" balls 11 · 10 + 18 = 128 does not fit, and the step shrinks
// to 82 / 11, about 7.45. A single ball lies at 0. If the radius alone exceeds the limit the step
// becomes 0 and all balls share one depth.
float TBilliardBallRenderer::sphereDepth(int i, int n) const {
    float step = look == kHalloween ? 10.0f : 5.0f;
    const int half = n / 2;
    // The mesh keeps the diameter it was built with, so once it exists its size decides and not
    // the current field.
    const float radius = ((mesh ? mesh->diameter : diameter) + 4.0f) / 2.0f;
    // The end spheres reach half·step + radius from the middle: beyond the depth range they would
    // be cut away.
    if (half > 0 && half * step + radius > kDepthLimit)
        step = std::max(0.0f, (kDepthLimit - radius) / float(half));
    return step * float(i - half);
}

void TBilliardBallRenderer::draw(Point2I offset, const TList& balls) {
    // All shadows go out before the first body; drawn ball by ball, a shadow would darken the
    // neighbour painted before it.
    quadPass(kShadowImage, kBlendNormal, balls, offset, Pass::shadow);
    // Panels without lit meshes (the software ones) show the 3D looks as flat pictures.
    if (look != kPlain && Draw_CanDrawLitMeshes()) {
        sphereBalls(balls, offset);
    } else {
        plainBalls(balls, offset);
    }
    quadPass(kSphereMapImage, kBlendAdd, balls, offset, Pass::highlight);
}

// The reset test has to precede the early return, or a lost name would pass as a live one. If no
// texture can be made the name stays 0, and the next draw paints and tries again.
bool TBilliardBallRenderer::ensureTexture(TBilliardBall& ball) {
    // A graphics reset took the names made before it: the ball forgets its own and is painted
    // again (the name may be another texture's by now, so it is not deleted).
    if (ball.texture && ball.textureTime < graphicsResetTime) ball.texture = 0;
    if (ball.texture) return true;
    paintBallTexture(ball, look, paintBuffer);
    ball.texture = Draw_CreateMeshTexture(paintBuffer);
    ball.textureTime = getAbsoluteTime();
    return ball.texture != 0;
}

void TBilliardBallRenderer::sphereBalls(const TList& balls, Point2I offset) {
    if (!mesh) mesh = std::make_unique<TBilliardSphereMesh>(diameter);
    // The discs are drawn for the whole list before the spheres, including balls that are then
    // skipped for want of a texture; such a ball still shows its shadow, disc and highlight.
    quadPass(kWhiteBallImage, kBlendNormal, balls, offset, Pass::underDisc);
    LitMesh shape;
    shape.positions = mesh->positions.data();
    shape.normals = mesh->normals.data();
    shape.textureCoordinates = mesh->textureCoordinates.data();
    shape.vertexCount = mesh->vertexCount();
    shape.indices = mesh->indices.data();
    shape.indexCount = mesh->indexCount();
    const int n = balls.count();
    int copies = 0;
    // The depth uses the place i in the list, not the number of copies made, so a skipped ball
    // does not shift the depth of the others.
    for (int i = 0; i < n; ++i) {
        TBilliardBall& ball = *ballAt(balls, i);
        if (!isFinite(ball) || !ensureTexture(ball)) continue;
        // Translated to the ball's place and depth, flattened, turned by the ball's orientation:
        // the row-major orientation read column-major is its transpose, which is what rolls
        // the texture the way the ball moves.
        const float t[3] = {float(offset.x) + ball.x, float(offset.y) + ball.y, sphereDepth(i, n)};
        const float scale[3] = {1.0f, kSphereFlattening, 1.0f};
        LitMeshCopy& copy = sphereCopies[copies];
        copy.texture = ball.texture;
        const float* o = ball.orientation.m;
        // Builds translation · flattening · turn, column by column. Flattening comes after the
        // turn, so the squeezed axis stays vertical on the screen instead of rolling with the
        // ball. The factor o[c * 4 + 3] lets the translation in where the orientation's fourth
        // element is not 0: for a pure rotation that is the last column alone.
        for (int c = 0; c < 4; ++c) {
            for (int r = 0; r < 3; ++r)
                copy.matrix[c * 4 + r] = scale[r] * o[c * 4 + r] + t[r] * o[c * 4 + 3];
            copy.matrix[c * 4 + 3] = o[c * 4 + 3];
        }
        // Sends a full array at once and starts over; the call after the loop sends the rest. 100
        // balls go out as 64 and 36.
        if (++copies == kMaxSphereCopies) {
            Draw_LitMeshes(shape, kSphereLighting, sphereCopies, copies);
            copies = 0;
        }
    }
    if (copies > 0) Draw_LitMeshes(shape, kSphereLighting, sphereCopies, copies);
}

void TBilliardBallRenderer::quadPass(const TString& image, int blendMode, const TList& balls, Point2I offset,
                                     Pass pass) {
    const float d = diameter;
    float cx = float(offset.x), cy = float(offset.y), hx = 0, hy = 0;
    ColorF colour{1, 1, 1, 1};
    // Sets the quad's centre offset and half sizes. For d = 32 the shadow is 48 × 44.4 and sits
    // 5.33 lower, the disc 40 × 37.55, the highlight 34 × 31.45.
    switch (pass) {
        case Pass::shadow:
            cy += d / 6;
            hx = d / 2 + 8;
            hy = (d / 2 + 8) * 0.925f;
            colour.a = 0.75f;
            break;
        case Pass::underDisc:
            cx += 0.5f;
            cy += 2.75f;
            hx = d / 2 + 4;
            hy = d / 2 + 2.775f;
            break;
        case Pass::highlight:
            cy += 3;
            hx = d / 2 + 1;
            hy = (d / 2 + 1) * 0.925f;
            colour.a = highlightAlpha();
            break;
    }
    // Batches of kBatchBalls: the buffers are fixed, so more balls take more draws.
    int inBatch = 0;
    auto flush = [&] {
        if (inBatch > 0)
            Draw_TriangleBatch(image, blendMode, batchPositions, batchUv, batchColours,
                               inBatch * kQuadVertices);
        inBatch = 0;
    };
    for (int i = 0; i < balls.count(); ++i) {
        const TBilliardBall& ball = *ballAt(balls, i);
        // A skipped ball takes no slot, because inBatch grows only after a quad is written.
        if (!isFinite(ball)) continue;
        const float x = cx + ball.x, y = cy + ball.y;
        const float corners[kQuadVertices * 2] = {x - hx, y - hy, x + hx, y - hy, x + hx, y + hy,
                                                  x + hx, y + hy, x - hx, y + hy, x - hx, y - hy};
        ColorF c = colour;
        // Solid balls get a disc in their own colour, striped ones keep white; both end at alpha
        // 0.4.
        if (pass == Pass::underDisc && !ball.striped)
            c = {ball.colour.r / 255.0f, ball.colour.g / 255.0f, ball.colour.b / 255.0f, 0.4f};
        if (pass == Pass::underDisc && ball.striped) c.a = 0.4f;
        float* p = batchPositions + inBatch * kQuadVertices * 2;
        float* uv = batchUv + inBatch * kQuadVertices * 2;
        float* col = batchColours + inBatch * kQuadVertices * 4;
        std::copy(corners, corners + kQuadVertices * 2, p);
        std::copy(kQuadUv, kQuadUv + kQuadVertices * 2, uv);
        for (int v = 0; v < kQuadVertices; ++v) {
            col[v * 4 + 0] = c.r;
            col[v * 4 + 1] = c.g;
            col[v * 4 + 2] = c.b;
            col[v * 4 + 3] = c.a;
        }
        // Flushing as soon as the batch is full keeps the next write inside the buffers. The last
        // flush sends the remainder and does nothing when there is none: 70 balls make draws of
        // 30, 30 and 10.
        if (++inBatch == kBatchBalls) flush();
    }
    flush();
}

void TBilliardBallRenderer::drawQuad(const TString& image, const float* corners, const float* uv,
                                     const ColorF& colour) {
    // A fan of four corners as two triangles.
    static constexpr int kFan[kQuadVertices] = {0, 1, 2, 0, 2, 3};
    // Local arrays, so a quad is drawn at once and leaves the shared batch buffers alone.
    float positions[kQuadVertices * 2], coordinates[kQuadVertices * 2], colours[kQuadVertices * 4];
    for (int v = 0; v < kQuadVertices; ++v) {
        positions[v * 2] = corners[kFan[v] * 2];
        positions[v * 2 + 1] = corners[kFan[v] * 2 + 1];
        coordinates[v * 2] = uv[kFan[v] * 2];
        coordinates[v * 2 + 1] = uv[kFan[v] * 2 + 1];
        colours[v * 4] = colour.r;
        colours[v * 4 + 1] = colour.g;
        colours[v * 4 + 2] = colour.b;
        colours[v * 4 + 3] = colour.a;
    }
    Draw_TriangleBatch(image, kBlendNormal, positions, coordinates, colours, kQuadVertices);
}

// Finishes one ball with stripe and number before the next, so where balls overlap the later one
// covers all parts of the earlier.
void TBilliardBallRenderer::plainBalls(const TList& balls, Point2I offset) {
    for (int i = 0; i < balls.count(); ++i) {
        TBilliardBall& ball = *ballAt(balls, i);
        if (isFinite(ball)) plainBall(ball, offset);
    }
}

void TBilliardBallRenderer::plainBall(TBilliardBall& ball, Point2I offset) {
    const ColorF opaque{1, 1, 1, 1};
    // The flat pictures have fixed pixel sizes and ignore the diameter. With no offset, a ball at
    // (100, 100) gets its body from (82, 86) to (118.5, 118).
    const float px = float(offset.x) + ball.x - 18, py = float(offset.y) + ball.y - 14;
    const TString colourName = ball.colourName();
    TString body("billiard_ball_");
    body += ball.striped ? kWhite : colourName;
    body += ".png";
    // Corners run bottom left, bottom right, top right, top left. bodyUv follows the same order
    // and serves the stripe too, so the two must stay in step.
    const float bodyCorners[8] = {px, py + 32, px + 36.5f, py + 32, px + 36.5f, py, px, py};
    const float bodyUv[8] = {0, 1, 1, 1, 1, 0, 0, 0};
    drawQuad(body, bodyCorners, bodyUv, opaque);

    if (ball.striped) {
        TString stripe("billiard_strip_");
        stripe += colourName;
        stripe += ".png";
        // The stripe runs along the ball's path: turned by -(angle + π/2) on the screen.
        const double turn = -(double(ball.angle) + pool::kHalfPi);
        const double c = std::cos(turn), s = std::sin(turn);
        const float local[8] = {-9.62f, 16.9f, 9.62f, 16.9f, 9.62f, -16.9f, -9.62f, -16.9f};
        float corners[8];
        // Turns each corner about the origin first and then moves it to the middle of the body,
        // (px + 18, py + 16). At angle 0 the corner (-9.62, 16.9) becomes (16.9, 9.62), so the
        // long side lies level.
        for (int k = 0; k < 4; ++k) {
            corners[k * 2] = float(px + 18 + local[k * 2] * c - local[k * 2 + 1] * s);
            corners[k * 2 + 1] = float(py + 16 + local[k * 2] * s + local[k * 2 + 1] * c);
        }
        drawQuad(stripe, corners, bodyUv, opaque);
    }

    if (!hasNumber(ball)) return;
    // Written as a negated range test so that NaN fails it too. The reset is stored in the ball,
    // so scripts then read 0 as well.
    if (!(ball.zAngle >= 0.0f && ball.zAngle <= float(pool::kPi))) ball.zAngle = 0.0f;
    const double z = ball.zAngle;
    // Both label edges are points on a circle of radius 16, half a radian either side of zAngle,
    // seen from above. At π/2 they lie at 7.67 and -7.67 and the label is at its tallest; at 0
    // both are 14.04 and it shrinks to a line at the rim, at π likewise on the other side.
    const double a = 16 * std::cos(z - 0.5), b = 16 * std::cos(z + 0.5);
    const double ra = std::sqrt(a * a + 64), rb = std::sqrt(b * b + 64);
    const double turn = double(ball.angle) - pool::kHalfPi;
    // Corners are held as angle and distance, 8 being half the label's width, so adding turn
    // swings the whole label into the ball's direction.
    const double t[4] = {getAngle(8, a) + turn, getAngle(-8, a) + turn, getAngle(-8, b) + turn,
                         getAngle(8, b) + turn};
    const double radius[4] = {ra, ra, rb, rb};
    const double cx = px + 17.5, cy = py + 15.5;
    float corners[8];
    for (int k = 0; k < 4; ++k) {
        corners[k * 2] = float(cx + std::cos(t[k]) * radius[k]);
        // The sine is subtracted because y grows downward on the screen.
        corners[k * 2 + 1] = float(cy - std::sin(t[k]) * radius[k]);
    }
    const float numberUv[8] = {1, 1, 0, 1, 0, 0, 1, 0};
    drawQuad(numberImage(ball.number), corners, numberUv, opaque);
}

void releaseBallTexture(TBilliardBall& ball) {
    // With the name set to 0 below, a second release ends here.
    if (!ball.texture) return;
    // After a graphics reset the name may belong to another texture: it is only forgotten.
    if (!(ball.textureTime < graphicsResetTime)) deleteMeshTexture(ball.texture);
    ball.texture = 0;
}
