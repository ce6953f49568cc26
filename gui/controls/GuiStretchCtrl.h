// GuiStretchCtrl: a container whose children are laid out in a fixed virtual size, its client
// extent (640 × 480 unless a script sets another), and drawn scaled to whatever extent the
// control has. Children's positions, hit tests and point conversions through the container all
// work in the virtual size; sx = extent.x / client width and sy = extent.y / client height are
// worked out again at every use, so a new extent or client extent shows at the next frame
// without any notice.
//
// The client extent is never derived from the extent or the profile (updateClientBounds does
// nothing) and the client offset plays no part. A side of the client extent or of the extent
// below 1 draws nothing and maps every point to (0, 0).
//
// Two ways to draw the children:
// - normal: under a scale transform about the control's corner, each child through its own
//   drawing, clipped like any container's children; while they draw, the local player's view is
//   widened to the virtual size (client/hooks.h `LocalPlayerWorld::setViewSize`), so a world view inside
//   draws its whole area, and put back afterwards. Without a local player nothing is widened.
// - fast (`fastchildrender`): only the bitmap controls among the visible, awake children, each
//   its whole image stretched over its rectangle, one triangle batch (Draw_Polygon mode 4) per
//   distinct image. Groups follow the first appearance of their image in child order, so
//   children sharing an image draw together and z-order follows the groups. Every other child,
//   and everything a bitmap control would do on its own (tiling, colour, children), is left out.
//   The grouping and vertex arrays are kept between frames, so a frame allocates nothing once
//   it has drawn as many children and images before.
//
// Drawn through the bitmap cache or during a 3D transition, the children are drawn unscaled into
// a cache of the client extent, which the cache then stretches over the control. Game thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "gui/GuiControl.h"

class GuiBitmapCtrl;
class TProperties;

class GuiStretchCtrl : public GuiControl {
public:
    static constexpr int kDefaultClientWidth = 640;
    static constexpr int kDefaultClientHeight = 480;

    explicit GuiStretchCtrl(const TString& name = TString());
    ~GuiStretchCtrl() override;

    // --- GuiControl overrides -------------------------------------------------------------------
    // The cache has the virtual size.
    Point2I requiredCacheSize() override;
    Point2D clientToGlobal(Point2D p, bool applyScale, bool scaleInsideRenderRootOnly) override;
    Point2D globalToClient(Point2D p, bool applyScale) override;
    // Nothing: the client extent is what the constructor or a script set.
    void updateClientBounds() override;
    void renderChildControls(Point2I offset) override;
    // The container's children always clip to the container.
    bool forceClipping() override;

    // The client extent stored as given: no layout pass, no repaint.
    void setClientExtent(Point2I extent) {
        clientBounds.width = extent.x;
        clientBounds.height = extent.y;
    }

    // Draw the children through the fast path.
    bool fastchildrender = false;

    // The script table ("clientextent", "clientheight", "clientwidth", "fastchildrender"). Made
    // on first use, never destroyed.
    static TProperties* table();

private:
    // The scale factors; false when a side of the client extent or the extent is below 1.
    bool scaleFactors(double& sx, double& sy) const;
    void renderChildrenNormal(Point2I offset, double sx, double sy);
    void renderChildrenFast(Point2I offset);
    // Puts each fast-path child into its image's group; fills fastOrder_ group by group and
    // fastGroups_ with each group's first index and count.
    void groupFastChildren();

    struct FastGroup {
        const TString* imageName = nullptr;
        uint32_t hash = 0;
        int first = 0;
        int count = 0;
    };
    // Scratch kept between frames (see the header comment).
    std::vector<GuiBitmapCtrl*> fastChildren_;
    std::vector<int> fastGroupOf_;
    std::vector<GuiBitmapCtrl*> fastOrder_;
    std::vector<FastGroup> fastGroups_;
    // Open addressing over fastGroups_ by name hash; -1 free. Its size is a power of two at
    // least twice the group count.
    std::vector<int> fastSlots_;
    std::vector<float> fastVertices_;
    std::vector<float> fastTexturePoints_;
};

// The creator of the type name "GuiStretchCtrl".
TKelnoVar* createGuiStretchCtrl(const TString& name);

// Registers the script class "GuiStretchCtrl" with its creator.
void registerGuiStretchCtrl();
