// Loading an object's contents from files and text, and saving them back.
//
// Every file name that comes from a script goes through the script access rule
// (getScriptAccessFile); a refused name makes the operation do nothing, or leave the empty
// result that each function describes. Reads and writes are synchronous, on the game thread.
// Saves replace the file through a temporary file and a rename (mode 0) or append (mode 1), create
// the folders first and announce the written file with notifyFileUpdated.
//
// Read-only native objects take no import from scripts.
#pragma once

#include <cstdint>

#include <functional>

#include "base/TString.h"

class TByteBuffer;
class TKelnoVar;

// How deep the XML forms nest elements: the reader cuts a document before the first element
// below this level, the writer leaves such elements out (and logs it).
constexpr int maxXmlDepth = 256;

// The lines of a file become the elements (existing elements are reused). A refused name empties
// the element list; a missing file leaves an empty array.
void loadLinesFromFile(TKelnoVar* object, const TString& fileName);
// The whole file becomes the value through writeString (a comma list becomes an array).
void loadStringFromFile(TKelnoVar* object, const TString& fileName);
// The script variables are replaced by the member lines (name=value) of a file.
void loadVarsFromFile(TKelnoVar* object, const TString& fileName);
// The elements become the entries of a folder listing below the user folder: pattern is a folder
// part and a name pattern ("*.txt", "pics/*.png"). A pattern that starts with '/', has no name
// part or a name part holding ".." gives an empty array; a folder part that is no valid script
// folder (a blank, "..") lists "scriptfiles/" instead.
void loadFolder(TKelnoVar* object, const TString& pattern, bool recursive);
// The sections of an INI file become dynamic variables holding one variable per key. fromScript
// resolves the name through the access rule; without it (the skin loader) the name is a path and
// "File=" keys name further files, each read once. Files ending ".xps" are never read.
void loadIni(TKelnoVar* object, const TString& fileName, bool fromScript);

// What the file mode of loadIni follows beyond the line syntax. The default is what the
// three-argument form does: every file a "File=" key names is read, and names are kept exactly.
struct IniFileRules {
    // Asked once for each distinct name a "File=" key gives (".xps" names are never asked or
    // read); false leaves that file unread. Empty: every named file is read. A caller whose first
    // file came from elsewhere (a received skin) confines the includes with it, since a key may
    // name any indexed file.
    std::function<bool(const TString& include)> acceptInclude;
    // Sections, and keys within a section, are found ignoring letter case, as a reader that looks
    // them up ignoring case sees them: of names that differ only in letter case the first one met
    // keeps its lines and the lines under the others are dropped. A name met again in the same
    // case continues its section, and a later key line of the same name replaces the value.
    bool firstOfAnyCase = false;
    // The sections and keys the read may make, over all its files (0: no bound). A line that
    // would make one more is dropped (a dropped section drops its key lines); the first such
    // line logs one line naming its file in logCategory. Lines that name what exists still
    // apply.
    int maxNames = 0;
    const char* logCategory = "files";
};
// The file mode (no access rule; the name is a path or a file name of the index) with rules.
void loadIni(TKelnoVar* object, const TString& fileName, const IniFileRules& rules);
// The object is cleared and refilled from an XML file; a refused name leaves it untouched.
void loadXmlFromFile(TKelnoVar* object, const TString& fileName, bool fromScript);
// The object is cleared and refilled from XML held in data (null or empty: only cleared).
void loadXmlFromBuffer(TKelnoVar* object, TByteBuffer* data);
// The object is cleared and refilled from XML text; "" only clears it.
void loadXmlFromString(TKelnoVar* object, const TString& text);

// The element texts, one per line. mode 0 replaces the file, 1 appends.
void saveLinesToFile(TKelnoVar* object, const TString& fileName, int mode);
// The object's text as the whole file.
void saveStringToFile(TKelnoVar* object, const TString& fileName, int mode);
// The member lines of listVarLines, sorted ignoring case.
void saveVarsToFile(TKelnoVar* object, const TString& fileName, int mode);
// The object's elements as an XML file (an XML declaration, then what writeXmlToBuffer prints).
// fromScript resolves the name through the access rule for writing; notify announces the written
// file. False when nothing was written.
bool saveXmlToFile(TKelnoVar* object, const TString& fileName, int mode, bool fromScript, bool notify);
// Appends the object's elements as XML text to out, the inverse of the readers: element names,
// variables as attributes ("xmlname" as "name", nested variables as dotted names), text elements
// as text. Names that are not valid in XML, and elements nested deeper than maxXmlDepth, are left
// out, with one log line.
void writeXmlToBuffer(TKelnoVar* object, TByteBuffer* out);
// The object's elements as XML text.
TString saveXmlToString(TKelnoVar* object);
// saveXmlToString for a script: false, with text untouched, when the document's names and values
// would pass ceiling bytes (what the running script's text budget has left), checked as it is
// built rather than after.
bool saveXmlToStringWithin(TKelnoVar* object, int64_t ceiling, TString& text);

// Appends an element named name holding one element "text" with the text: the shape the XML
// reader gives an element with text content.
void addTextEntry(TKelnoVar* object, const TString& name, const TString& text);
// The text of the first element named name (ignoring case) in that shape; "" when missing.
TString getTextEntry(TKelnoVar* object, const TString& name);
// Non-empty, only letters, digits, '_' and '-', and not beginning with "xml" in any case.
bool isValidXmlName(const TString& name);
