#include "gui/TGUIStyle.h"

// A first form: the registry and the part cache, so that drawing code can ask for parts; the
// file is not read yet (every key reads as missing).

namespace {

// Never freed: styles live as long as the process.
THashList* const registry = new THashList;

}  // namespace

TGUIStyleInfo::Button::Button(const TString& section) : THashListObject(section) {}

TGUIStyleInfo::Button::~Button() = default;

TGUIStyle* TGUIStyle::getStyle(const TString& fileName) {
    if (auto* found = static_cast<TGUIStyle*>(registry->findNoCase(fileName))) return found;
    return new TGUIStyle(fileName);
}

void TGUIStyle::reloadStyle(const TString& fileName) {
    if (auto* found = static_cast<TGUIStyle*>(registry->findNoCase(fileName))) found->load();
}

TGUIStyle::TGUIStyle(const TString& fileName) : TKelnoVar(fileName) {
    valueKind = valueObject;
    objectKind = objectNative;
    text = fileName;
    registry->add(this);
    load();
}

TGUIStyle::~TGUIStyle() {
    registry->remove(this);
    info.parts.clear(true);
}

void TGUIStyle::load() { info.parts.clear(true); }

TString TGUIStyle::getValue(const TString&, const TString&) { return TString(); }

TGUIStyleInfo::Button* TGUIStyle::getButton(TGUIStyle* style, const TString& section) {
    if (!style) return nullptr;
    if (auto* found = static_cast<TGUIStyleInfo::Button*>(style->info.parts.findNoCase(section))) return found;
    auto* button = new TGUIStyleInfo::Button(section);
    style->info.parts.add(button);
    return button;
}
