// What the text-list tests share: a canvas drawing into a recording panel, a list profile in a
// real font with distinct colours, lists made under a parent with their events recorded, and the
// ids of a list's rows in order.
#pragma once

#include <string>
#include <vector>

#include "graphics/DrawOperations.h"
#include "gui/GuiControlProfile.h"
#include "gui/shell/GuiTextListCtrl.h"
#include "gui/tests/DrawingTestSupport.h"
#include "gui/tests/GuiTestSupport.h"

namespace text_list_test {

using gui_test::eventLog;
using gui_test::eventsMatching;
using gui_test::str;

class ListFixture : public drawing_test::RecordedGuiFixture {
protected:
    ListFixture() {
        Draw_Clip(0, 0, 480, 320);
        canvas->resize({0, 0}, {480, 320});
        profile = addProfile("ListProfile");
        profile->fontType = "Arial";
        profile->fontSize = 12;
        profile->lineSpacing = 2;
        profile->fontColors[0] = {10, 10, 10, 255};
        profile->fontColors[1] = {20, 20, 20, 255};
        profile->fontColors[2] = {30, 30, 30, 255};
        profile->fillColor = {40, 40, 40, 255};
        profile->fillColorHL = {50, 50, 50, 255};
        profile->fillColorNA = {60, 60, 60, 255};
    }

    // A list under parent (none: the canvas) at (x, y), events recorded under its name.
    GuiTextListCtrl* makeList(const char* name, GuiControl* parent = nullptr, int x = 0, int y = 0) {
        auto* list = new GuiTextListCtrl(TString(name));
        list->bounds.x = x;
        list->bounds.y = y;
        list->setProfile(profile);
        gui_test::recordEvents(list, name);
        (parent ? parent : canvas)->addObject(list);
        return list;
    }
    // Rows (id, text) appended in order.
    static void fill(GuiTextListCtrl* list, const std::vector<std::pair<int, const char*>>& rows) {
        for (const auto& [id, text] : rows) list->addEntry(id, TString(text));
    }
    static std::vector<int> ids(GuiTextListCtrl* list) {
        std::vector<int> out;
        for (int i = 0; i < list->rowCount(); ++i) out.push_back(list->getRowId(i));
        return out;
    }
    static std::vector<int> selectedRows(GuiTextListCtrl* list) {
        std::vector<int> out;
        for (const Point2I& cell : list->selection) out.push_back(cell.y);
        return out;
    }
    int textWidth(const char* text) { return profile->getTextWidth(TString(text)); }

    GuiControlProfile* profile = nullptr;
};

}  // namespace text_list_test
