/*
 * Checks the arguments of the lit-mesh calls and passes them on to the current drawing panel,
 * which does the GL work. Deleting is different: it calls GL directly and asks about the main
 * window's panel, so it doesn't depend on which panel is current.
 */
#include "graphics/LitMesh.h"

#include "base/Profiler.h"
#include "graphics/GLCalls.h"
#include "graphics/TPanelInterface.h"
#include "graphics/TScreenPanelOpenGL.h"
#include "graphics/TWindow.h"

bool Draw_CanDrawLitMeshes() {
    TPanelInterface* panel = currentDrawingPanel();
    return panel && panel->drawsLitMeshes();
}

uint32_t Draw_CreateMeshTexture(const uint8_t* rgb) {
    TPanelInterface* panel = currentDrawingPanel();
    if (!rgb || !panel || !panel->drawsLitMeshes()) return 0;
    return panel->createMeshTexture(rgb);
}

void Draw_LitMeshes(const LitMesh& mesh, const MeshLighting& lighting, const LitMeshCopy* copies, int count) {
    TPanelInterface* panel = currentDrawingPanel();
    if (!panel || !panel->drawsLitMeshes() || !copies || count <= 0) return;
    if (!mesh.positions || !mesh.normals || !mesh.textureCoordinates || !mesh.indices ||
        mesh.vertexCount <= 0 || mesh.indexCount < 3) {
        return;
    }
    // GL reads the arrays at every index: one past the vertices would read outside them.
    for (int i = 0; i < mesh.indexCount; ++i) {
        if (mesh.indices[i] >= mesh.vertexCount) return;
    }
    PROFILE_SECTION("Draw_LitMeshes");
    panel->drawLitMeshes(mesh, lighting, copies, count);
}

void deleteMeshTexture(uint32_t texture) {
    if (!texture) return;
    TWindow* main = mainWindow();
    // The cast also gives null for a null renderPanel, so a window without a GL panel leaves
    // before the GL call.
    if (!main || !dynamic_cast<TScreenPanelOpenGL*>(main->renderPanel)) return;
    const GLuint name = texture;
    kgl::deleteTextures(1, &name);
}
