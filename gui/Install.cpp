#include "gui/Install.h"

#include "base/FileUpdates.h"
#include "gui/GuiCanvas.h"
#include "gui/GuiControl.h"
#include "gui/GuiControlProfile.h"

namespace {

// A received or rewritten file: every canvas asks its whole tree.
bool refreshCanvases(const FileRefresh& file) {
    TList& list = canvasList();
    for (int i = 0; i < list.count(); ++i) {
        if (auto* canvas = static_cast<GuiCanvas*>(list.get(i))) canvas->onFileDownloaded(file.lower);
    }
    return false;
}

}  // namespace

void installGuiCore() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    registerGuiControlProfile();
    registerGuiControl();
    registerCanvasFunctions();
    addFileRefresher(FileRefreshStep::gui, refreshCanvases);
}
