#include "richtext/GuiMLTextCtrl.h"

#include "base/TStringList.h"
#include "richtext/MarkupTags.h"
#include "richtext/THTMLLayout.h"
#include "script/TObjectCreator.h"
#include "script/TProperties.h"

GuiMLTextCtrl::GuiMLTextCtrl(const TString& name) : GuiControl(name) {
    objectKind = objectNative;
    valueKind = valueObject;
    classTable = table();
    layout = new THTMLLayout();
}

GuiMLTextCtrl::~GuiMLTextCtrl() {
    delete layout;
    layout = nullptr;
    delete allowedTags;
    allowedTags = nullptr;
    delete[] buffer;
    buffer = nullptr;
    bufferLength = 0;
    bufferSize = 0;
}

// TODO(view): every operation below.
void GuiMLTextCtrl::getScrollLineSizes(int& vertical, int& horizontal) { GuiControl::getScrollLineSizes(vertical, horizontal); }
void GuiMLTextCtrl::resize(Point2I position, Point2I extent) { GuiControl::resize(position, extent); }
void GuiMLTextCtrl::parentResized(Point2I oldExtent, Point2I newExtent) { GuiControl::parentResized(oldExtent, newExtent); }
void GuiMLTextCtrl::onRender(Point2I offset) { GuiControl::onRender(offset); }
bool GuiMLTextCtrl::onWake() { return GuiControl::onWake(); }
void GuiMLTextCtrl::onSleep() { GuiControl::onSleep(); }
void GuiMLTextCtrl::onPreRender() {}
void GuiMLTextCtrl::onMouseUp(const GuiEvent& event) { GuiControl::onMouseUp(event); }
void GuiMLTextCtrl::onMouseDown(const GuiEvent& event) { GuiControl::onMouseDown(event); }
void GuiMLTextCtrl::onMouseMove(const GuiEvent& event) { GuiControl::onMouseMove(event); }
void GuiMLTextCtrl::onMouseDragged(const GuiEvent& event) { GuiControl::onMouseDragged(event); }
void GuiMLTextCtrl::onRightMouseDown(const GuiEvent& event) { GuiControl::onRightMouseDown(event); }
bool GuiMLTextCtrl::onFileDownloaded(const TString& fileName) { return GuiControl::onFileDownloaded(fileName); }
bool GuiMLTextCtrl::onKeyDown(const GuiEvent& event) { return viewKeyDown(event); }
bool GuiMLTextCtrl::viewKeyDown(const GuiEvent& event) { return GuiControl::onKeyDown(event); }
void GuiMLTextCtrl::setProfile(GuiControlProfile* profile) { GuiControl::setProfile(profile); }
void GuiMLTextCtrl::onStyleChanges() { GuiControl::onStyleChanges(); }
void GuiMLTextCtrl::reflow() {}
void GuiMLTextCtrl::setText(const char*, int32_t) {}
void GuiMLTextCtrl::insertText(const char*, int32_t, int32_t, bool) {}
void GuiMLTextCtrl::appendText(const char*, int32_t, bool) {}
void GuiMLTextCtrl::deleteText(int32_t, int32_t) {}
void GuiMLTextCtrl::copySelection(int32_t, int32_t) {}
bool GuiMLTextCtrl::setCursorPosition(int32_t) { return false; }
void GuiMLTextCtrl::setCursorColumnAndLine(int32_t, int32_t) {}
int32_t GuiMLTextCtrl::getCursorLine() { return cursorLine; }
void GuiMLTextCtrl::updateCursorLine() {}
void GuiMLTextCtrl::scrollToTop() {}
void GuiMLTextCtrl::scrollToBottom() {}
void GuiMLTextCtrl::scrollToTag(const TString&) {}
void GuiMLTextCtrl::scrollToCursor() {}
void GuiMLTextCtrl::getCursorRect(Point2I& top, Point2I& bottom, ColorI& colour) {
    top = Point2I{0, 0};
    bottom = Point2I{0, 1};
    colour = ColorI{255, 255, 255, 255};
}
Point2I GuiMLTextCtrl::getTextExtent() const { return Point2I{}; }
TString GuiMLTextCtrl::getScriptText() const { return TString(); }
void GuiMLTextCtrl::setScriptText(const TString&) {}
void GuiMLTextCtrl::setDisallowedTags(const TString&) {}
void GuiMLTextCtrl::setAllowedTags(const TString&) {}
TString GuiMLTextCtrl::getDisallowedTags() const { return TString(); }
TString GuiMLTextCtrl::getAllowedTags() const { return TString(); }
GuiControlProfile* GuiMLTextCtrl::textProfile() { return nullptr; }
GuiScrollCtrl* GuiMLTextCtrl::scrollParent() const { return nullptr; }

TProperties* GuiMLTextCtrl::table() {
    // Never destroyed: controls may point at it while other statics are torn down.
    static TProperties* const instance = [] {
        auto* t = new TProperties("GuiMLTextCtrl", "GuiControl");
        t->writesAllowed = 1;
        return t;
    }();
    return instance;
}

TKelnoVar* createGuiMLTextCtrl(const TString& name) {
    return new GuiMLTextCtrl(name);
}

void registerGuiMLTextCtrl() {
    // Merged parents first: the script start-up may have merged every table before these existed.
    GuiControl::table()->resolveParent();
    GuiMLTextCtrl::table()->resolveParent();
    new TObjectCreator("GuiMLTextCtrl", createGuiMLTextCtrl);
}
