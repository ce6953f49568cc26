// Shared support of the GUI tests: a script world with a canvas, catchers that record the script
// events raised on controls and on the default universe, profiles registered by name, and the
// client services swapped for fakes.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/THashList.h"
#include "client/hooks.h"
#include "graphics/FrameTime.h"
#include "gui/ClientServices.h"
#include "gui/GuiCanvas.h"
#include "gui/GuiControl.h"
#include "gui/GuiControlProfile.h"
#include "script/TEventObject.h"
#include "script/TObjectCreator.h"
#include "script/TProperties.h"
#include "script/TScriptProperty.h"
#include "script/TScriptState.h"
#include "script/TScriptUniverse.h"
#include "testing/ScopedSeam.h"
#include "testing/vm/VmTestWorld.h"

namespace gui_test {

inline std::string str(const TString& text) {
    return std::string(text.text(), static_cast<size_t>(text.length()));
}

// Every event raised on the objects it is attached to, as "owner:event(arguments)".
inline std::vector<std::string>& eventLog() {
    static std::vector<std::string> log;
    return log;
}

class RecordingCatchers : public TEventObject {
public:
    explicit RecordingCatchers(const std::string& owner) : owner_(owner) {}
    void dispatchEvent(const TString& eventName, TKelnoVar* params) override {
        eventLog().push_back(owner_ + ":" + str(eventName) + "(" + (params ? str(params->readString()) : "") +
                             ")");
    }
    bool hasCatchersFor(const TString&) const override { return true; }

private:
    std::string owner_;
};

// Events raised on the object are recorded under the given label.
inline void recordEvents(TKelnoVar* object, const std::string& label) {
    object->createScriptState();
    delete object->scriptState->eventObject;
    object->scriptState->eventObject = new RecordingCatchers(label);
    // Made for its catcher table only: released controls are deleted at once, not by a tick.
    object->removeFromActiveList();
}

// The recorded events whose text contains the filter.
inline std::vector<std::string> eventsMatching(const std::string& filter) {
    std::vector<std::string> found;
    for (const std::string& e : eventLog()) {
        if (e.find(filter) != std::string::npos) found.push_back(e);
    }
    return found;
}

// What the creator registered under the class name makes under the name "made", as a T: null,
// with a failure, when there is no creator, it makes something else or names it otherwise.
template <class T>
std::unique_ptr<T> madeByCreator(const char* className) {
    TObjectCreator* creator = TObjectCreator::find(className);
    EXPECT_NE(creator, nullptr) << className;
    if (!creator) return nullptr;
    TKelnoVar* made = creator->function(TString("made"));
    auto* control = dynamic_cast<T*>(made);
    EXPECT_NE(control, nullptr) << className;
    if (!control) {
        delete made;
        return nullptr;
    }
    EXPECT_EQ(str(control->name), "made");
    return std::unique_ptr<T>(control);
}

// Input records as the platform hands them to a canvas: a pointer button, a pointer motion, a
// motion to a canvas point, a key with its modifier byte and typed text. Each answers what the
// canvas answered.
inline bool pointerButton(GuiCanvas* canvas, uint16_t button, uint8_t action, int pointer = 0) {
    InputEvent ev;
    ev.deviceType = kDevicePointer;
    ev.objectCode = kPointerButton;
    ev.keyCode = button;
    ev.action = action;
    ev.pointerId = pointer;
    return canvas->processInputEvent(&ev);
}
inline bool pointerMotion(GuiCanvas* canvas, float dx, float dy, int pointer = 0) {
    InputEvent ev;
    ev.deviceType = kDevicePointer;
    ev.objectCode = kPointerMotionXY;
    ev.first = dx;
    ev.second = dy;
    ev.pointerId = pointer;
    return canvas->processInputEvent(&ev);
}
inline bool pointerTo(GuiCanvas* canvas, int x, int y, int pointer = 0) {
    const Point2I at = canvas->getPointerPosition(pointer);
    return pointerMotion(canvas, float(x - at.x), float(y - at.y), pointer);
}
inline bool keyRecord(GuiCanvas* canvas, uint16_t code, uint8_t action, uint8_t modifiers = 0,
                      const TString& text = TString()) {
    InputEvent ev;
    ev.deviceType = kDeviceKeyboard;
    ev.keyCode = code;
    ev.action = action;
    ev.modifiers = modifiers;
    ev.text = text;
    return canvas->processInputEvent(&ev);
}
// The frame clock set to 100 s by hand, put back afterwards.
class FrameClock {
public:
    FrameClock() : saved_(frameTime) { frameTime = 100.0; }
    ~FrameClock() { frameTime = saved_; }
    FrameClock(const FrameClock&) = delete;
    FrameClock& operator=(const FrameClock&) = delete;

private:
    double saved_;
};

// A left click at a canvas point: the pointer moved there, the button pressed and let go.
inline void clickAt(GuiCanvas* canvas, Point2I p) {
    pointerTo(canvas, p.x, p.y);
    pointerButton(canvas, kButtonLeft, kActionMake);
    pointerButton(canvas, kButtonLeft, kActionBreak);
}
// A key pressed and let go.
inline void keyStroke(GuiCanvas* canvas, uint16_t code, uint8_t modifiers = 0) {
    keyRecord(canvas, code, kActionMake, modifiers);
    keyRecord(canvas, code, kActionBreak, modifiers);
}

struct Services {
    static inline int screenW = 0;
    static inline int screenH = 0;
    static inline bool gameExists = false;
    static inline int gameTimerRuns = 0;
    static inline std::vector<int> gameKeys;
    static inline std::vector<std::string> sounds;
    static inline bool cursorHidden = true;
    static inline bool applicationActive = true;
    static inline int quits = 0;
};

// The client services answered from Services; the restriction value stays the client's.
class RecordingServices : public GuiClientServices {
public:
    int screenWidth() override { return Services::screenW; }
    int screenHeight() override { return Services::screenH; }
    bool gameExists() override { return Services::gameExists; }
    void gameTimer() override { ++Services::gameTimerRuns; }
    bool gameKeyDown(const GuiEvent& e) override {
        Services::gameKeys.push_back(e.keyCode);
        return true;
    }
    bool isCursorHidden() override { return Services::cursorHidden; }
    bool isApplicationActive() override { return Services::applicationActive; }
    void quitProgram() override { ++Services::quits; }
};

// The controls' sounds, recorded in Services::sounds as "name@center" or "name@pan".
class RecordingSounds : public PlatformShell {
public:
    void playSound(const TString& name) override { Services::sounds.push_back(str(name) + "@center"); }
    void playSoundWithPan(const TString& name, float pan) override {
        Services::sounds.push_back(str(name) + "@" + std::to_string(pan).substr(0, 5));
    }
};

// A plain control that counts its drawings.
class CountingControl : public GuiControl {
public:
    explicit CountingControl(const char* name) : GuiControl(TString(name)) {}
    void onRender(Point2I offset) override {
        ++renders;
        GuiControl::onRender(offset);
    }
    int renders = 0;
};

// A control that a script's handler names sits in the universe's active list, so when its parent
// lets it go it waits for the next tick to be deleted, and none comes once the world closes. So the
// top-level controls the scripts made are deleted here, then one tick.
inline void releaseScriptControls(TScriptUniverse* universe) {
    std::vector<GuiControl*> roots;
    THashListIterator it(universe->variables);
    while (THashListObject* object = it.next()) {
        auto* control = dynamic_cast<GuiControl*>(static_cast<TKelnoVar*>(object));
        if (control && !control->getParent() && control->childCount() > 0 && control->pinCount() == 0) {
            roots.push_back(control);
        }
    }
    for (GuiControl* control : roots) {
        universe->removeObject(control);
        delete control;
    }
    universe->tick();
}

class GuiFixture : public ::testing::Test {
protected:
    GuiFixture() {
        eventLog().clear();
        Services::screenW = 0;
        Services::screenH = 0;
        Services::gameExists = false;
        Services::gameTimerRuns = 0;
        Services::gameKeys.clear();
        Services::sounds.clear();
        Services::cursorHidden = true;
        Services::applicationActive = true;
        Services::quits = 0;
        canvas = new GuiCanvas(nullptr);
        canvas->pin();
    }
    ~GuiFixture() override {
        canvas->unpin();
        delete canvas;
    }

