/*
 * Gives a drawing panel its default behaviour and keeps the process-wide state around panels: one
 * pointer to the panel that drawing goes to and one list of off-screen panels. createDrawingPanel
 * asks the current panel for a new one and lists it, so a current panel has to be set first;
 * destroyDrawingPanel unlists the panel and deletes it. flushDrawingPanels walks the same list and
 * picks out the software panels. The other free functions check their arguments and pass the call
 * on to a panel.
 */
#include "graphics/TPanelInterface.h"

#include <algorithm>

#include "base/MathUtil.h"
#include "base/TList.h"
#include "graphics/TDrawingPanelPort.h"

namespace {

TPanelInterface* currentPanel = nullptr;

}  // namespace

TPanelInterface::~TPanelInterface() = default;

void TPanelInterface::drawTiledImage(const TString& imageName, double x, double y, double width,
                                     double height, int sourceX, int sourceY, int tileWidth, int tileHeight,
                                     int offsetX, int offsetY) {
    // The tile sizes are the divisors and the loop steps below, so 0 would divide by zero. Writing
    // !(width > 0) instead of width <= 0 also turns NaN away.
    if (tileWidth <= 0 || tileHeight <= 0 || !(width > 0) || !(height > 0)) return;
    const int64_t x0 = saturateToInt32(x), y0 = saturateToInt32(y);
    const int64_t x1 = x0 + saturateToInt32(width), y1 = y0 + saturateToInt32(height);
    // The remainder keeps the offset's sign: a negative offset starts the grid inside the
    // rectangle, as callers rely on.
    for (int64_t row = y0 - offsetY % tileHeight; row < y1; row += tileHeight) {
        const int64_t h = std::min<int64_t>(tileHeight, y1 - row);
        // With x0 10 and tiles 32 wide, an offset of 5 or 37 starts the columns at 5, and an
        // offset of -5 starts them at 15. Only the right and bottom ends are cut to fit: a width
        // of 100 from x0 10 with no offset gives columns at 10, 42, 74 and 106, the last one 4
        // wide.
        for (int64_t column = x0 - offsetX % tileWidth; column < x1; column += tileWidth) {
            const int64_t w = std::min<int64_t>(tileWidth, x1 - column);
            drawImage(imageName, static_cast<double>(column), static_cast<double>(row),
                      static_cast<double>(w), static_cast<double>(h), sourceX, sourceY, static_cast<int>(w),
                      static_cast<int>(h));
        }
    }
}

bool TPanelInterface::captureScreen(int, int, int, int, uint8_t*, int, int) {
    return false;
}

bool TPanelInterface::isNative() const {
    return false;
}

void TPanelInterface::drawTextureStretched(TPixelBuffer*, double, double, double, double, int, int, int,
                                           int) {}

void TPanelInterface::addModificationClipped(double, double, double, double) {}

void TPanelInterface::addModification(double, double, double, double) {}

void TPanelInterface::drawPanelGeometry(int, const float*, int, TPanelInterface*) {}

void TPanelInterface::drawTriangleBatch(const TString&, int, const float*, const float*, const float*, int) {}

bool TPanelInterface::drawsLitMeshes() const {
    return false;
}

uint32_t TPanelInterface::createMeshTexture(const uint8_t*) {
    return 0;
}

void TPanelInterface::drawLitMeshes(const LitMesh&, const MeshLighting&, const LitMeshCopy*, int) {}

// While a panel keeps this answer, getPanelTexture returns null for it, so it cannot serve as a
// texture.
bool TPanelInterface::prepareAsTexture() {
    return false;
}

TPanelInterface* currentDrawingPanel() {
    return currentPanel;
}

void setCurrentDrawingPanel(TPanelInterface* panel) {
    currentPanel = panel;
}

TList& drawingPanelList() {
    static TList* list = new TList;  // lives for the whole process
    return *list;
}

TPanelInterface* createDrawingPanel(int width, int height, int bitsPerPixel, int flags) {
    if (!currentPanel || drawingPanelList().count() >= kMaxDrawingPanels || width < 0 || height < 0)
        return nullptr;
    // Large sides are cut, not refused: a request for 2000 by 300 asks for a 1024 by 300 panel. A
    // side of 0 is passed on as it is.
    TPanelInterface* panel =
        currentPanel->createPanel(std::min(width, kMaxDrawingPanelSide),
                                  std::min(height, kMaxDrawingPanelSide), bitsPerPixel == 24 ? 1 : 2, flags);
    if (panel) drawingPanelList().add(panel);
    return panel;
}

void destroyDrawingPanel(TPanelInterface* panel) {
    if (!panel) return;
    // The panel leaves the list before the delete; otherwise flushDrawingPanels would later cast a
    // dangling pointer.
    drawingPanelList().remove(panel);
    delete panel;
}

void flushDrawingPanels() {
    TList& list = drawingPanelList();
    for (int i = 0; i < list.count(); ++i) {
        // The static_cast names the type createDrawingPanel added to the list; the dynamic_cast
        // then passes over panels of other kinds.
        if (auto* port = dynamic_cast<TDrawingPanelPort*>(static_cast<TPanelInterface*>(list.get(i)))) {
            port->flushTexture();
        }
    }
}

void drawPixelsOnPanel(TDrawingPanelPort* panel, int x, int y, int width, int height, int sourceX,
                       int sourceY, int sourceWidth, int sourceHeight, const uint8_t* pixels,
                       int bitsPerPixel, int pitch) {
    if (!panel || (bitsPerPixel != 24 && bitsPerPixel != 32)) return;
    panel->blitPixels(x, y, width, height, pixels, bitsPerPixel == 24 ? 1 : 2, pitch, sourceX, sourceY,
                      sourceWidth, sourceHeight, nullptr, false);
}

void drawTexturedPolygonOnCurrentPanel(TPanelInterface* source, const float* vertices, int count,
                                       const double* row1, const double* row2, uint8_t flag) {
    if (!vertices || count < 2 || !currentPanel) return;
    currentPanel->drawTexturedPolygon(source, vertices, count, row1, row2, flag);
}

void addModificationOnCurrentPanel(double x, double y, double width, double height) {
    if (currentPanel) currentPanel->addModificationClipped(x, y, width, height);
}

TPanelInterface* getPanelTexture(TPanelInterface* panel) {
    return panel && panel->prepareAsTexture() ? panel : nullptr;
}

void drawPanelGeometry(TPanelInterface* target, int mode, const float* vertexPairs, int count,
                       TPanelInterface* texture) {
    if (!target || !vertexPairs || !texture || (mode != 4 && mode != 6) || count < 3) return;
    target->drawPanelGeometry(mode, vertexPairs, count, texture);
}
