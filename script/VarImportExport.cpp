// Loading an object from lines, folder listings, INI files and member-line files, and saving its
// lines, text and member lines. The XML forms are in VarXml.cpp.
#include "script/VarImportExport.h"

#include <memory>

#include "base/FileIndex.h"
#include "base/FileSystem.h"
#include "base/FileUpdates.h"
#include "base/Log.h"
#include "base/TByteBuffer.h"
#include "base/THashList.h"
#include "base/THashStrings.h"
#include "base/TList.h"
#include "base/TStringList.h"
#include "script/ScriptFileAccess.h"
#include "script/TKelnoVar.h"

namespace {

const TString& scriptFilesFolder() {
    static const TString& folder = *new TString("scriptfiles/");
    return folder;
}

// The lines of a whole file; empty for a missing file.
std::unique_ptr<TStringList> readFileLines(const TString& path) {
    TByteBuffer buffer;
    buffer.loadFromFile(path);
    return std::unique_ptr<TStringList>(buffer.readAllLines());
}

// Writes the lines with the mode (folders made first) and announces the file.
void saveLines(const TStringList& lines, const TString& path, int mode) {
    createFoldersForFile(path);
    lines.saveToFile(path, mode);
    notifyFileUpdated(path, false);
}

}  // namespace

void loadLinesFromFile(TKelnoVar* object, const TString& fileName) {
    if (!object || object->isReadOnly()) return;
    const TString path = getScriptAccessFile(fileName, false);
    if (path.isEmpty()) {
        if (object->hasElementList()) object->clearArray();
        return;
    }
    object->setArrayFromStringList(*readFileLines(path));
}

void loadStringFromFile(TKelnoVar* object, const TString& fileName) {
    if (!object || object->isReadOnly()) return;
    const TString path = getScriptAccessFile(fileName, false);
    if (path.isEmpty()) return;
    TByteBuffer buffer;
    buffer.loadFromFile(path);
    object->writeString(buffer.data);
}

void loadVarsFromFile(TKelnoVar* object, const TString& fileName) {
    if (!object || object->isReadOnly()) return;
    object->clearScriptVars();
    const TString path = getScriptAccessFile(fileName, false);
    if (path.isEmpty()) return;
    std::unique_ptr<TStringList> lines = readFileLines(path);
    for (int i = 0; i < lines->count(); ++i) object->setMemberFromLine(lines->at(i));
}

void loadFolder(TKelnoVar* object, const TString& pattern, bool recursive) {
    if (!object || object->isReadOnly()) return;
    // The listing replaces the value, also a reference the object held.
    object->clearReference();
    if (object->hasElementList()) {
        object->clearArray();
    } else {
        object->ensureElementList();
        object->invalidateString();
    }
    object->valueKind = TKelnoVar::valueObject;
    object->arrayMarker = TKelnoVar::arrayMarkerArray;
    if (pattern.isEmpty()) return;

    const TString folder = getFileFolder(pattern);
    const TString name = getFileName(pattern);
    if (folder.startsWith("/") || name.isEmpty() || name.indexOf(TString("..")) >= 0) return;
    TString base = getDocumentsFolder();
    base += isValidScriptFolder(folder, false) ? folder : scriptFilesFolder();
    object->addFolderEntries(base, name, TString(), recursive);
    object->invalidateString();
}

namespace {

// The names a read has made against the rules' bound, told once when the bound refuses one.
struct IniNames {
    const IniFileRules& rules;
    int made = 0;
    bool refused = false;