    // A profile registered under its name in the world (the universe owns it).
    GuiControlProfile* addProfile(const char* name, bool modal = true, bool tab = false) {
        auto* profile = new GuiControlProfile(TString(name));
        profile->modal = modal;
        profile->tab = tab;
        world.universe()->addObject(profile);
        return profile;
    }
    // A profile that fills its controls opaquely with one colour.
    GuiControlProfile* fillProfile(const char* name, uint8_t r, uint8_t g, uint8_t b) {
        GuiControlProfile* profile = addProfile(name);
        profile->opaque = true;
        profile->fillColor = {r, g, b, 255};
        return profile;
    }

    // A control at (x, y, w, h) under parent (not attached when parent is null); events recorded
    // under its name; deleted with its parent, or by the caller.
    GuiControl* addControl(GuiControl* parent, const char* name, int x, int y, int w, int h,
                           GuiControlProfile* profile = nullptr) {
        auto* control = new GuiControl(TString(name));
        control->bounds = {x, y, w, h};
        control->clientBounds = {0, 0, w, h};
        if (profile) control->setProfile(profile);
        recordEvents(control, name);
        if (parent) parent->addObject(control);
        return control;
    }

    testing_support::VmTestWorld world;
    RecordingServices services_;
    ScopedSeam<GuiClientServices> servicesSeam_{services_};
    RecordingSounds sounds_;
    ScopedSeam<PlatformShell> soundsSeam_{sounds_};
    GuiCanvas* canvas = nullptr;
};

}  // namespace gui_test
