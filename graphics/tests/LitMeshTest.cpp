// Lit meshes (LitMesh.h) on the GL screen, read back: where a copy lands, which faces are kept,
// the depth order, the texture binds, the state left behind; and what the software panel and
// bad meshes get.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "graphics/LitMesh.h"
#include "graphics/TDrawingPanelPort.h"
#include "graphics/tests/ScreenTestSupport.h"

// Everything below is local to this file (the tests build in unity batches).
namespace lit_mesh_test {

namespace {

using namespace screen_test;

// A square of side 40 around the origin in the plane z = 0, facing the viewer: its triangles
// turn counter-clockwise on the screen once the GUI's projection has flipped y.
struct Square {
    float positions[12] = {-20, -20, 0, -20, 20, 0, 20, 20, 0, 20, -20, 0};
    float normals[12] = {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1};
    float uv[8] = {0, 0, 0, 1, 1, 1, 1, 0};
    uint16_t front[6] = {0, 1, 2, 0, 2, 3};
    uint16_t back[6] = {0, 2, 1, 0, 3, 2};

    LitMesh mesh(const uint16_t* indices) const {
        LitMesh m;
        m.positions = positions;
        m.normals = normals;
        m.textureCoordinates = uv;
        m.vertexCount = 4;
        m.indices = indices;
        m.indexCount = 6;
        return m;
    }
};

// Unlit but glowing: the texture's own colours show.
MeshLighting glowing() {
    MeshLighting lighting{};
    for (MeshLight& light : lighting.lights) light.position[2] = 1;
    lighting.modelAmbient[3] = 1;
    lighting.material.ambientAndDiffuse[3] = 1;
    for (float& e : lighting.material.emission) e = 1;
    lighting.material.specular[3] = 1;
    return lighting;
}

// A texture whose left half has one colour and right half another.
std::vector<uint8_t> halves(uint32_t left, uint32_t right) {
    std::vector<uint8_t> rgb(size_t(kMeshTextureSide) * kMeshTextureSide * 3);
    for (int y = 0; y < kMeshTextureSide; ++y) {
        for (int x = 0; x < kMeshTextureSide; ++x) {
            const uint32_t c = x < kMeshTextureSide / 2 ? left : right;
            uint8_t* p = &rgb[(size_t(y) * kMeshTextureSide + size_t(x)) * 3];
            p[0] = uint8_t(c >> 16);
            p[1] = uint8_t(c >> 8);
            p[2] = uint8_t(c);
        }
    }
    return rgb;
}

LitMeshCopy at(uint32_t texture, float x, float y, float z) {
    LitMeshCopy copy;
    copy.texture = texture;
    copy.matrix[12] = x;
    copy.matrix[13] = y;
    copy.matrix[14] = z;
    return copy;
}

constexpr uint16_t kRed = 0xf800, kBlue = 0x001f, kGreen = 0x07e0, kBlack = 0;

uint16_t pixel(const Frame565& frame, int x, int y) {
    return frame[size_t(y) * kGameWidth + size_t(x)];
}

class LitMeshScreen : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        if (HasFatalFailure()) return;
        setCurrentDrawingPanel(screen);
        redBlue = Draw_CreateMeshTexture(halves(0xff0000, 0x0000ff).data());
        green = Draw_CreateMeshTexture(halves(0x00ff00, 0x00ff00).data());
        ASSERT_NE(redBlue, 0u);
        ASSERT_NE(green, 0u);
        glCalls() = GLCallCounters();
    }
    void TearDown() override {
        deleteMeshTexture(redBlue);
        deleteMeshTexture(green);
        setCurrentDrawingPanel(nullptr);
        ScreenTest::TearDown();
    }
    Square square;
    uint32_t redBlue = 0, green = 0;
};

}  // namespace

// The copy's matrix places it; its texture shows the right way round; faces turned away are
// culled; a copy without a texture is left out.
TEST_F(LitMeshScreen, CopiesLandWhereTheirMatricesPlaceThem) {
    const LitMeshCopy copies[] = {at(redBlue, 100, 100, 0), at(0, 300, 100, 0)};
    Draw_LitMeshes(square.mesh(square.front), glowing(), copies, 2);
    const LitMeshCopy turned = at(redBlue, 300, 200, 0);
    Draw_LitMeshes(square.mesh(square.back), glowing(), &turned, 1);
    const Frame565 frame = readGameFrame();
    testing_support::writePng("lit_mesh_copies", expand565(frame).data(), kGameWidth, kGameHeight, 4);
    EXPECT_EQ(pixel(frame, 90, 100), kRed);
    EXPECT_EQ(pixel(frame, 110, 100), kBlue);
    EXPECT_EQ(pixel(frame, 100, 125), kBlack);
    EXPECT_EQ(pixel(frame, 300, 100), kBlack) << "no texture";
    EXPECT_EQ(pixel(frame, 300, 200), kBlack) << "the back face is culled";
    EXPECT_EQ(glCalls().drawElements, 2);
}

