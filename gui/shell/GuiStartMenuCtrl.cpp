// GuiStartMenuCtrl: the start panel's geometry and drawing, opening inside the parent, and
// closing.
#include "gui/shell/GuiStartMenuCtrl.h"

#include <algorithm>

#include "gui/StyleDrawing.h"
#include "gui/TGUIStyle.h"
#include "gui/controls/GuiScrollCtrl.h"
#include "gui/shell/GuiContextTextListCtrl.h"
#include "gui/shell/GuiTextListCtrl.h"

GuiStartMenuCtrl::GuiStartMenuCtrl(const TString& name) : GuiContextMenuCtrl(name) {
    classTable = table();
    // Scripts may narrow it to a single pixel ("width").
    minExtent = {1, 1};
}

GuiStartMenuCtrl::~GuiStartMenuCtrl() = default;

TKelnoVar* createGuiStartMenuCtrl(const TString& name) {
    return new GuiStartMenuCtrl(name);
}

GuiTextListCtrl* GuiStartMenuCtrl::getList() const {
    return dynamic_cast<GuiTextListCtrl*>(listCtrl);
}

// --- geometry and drawing ------------------------------------------------------------------------

int32_t GuiStartMenuCtrl::nonClientHeight() {
    TGUIStyle* skin = getStyle();
    if (!skin) return 0;
    const TGUIStyleInfo& info = skin->info;
    return saturateInt32(int64_t(info.userPaneSize.y) + info.bottomBarSize.y + info.moreProgramsSize.y +
                         info.progListContent[2]);
}

void GuiStartMenuCtrl::updateClientBounds() {
    TGUIStyle* skin = getStyle();
    if (!skin) {
        GuiContextMenuCtrl::updateClientBounds();
        return;
    }
    const TGUIStyleInfo& info = skin->info;
    // progListContent holds top, left, top + bottom, left + right.
    const int64_t left = info.progListContent[1];
    // A menu smaller than its skin's parts has an empty client area, not a negative one.
    clientBounds = {info.progListContent[1],
                    saturateInt32(int64_t(info.userPaneSize.y) + info.progListContent[0]),
                    saturateInt32(std::max<int64_t>(int64_t(bounds.width) - left, 0)),
                    saturateInt32(std::max<int64_t>(int64_t(bounds.height) - nonClientHeight(), 0))};
}

void GuiStartMenuCtrl::onRender(Point2I offset) {
    if (TGUIStyle* skin = getStyle()) {
        // The section names, made once: a text made per frame allocates.
        static const TString& kUserPane = *new TString("StartPanel.UserPane");
        static const TString& kBottomBar = *new TString("StartPanel.BottomBar");
        static const TString& kMorePrograms = *new TString("StartPanel.MorePrograms");
        static const TString& kProgList = *new TString("StartPanel.ProgList");
        static const TString& kPlacesList = *new TString("StartPanel.PlacesList");
        const TGUIStyleInfo& info = skin->info;
        const int64_t x = offset.x, y = offset.y, h = bounds.height;
        const int64_t panel = info.startPanelWidth;
        const int64_t userH = info.userPaneSize.y, barH = info.bottomBarSize.y,
                      moreH = info.moreProgramsSize.y;
        const int64_t progW = info.progListSize.x;
        auto part = [&](const TString& section, int64_t px, int64_t py, int64_t pw, int64_t ph) {
            // Each section's whole image is one frame.
            drawStylePart({saturateInt32(px), saturateInt32(py), saturateInt32(pw), saturateInt32(ph)}, skin,
                          section, 0, 0, false);
        };
        part(kUserPane, x, y, panel, userH);
        part(kBottomBar, x, y + h - barH, panel, barH);
        part(kMorePrograms, x, y + h - barH - moreH, std::max<int64_t>(info.moreProgramsSize.x, progW),
             moreH);
        const int64_t progH = h - userH - barH - moreH;
        if (progH > 0) part(kProgList, x, y + userH, progW, progH);
        const int64_t placesH = h - userH - barH;
        if (placesH > 0) {
            part(kPlacesList, x + progW, y + userH, std::max<int64_t>(info.placesListSize.x, panel - progW),
                 placesH);
        }
    }
    renderChildControls(offset);
}

