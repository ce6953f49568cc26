// A stand-in for the list of text rows inside a context menu (the real one is a text list of
// gui/shell): rows of (id, text) on the cell grid, one column of cells as wide as the widest text
// (8 pixels a character) or, with fitWidth, as the frame's inner width; Enter and Escape close the
// menu, a press on a row chooses it, and a "-" row draws as a separator. It stands behind the
// ContextLists seam for the length of a scope, so that the menu can be shown end to end.
#pragma once

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "graphics/DrawOperations.h"
#include "graphics/DrawingStacks.h"
#include "gui/GuiControlProfile.h"
#include "gui/controls/GuiArrayCtrl.h"
#include "gui/controls/GuiContextMenuCtrl.h"
#include "gui/controls/GuiScrollCtrl.h"
#include "gui/controls/hooks.h"
#include "script/TProperties.h"
#include "testing/ScopedSeam.h"

namespace context_list_test {

constexpr int kRowHeight = 16;
constexpr int kCharWidth = 8;

class ContextListDouble : public GuiArrayCtrl {
public:
    struct Row {
        int32_t id;
        std::string text;
    };

    explicit ContextListDouble(GuiContextMenuCtrl* owner) : GuiArrayCtrl(TString()), owner(owner) {
        classTable = table();
        cellSize = {kCharWidth, kRowHeight};
        gridSize = {1, 0};
        // An empty list has no height.
        minExtent = {0, 0};
        ++alive();
    }
    ~ContextListDouble() override { --alive(); }

    // Lists made and not yet destroyed.
    static int& alive() {
        static int count = 0;
        return count;
    }
    // A table of one own entry, "rowcount", which the menu's own entries list after theirs.
    static TProperties* table() {
        static TProperties* const instance = [] {
            auto* t = new TProperties("ContextListDouble", "GuiArrayCtrl");
            t->addProperty(
                "rowcount", 'i',
                [](TKelnoVar* o) -> int {
                    auto* list = dynamic_cast<ContextListDouble*>(o);
                    return list ? int(list->rows.size()) : 0;
                },
                nullptr);
            t->resolveParent();
            return t;
        }();
        return instance;
    }

    void setGridSize(Point2I size) override {
        int32_t width = kCharWidth;
        for (const Row& row : rows) width = std::max<int32_t>(width, int32_t(row.text.size()) * kCharWidth);
        if (fitWidth) {
            if (auto* frame = dynamic_cast<GuiScrollCtrl*>(parentControl))
                width = std::max(frame->getInnerWidth(), 1);
        }
        cellSize.x = width;
        GuiArrayCtrl::setGridSize(size);
    }
    void onMouseDown(const GuiEvent& event) override {
        GuiArrayCtrl::onMouseDown(event);
        if (owner) owner->close();
    }
    void onMouseUp(const GuiEvent& event) override {
        GuiArrayCtrl::onMouseUp(event);
        if (owner && selectOnMouseUp) owner->close();
    }
    bool onKeyDown(const GuiEvent& event) override {
        if (!visible || !active || !awake) return false;
        if (event.modifiers != 0) return GuiArrayCtrl::onKeyDown(event);
        if (event.keyCode == kKeyEnter) {
            if (owner) owner->close();
            return true;
        }
        if (event.keyCode == kKeyEscape) {
            setSelectedCell({-1, -1});
            if (owner) owner->close();
            return true;
        }
        return GuiArrayCtrl::onKeyDown(event);
    }
    void onCellSelect(Point2I cell) override {
        selectedRows.push_back(cell.y);
        if (owner) owner->onRowSelected(cell.y);
    }
    bool onFileDownloaded(const TString& fileName) override {
        ++filesAsked;
        return GuiArrayCtrl::onFileDownloaded(fileName);
    }
    void drawCell(Point2I offset, Point2I cell, bool selected, bool) override {
        if (cell.y < 0 || cell.y >= int32_t(rows.size())) return;
        const std::string& text = rows[size_t(cell.y)].text;
        if (text == "-") {
            const float y = float(offset.y + cellSize.y / 2);
            pushColorEffect({0.5f, 0.5f, 0.5f, 1.0f}, 3);
            Draw_Line(float(offset.x), y, float(offset.x + cellSize.x), y, 1.0f);
            popColorTransform();
            Draw_Line(float(offset.x), y + 1, float(offset.x + cellSize.x), y + 1, 1.0f);
            return;
        }
        GuiControlProfile* profile = getProfile();
        if (!profile) return;
        if (selected) {
            const ColorI& fill = profile->fillColorHL;
            pushColorEffect({fill.r / 255.0f, fill.g / 255.0f, fill.b / 255.0f, fill.a / 255.0f}, 1);
            Draw_Rectangle(offset.x, offset.y, cellSize.x, cellSize.y);
            popColorTransform();
        }
        drawJustifiedText(profile, {offset.x + 2, offset.y}, {cellSize.x - 2, cellSize.y},
                          TString(text.c_str()), profile->fontColors[selected ? 2 : 0], false);
    }

    GuiContextMenuCtrl* owner = nullptr;
    std::vector<Row> rows;
    bool fitWidth = false;
    std::vector<int32_t> selectedRows;
    int filesAsked = 0;
};

inline ContextListDouble* listOf(GuiArrayCtrl* list) {
    return dynamic_cast<ContextListDouble*>(list);
}

// Puts the double behind the ContextLists seam while it lives; the rows every new list starts with.
class ScopedContextLists final : public ContextLists {
public:
    explicit ScopedContextLists(std::vector<ContextListDouble::Row> rows = {})
        : initialRows_(std::move(rows)) {}

    GuiArrayCtrl* newList(GuiContextMenuCtrl* menu) override {
        auto* list = new ContextListDouble(menu);
        list->rows = initialRows_;
        return list;
    }
    int32_t rowCount(GuiArrayCtrl* list) override {
        ContextListDouble* l = listOf(list);
        return l ? int32_t(l->rows.size()) : 0;
    }
    int32_t rowId(GuiArrayCtrl* list, int32_t row) override {
        const ContextListDouble::Row* r = rowOf(list, row);
        return r ? r->id : 0;
    }
    TString rowText(GuiArrayCtrl* list, int32_t row) override {
        const ContextListDouble::Row* r = rowOf(list, row);
        return r ? TString(r->text.c_str()) : TString();
    }
    void setFitWidth(GuiArrayCtrl* list, bool value) override {
        if (ContextListDouble* l = listOf(list)) l->fitWidth = value;
    }
    TProperties* listTable() override { return ContextListDouble::table(); }

private:
    static const ContextListDouble::Row* rowOf(GuiArrayCtrl* list, int32_t row) {
        ContextListDouble* l = listOf(list);
        return l && row >= 0 && row < int32_t(l->rows.size()) ? &l->rows[size_t(row)] : nullptr;
    }

    std::vector<ContextListDouble::Row> initialRows_;
    ScopedSeam<ContextLists> seam_{*this};
};

}  // namespace context_list_test