// The depth test keeps the nearer copy in front whatever the order; at equal depth the later
// one wins. Binds happen only where the texture changes.
TEST_F(LitMeshScreen, NearerCopiesStayInFrontAndBindsFollowTextureChanges) {
    const LitMeshCopy copies[] = {
        at(green, 100, 100, 10),                           // near
        at(redBlue, 110, 100, 0),                          // behind it, drawn later
        at(redBlue, 300, 100, 0), at(green, 310, 100, 0),  // same depth, later: in front
    };
    Draw_LitMeshes(square.mesh(square.front), glowing(), copies, 4);
    const Frame565 frame = readGameFrame();
    EXPECT_EQ(pixel(frame, 115, 100), kGreen);
    EXPECT_EQ(pixel(frame, 125, 100), kBlue);
    EXPECT_EQ(pixel(frame, 315, 100), kGreen);
    EXPECT_EQ(pixel(frame, 285, 100), kRed);
    EXPECT_EQ(glCalls().bindTexture, 3);
    EXPECT_EQ(glCalls().drawElements, 4);

    // Two copies sharing a texture in a row bind it once.
    glCalls() = GLCallCounters();
    const LitMeshCopy shared[] = {at(redBlue, 100, 250, 0), at(redBlue, 200, 250, 0), at(green, 300, 250, 0)};
    Draw_LitMeshes(square.mesh(square.front), glowing(), shared, 3);
    EXPECT_EQ(glCalls().bindTexture, 2);
}

// What a pass leaves: the screen panel's contract (no blending, no texturing) and nothing of
// its own switched on.
TEST_F(LitMeshScreen, ThePassLeavesItsStateOff) {
    const LitMeshCopy copy = at(redBlue, 100, 100, 0);
    Draw_LitMeshes(square.mesh(square.front), glowing(), &copy, 1);
    for (GLenum capability : {GL_DEPTH_TEST, GL_LIGHTING, GL_LIGHT0, GL_LIGHT1, GL_CULL_FACE, GL_TEXTURE_2D,
                              GL_BLEND, GL_VERTEX_ARRAY, GL_NORMAL_ARRAY, GL_TEXTURE_COORD_ARRAY}) {
        EXPECT_FALSE(glIsEnabled(capability)) << std::hex << capability;
    }
    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_MODELVIEW);
    GLint depth = 0;
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
    EXPECT_EQ(depth, 1);
}

// Bad meshes and copies draw nothing; a texture GL cannot make is deleted again and gives 0.
TEST_F(LitMeshScreen, BadInputDrawsNothing) {
    uint16_t pastTheEnd[6] = {0, 1, 2, 0, 2, 4};
    const LitMeshCopy copy = at(redBlue, 100, 100, 0);
    struct Row {
        const char* name;
        LitMesh mesh;
        const LitMeshCopy* copies;
        int count;
    };
    LitMesh noNormals = square.mesh(square.front);
    noNormals.normals = nullptr;
    LitMesh noIndices = square.mesh(square.front);
    noIndices.indexCount = 2;
    const Row rows[] = {
        {"an index past the vertices", square.mesh(pastTheEnd), &copy, 1},
        {"no normals", noNormals, &copy, 1},
        {"less than a triangle", noIndices, &copy, 1},
        {"no copies", square.mesh(square.front), nullptr, 1},
        {"a count of 0", square.mesh(square.front), &copy, 0},
    };
    for (const Row& row : rows) {
        Draw_LitMeshes(row.mesh, glowing(), row.copies, row.count);
        EXPECT_EQ(glCalls().drawElements, 0) << row.name;
    }
    EXPECT_EQ(pixel(readGameFrame(), 100, 100), kBlack);

    EXPECT_EQ(Draw_CreateMeshTexture(nullptr), 0u);
    glCalls().failNextTexImage = true;
    EXPECT_EQ(Draw_CreateMeshTexture(halves(0, 0).data()), 0u);
    EXPECT_EQ(glCalls().deleteTextures, 1);
}

// Software panels draw no lit meshes and make no textures; without the GL screen nothing is
// deleted.
TEST(LitMesh, SoftwarePanelsAndNoScreenCallNoGl) {
    TDrawingPanelPixelBuffer panel(nullptr, 64, 64, 2, 0);
    TPanelInterface* saved = currentDrawingPanel();
    setCurrentDrawingPanel(&panel);
    glCalls() = GLCallCounters();
    EXPECT_FALSE(Draw_CanDrawLitMeshes());
    EXPECT_EQ(Draw_CreateMeshTexture(halves(0, 0).data()), 0u);
    Square square;
    const LitMeshCopy copy = at(1, 10, 10, 0);
    Draw_LitMeshes(square.mesh(square.front), glowing(), &copy, 1);
    deleteMeshTexture(1);
    setCurrentDrawingPanel(saved);
    EXPECT_EQ(glCalls().genTextures, 0);
    EXPECT_EQ(glCalls().drawElements, 0);
    EXPECT_EQ(glCalls().deleteTextures, 0);
    setCurrentDrawingPanel(nullptr);
    EXPECT_FALSE(Draw_CanDrawLitMeshes());
}

}  // namespace lit_mesh_test
