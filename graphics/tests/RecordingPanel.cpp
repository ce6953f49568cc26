/*
 * Switches the current panel for a scope; the stacks are emptied, not saved, so only the old panel
 * returns.
 */
#include "graphics/tests/RecordingPanel.h"

#include "graphics/DrawingStacks.h"

CurrentPanel::CurrentPanel(TPanelInterface* panel) : saved_(currentDrawingPanel()) {
    clearTransforms();
    clearColorTransforms();
    setCurrentDrawingPanel(panel);
}

CurrentPanel::~CurrentPanel() {
    clearTransforms();
    clearColorTransforms();
    setCurrentDrawingPanel(saved_);
}
