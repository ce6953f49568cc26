#include "gui/TGUIStyle.h"

#include "base/FileIndex.h"
#include "base/FileSystem.h"
#include "base/FileUpdates.h"
#include "base/Log.h"
#include "base/TResourceObject.h"
#include "script/VarImportExport.h"

namespace {

// Never freed: styles live as long as the process.
THashList* const registry = new THashList;

// The entry a read of the name would use (base/FileIndex.cpp reads a full path by its folder,
// anything else through the index), so what the include rule checks is what the loader reads.
TResourceObject* entryRead(const TString& name) {
    return isFullPath(name) ? findEntryByFullPath(name) : findFileEntry(name, 1);
}

// Whether an included file lies where the skin lies: in the same archive, or as a plain file in
// the same folder. A skin cannot name a file elsewhere (the user folder's own files, another
// server's files); a name the index does not know reads nothing and is refused quietly.
bool besideSkin(const TResourceObject* skin, const TResourceObject* include) {
    if (!skin || !include) return false;
    if (skin->archive) return include->archive == skin->archive;
    return !include->archive && include->folder == skin->folder;
}

}  // namespace

TGUIStyleInfo::Button::Button(const TString& section) : THashListObject(section) {}

TGUIStyleInfo::Button::~Button() = default;

TString TGUIStyle::styleKey(const TString& fileName) {
    return getLowerFileNameOrUrl(fileName);
}

TGUIStyle* TGUIStyle::getStyle(const TString& fileName) {
    if (TGUIStyle* found = findStyle(fileName)) return found;
    return new TGUIStyle(fileName);
}

void TGUIStyle::reloadStyle(const TString& fileName) {
    if (TGUIStyle* found = findStyle(fileName)) found->load();
}

bool refreshSkinFile(const FileRefresh& file) {
    TGUIStyle::reloadStyle(file.lower);
    return false;
}

TGUIStyle* TGUIStyle::findStyle(const TString& fileName) {
    return static_cast<TGUIStyle*>(registry->findNoCase(styleKey(fileName)));
}

int TGUIStyle::registeredStyles() {
    return registry->count();
}

TGUIStyle::TGUIStyle(const TString& fileName) : TKelnoVar(styleKey(fileName)) {
    valueKind = valueObject;
    objectKind = objectNative;
    text = name;
    registry->add(this);
    load();
}

TGUIStyle::~TGUIStyle() {
    registry->remove(this);
    clearTitleButtons();
    info.parts.clear(true);
}

void TGUIStyle::clearTitleButtons() {
    for (int i = 0; i < info.titleButtons.count(); ++i) {
        delete static_cast<TGUIStyleInfo::TitleButton*>(info.titleButtons.get(i));
    }
    info.titleButtons.clear();
}

void TGUIStyle::load() {
    const TResourceObject* skinEntry = entryRead(name);
    IniFileRules rules;
    rules.firstOfAnyCase = true;
    rules.maxNames = maxSkinNames;
    rules.logCategory = "gui";
    rules.acceptInclude = [this, skinEntry](const TString& include) {
        if (besideSkin(skinEntry, entryRead(include))) return true;
        if (entryRead(include)) {
            TString line("Skin ");
            line += name;
            line += ": the included file ";
            line += include;
            line += " lies outside the skin's folder or archive and is not read";
            logFailure(line, "gui");
        }
        return false;
    };
    loadIni(this, name, rules);
    info.parts.clear(true);
    readColours();
    readStartPanel();
    readScrollbar();
    readSunkEdge();
    readComboButton();
    readCaption();
    readTitleButtons();
    readFrame();
    readProgress();
    readRadioButton();
    readCheckBox();
    readTrackbar();
    readRebar();
    readMenubar();
}

TString TGUIStyle::getValue(const TString& section, const TString& key) {
    static const TString& zero = *new TString("0");
    if (!variables) return TString();
    auto* sectionVar = static_cast<TKelnoVar*>(variables->findNoCase(section));
    if (!sectionVar || !sectionVar->variables) return TString();
    auto* keyVar = static_cast<TKelnoVar*>(sectionVar->variables->findNoCase(key));
    if (!keyVar) return TString();
    TString value = keyVar->readString();
    return value.isEmpty() ? zero : value;
}

TGUIStyleInfo::Button* TGUIStyle::getButton(TGUIStyle* style, const TString& section) {
    if (!style) return nullptr;
    if (auto* found = static_cast<TGUIStyleInfo::Button*>(style->info.parts.findNoCase(section)))
        return found;
    auto* button = new TGUIStyleInfo::Button(section);
    style->info.parts.add(button);
    style->decodeButton(*button);
    return button;
}
