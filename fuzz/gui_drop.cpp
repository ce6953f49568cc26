// Names dropped on a canvas, as the desktop hands them over: any bytes into GuiCanvas::dropFiles
// at any point of a small tree (a panel that accepts drops, a child and a grandchild of it, a
// control beside it that does not). Nothing crashes, and every "onDropFiles" carries the point
// and one element per name taken, each taken name being a given one that is not empty, at most
// 4096 bytes long and free of bytes below 32.
//
// The input is the point (two little-endian 4-byte integers), then the names, each ended by a
// NUL byte (the desktop's names are C strings; a last name may end with the input). The seeds in
// corpus/gui_drop/ are the drop tests' cases in that form. Build and run as fuzz/README.md says
// for every target (clang, -DKELNO_FUZZ=ON).

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/TStringList.h"
#include "fuzz/FuzzSupport.h"
#include "gui/GuiCanvas.h"
#include "gui/GuiControl.h"
#include "gui/GuiControlProfile.h"
#include "script/TEventObject.h"
#include "script/TKelnoVar.h"
#include "script/TScriptState.h"
#include "script/TScriptUniverse.h"
#include "startup/Startup.h"

namespace {

struct Expected {
    int32_t x = 0;
    int32_t y = 0;
    std::vector<std::string> given;
    int events = 0;
};
Expected expected;

std::string bytesOf(const TString& text) {
    return std::string(text.text(), static_cast<size_t>(text.length()));
}

bool taken(const std::string& name) {
    if (name.empty() || name.size() > 4096) return false;
    for (unsigned char c : name) {
        if (c < 32) return false;
    }
    return true;
}

class DropChecker : public TEventObject {
public:
    void dispatchEvent(const TString& eventName, TKelnoVar* params) override {
        if (bytesOf(eventName) != "onDropFiles") return;
        ++expected.events;
        if (!params || params->getArraySize() != 3) fuzz_support::fail("onDropFiles", "not [x, y, [names]]");
        if (params->getArrayCellFloat(0) != expected.x || params->getArrayCellFloat(1) != expected.y)
            fuzz_support::fail("onDropFiles", "the point changed");
        TKelnoVar* names = params->getArrayCellObject(2);
        if (!names) fuzz_support::fail("onDropFiles", "no name array");
        size_t next = 0;
        for (int i = 0; i < names->getArraySize(); ++i) {
            const std::string name = bytesOf(names->getArrayCellString(i));
            if (!taken(name)) fuzz_support::fail("onDropFiles", "a name that should have been left out");
            // In order, each one of the given names.
            while (next < expected.given.size() && expected.given[next] != name) ++next;
            if (next == expected.given.size()) fuzz_support::fail("onDropFiles", "a name that was not given");
            ++next;
        }
    }
    bool hasCatchersFor(const TString&) const override { return true; }
};

GuiControl* addControl(GuiControl* parent, int x, int y, int w, int h, GuiControlProfile* profile) {
    auto* control = new GuiControl(TString());
    control->bounds = {x, y, w, h};
    control->clientBounds = {0, 0, w, h};
    control->setProfile(profile);
    control->createScriptState();
    delete control->scriptState->eventObject;
    control->scriptState->eventObject = new DropChecker;
    control->removeFromActiveList();
    parent->addObject(control);
    return control;
}

GuiCanvas* makeCanvas() {
    auto* profile = new GuiControlProfile(TString("DropFuzzProfile"));
    profile->modal = true;
    if (currentUniverse) currentUniverse->addObject(profile);
    auto* canvas = new GuiCanvas(nullptr);
    canvas->pin();
    canvas->resize({0, 0}, {320, 240});
    auto* content = new GuiControl(TString());
    content->bounds = {0, 0, 320, 240};
    content->clientBounds = {0, 0, 320, 240};
    canvas->setContentControl(content);
    GuiControl* panel = addControl(content, 10, 10, 150, 150, profile);
    panel->acceptdropfiles = true;
    GuiControl* child = addControl(panel, 10, 10, 60, 40, profile);
    addControl(child, 5, 5, 20, 20, profile);
    addControl(content, 170, 10, 140, 150, profile);
    return canvas;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static GuiCanvas* canvas = [] {
        fuzz_support::scratchFolder();
        installEngine();
        return makeCanvas();
    }();
    fuzz_support::ByteReader in(data, size);
    expected = Expected{};
    // Points far outside the canvas are as good a case as any: the hit test answers for them.
    expected.x = in.int32();
    expected.y = in.int32();
    TStringList names;
    std::string name;
    for (size_t i = 8; i < size; ++i) {
        if (data[i] == 0) {
            expected.given.push_back(name);
            name.clear();
        } else {
            name.push_back(static_cast<char>(data[i]));
        }
    }
    if (!name.empty()) expected.given.push_back(name);
    for (const std::string& n : expected.given) names.add(TString(n.data(), static_cast<int>(n.size())));

    const bool accepts = canvas->canDropFilesAt({expected.x, expected.y});
    canvas->dropFiles({expected.x, expected.y}, names);
    bool anyTaken = false;
    for (const std::string& n : expected.given) anyTaken = anyTaken || taken(n);
    const int events = (accepts && anyTaken) ? 1 : 0;
    if (expected.events != events) fuzz_support::fail("dropFiles", "one event for a drop with a name taken");
    return 0;
}