// --- opening and closing -------------------------------------------------------------------------

void GuiStartMenuCtrl::openAt(GuiCanvas*, Point2I position, bool) {
    GuiControl* parent = getParent();
    if (!parent || !scrollCtrl) return;
    TGUIStyle* skin = getStyle();
    GuiTextListCtrl* list = getList();

    // The skin's program list shows through the frame.
    scrollCtrl->setOpaque(!skin);
    if (list) {
        list->useStartPanelColours = true;
        // Sized for its rows alone first: their natural width decides the frame's.
        list->fitParentWidth = false;
        list->setGridSize({1, list->rowCount()});
    }

    const Point2I listExtent = listCtrl ? listCtrl->getExtent() : Point2I{0, 0};
    const Point2I frame = scrollCtrl->getFrameSize();
    int64_t scrollW = int64_t(listExtent.x) + frame.x;
    int64_t scrollH = int64_t(listExtent.y) + frame.y;
    const Point2I room = parent->getClientExtent();
    const int64_t nonClient = nonClientHeight();
    const int64_t maxH = int64_t(room.y) - nonClient;
    if (scrollH > maxH) {
        // Too many rows for the parent: cut, and room for the scroll bar.
        scrollH = std::max<int64_t>(maxH, 0);
        scrollW += scrollCtrl->scrollBarThickness;
    }
    scrollCtrl->resize(scrollCtrl->getPosition(), {saturateInt32(scrollW), saturateInt32(scrollH)});

    // Now the rows span the frame's inner width.
    if (list) {
        list->fitParentWidth = true;
        list->setGridSize({1, list->rowCount()});
    }

    const int64_t w = skin ? int64_t(skin->info.startPanelWidth) : scrollW;
    const int64_t h = nonClient + scrollH;
    int64_t x = position.x, y = position.y;
    if (x + w > room.x) x = std::max<int64_t>(std::min<int64_t>(x, room.x) - w, 0);
    if (y + h > room.y) y = std::max<int64_t>(std::min<int64_t>(y, room.y) - h, 0);
    resize({saturateInt32(x), saturateInt32(y)}, {saturateInt32(w), saturateInt32(h)});

    showTop();
    if (listCtrl) {
        listCtrl->makeFirstResponder();
        listCtrl->mouseLock(0);
    }
    isOpen = true;
}

void GuiStartMenuCtrl::close() {
    if (!isOpen) return;
    selectedRow = listCtrl ? listCtrl->getSelectedCell().y : -1;
    if (listCtrl) listCtrl->mouseUnlock();
    isOpen = false;
    // Hiding may drop the last holder before the event is raised.
    pin();
    setVisible(false);
    // A row counts as chosen when the pointer is on one (a press on a row) or when Enter closed
    // the menu: the pointer may be anywhere then, and the row is the one the keys selected.
    auto* contextList = dynamic_cast<GuiContextTextListCtrl*>(listCtrl);
    const bool byKey = contextList && contextList->closingByKey;
    const bool overRow = listCtrl && listCtrl->mouseOverCell.y >= 0;
    if (selectedRow >= 0 && selectedRow < rowCount() && (overRow || byKey)) {
        GuiTextListCtrl* list = getList();
        const TString chosen = list ? list->getRow(selectedRow)->text : TString();
        triggerEvent("onSelect", "isi", list ? list->getRowId(selectedRow) : 0, chosen.text(), selectedRow);
    } else {
        triggerEvent("onCancel", "");
    }
    unpin();
}

void GuiStartMenuCtrl::setText(const TString& value) {
    if (value == text) return;
    text = value;
    triggerEvent("onTextChanged", "s", text.text());
    repaint(false);
}