    bool mayMake(const TString& fileName) {
        if (rules.maxNames <= 0 || made < rules.maxNames) {
            ++made;
            return true;
        }
        if (!refused) {
            refused = true;
            TString line("INI file ");
            line += fileName;
            line += ": more than ";
            line += rules.maxNames;
            line += " sections and keys; the others are not read";
            logFailure(line, rules.logCategory);
        }
        return false;
    }
};

// The variable of a section or key for a line, under the rules; null when the line is dropped.
TKelnoVar* iniVarFor(TKelnoVar* holder, const TString& name, IniNames& names, const TString& fileName) {
    TKelnoVar* found = nullptr;
    if (names.rules.firstOfAnyCase && holder->variables) {
        found = static_cast<TKelnoVar*>(holder->variables->findNoCase(name));
        if (found && found->name != name) return nullptr;
    } else {
        found = holder->findVar(name);
    }
    if (found) return found;
    return names.mayMake(fileName) ? holder->createVar(name) : nullptr;
}

void readIni(TKelnoVar* object, const TString& fileName, bool fromScript, const IniFileRules& rules) {
    if (!object || (fromScript && object->isReadOnly())) return;
    object->clearScriptVars();
    static const TString& includeKey = *new TString("File");
    TStringList files;
    files.add(fileName);
    // Every name met so far, read or refused: a name is queued or refused once, so includes that
    // name each other end and a rule hears each name once.
    THashStrings seen;
    seen.findOrCreate(fileName, true);
    IniNames names{rules};
    // The list grows while it is read.
    for (int f = 0; f < files.count(); ++f) {
        const TString name = files.at(f);
        if (getFileExtension(name) == ".xps") continue;
        const TString path = fromScript ? getScriptAccessFile(name, false) : name;
        if (path.isEmpty()) continue;
        // Line by line from the file's bytes: a file of millions of short lines holds no list.
        std::unique_ptr<TByteBuffer> buffer(loadFileBuffer(path, true));
        buffer->position = 0;
        TKelnoVar* section = nullptr;
        for (;;) {
            const int before = buffer->position;
            const TString line = buffer->readLine().trim();
            if (buffer->position == before) break;
            if (line.isEmpty() || line.startsWith(";")) continue;
            if (line.startsWith("[") && line.endsWith("]") && line.length() >= 2) {
                section = iniVarFor(object, line.subString(1, line.length() - 1), names, name);
                continue;
            }
            const int equals = line.indexOf('=');
            if (!section || equals < 0) continue;
            const TString key = line.subString(0, equals);
            const TString value = line.subString(equals + 1);
            if (key == includeKey) {
                if (fromScript || seen.contains(value)) continue;
                seen.findOrCreate(value, true);
                if (getFileExtension(value) == ".xps") continue;
                if (!rules.acceptInclude || rules.acceptInclude(value)) files.add(value);
                continue;
            }
            if (TKelnoVar* var = iniVarFor(section, key, names, name)) var->writeString(value);
        }
    }
}

}  // namespace

void loadIni(TKelnoVar* object, const TString& fileName, bool fromScript) {
    readIni(object, fileName, fromScript, IniFileRules());
}

void loadIni(TKelnoVar* object, const TString& fileName, const IniFileRules& rules) {
    readIni(object, fileName, false, rules);
}

void saveLinesToFile(TKelnoVar* object, const TString& fileName, int mode) {
    if (!object) return;
    const TString path = getScriptAccessFile(fileName, true);
    if (path.isEmpty()) return;
    TStringList lines;
    const int n = object->getArraySize();
    for (int i = 0; i < n; ++i) lines.add(object->getArrayCellString(i));
    saveLines(lines, path, mode);
}

void saveStringToFile(TKelnoVar* object, const TString& fileName, int mode) {
    if (!object) return;
    const TString path = getScriptAccessFile(fileName, true);
    if (path.isEmpty()) return;
    TByteBuffer buffer;
    buffer.data = object->readString();
    buffer.size = buffer.data.length();
    createFoldersForFile(path);
    buffer.saveToFile(path, mode);
    notifyFileUpdated(path, false);
}

void saveVarsToFile(TKelnoVar* object, const TString& fileName, int mode) {
    if (!object) return;
    const TString path = getScriptAccessFile(fileName, true);
    if (path.isEmpty()) return;
    std::unique_ptr<TStringList> lines(object->listVarLines());
    lines->sort();
    saveLines(*lines, path, mode);
}
