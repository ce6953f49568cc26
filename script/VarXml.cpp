// Objects as XML: the reader that turns a document into a tree of elements and the writer that
// prints such a tree back, both through TinyXML.
//
// Scripts hand arbitrary text to the reader, and TinyXML parses nested elements recursively, so
// the text is prepared first: bytes that are not UTF-8 are taken as Latin-1 and re-encoded (the
// parser would otherwise step over the bytes that follow a broken lead byte, past the end of the
// text too), and the text is cut before the first element that would nest deeper than
// maxXmlDepth. What the parser delivers from the rest is read as usual, as for any malformed
// document.
#include <tinyxml.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <utility>
#include <vector>

#include "base/FileSystem.h"
#include "base/FileUpdates.h"
#include "base/Log.h"
#include "base/TByteBuffer.h"
#include "base/THashList.h"
#include "base/TextEncoding.h"
#include "script/ScriptFileAccess.h"
#include "script/TKelnoVar.h"
#include "script/VarImportExport.h"

namespace {

const TString& textName() {
    static const TString& name = *new TString("text");
    return name;
}

std::string toStd(const TString& text) {
    return std::string(text.text(), static_cast<size_t>(text.length()));
}

TString fromStd(const std::string& text) {
    return TString(text.data(), static_cast<int>(text.size()));
}

// The UTF-8 text of the parser in one byte per code point. A code point above 0xFF whose low byte
// is 0 becomes a zero byte, which no XML text can hold (the writer would end the text there, and
// what is left could read back as another value): it goes, and dropped says so.
TString latin1Of(const char* utf8, bool& dropped) {
    TString converted = utf8ToLatin1(utf8);
    dropped = converted.indexOf('\0') >= 0;
    if (!dropped) return converted;
    std::string kept = toStd(converted);
    kept.erase(std::remove(kept.begin(), kept.end(), '\0'), kept.end());
    return fromStd(kept);
}

// The text with each run of white space made one space and none at either end, as the parser
// condenses the texts it reads; the text itself when it is so already.
TString condensedSpaces(const TString& text) {
    const char* bytes = text.text();
    const int n = text.length();
    auto isSpace = [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
    };
    bool settled = n == 0 || (!isSpace(bytes[0]) && !isSpace(bytes[n - 1]));
    for (int i = 0; settled && i < n; ++i) {
        if (isSpace(bytes[i]) && (bytes[i] != ' ' || isSpace(bytes[i + 1]))) settled = false;
    }
    if (settled) return text;
    std::string condensed;
    condensed.reserve(static_cast<size_t>(n));
    bool pendingSpace = false;
    for (int i = 0; i < n; ++i) {
        if (isSpace(bytes[i])) {
            pendingSpace = !condensed.empty();
            continue;
        }
        if (pendingSpace) condensed += ' ';
        pendingSpace = false;
        condensed += bytes[i];
    }
    return fromStd(condensed);
}

// --- preparing the text for the parser --------------------------------------------------------------

// The number of bytes of the UTF-8 sequence that starts at bytes[i] when it is complete; 0 when
// the byte does not start a complete sequence.
int utf8SequenceLength(const unsigned char* bytes, int i, int n) {
    const unsigned char lead = bytes[i];
    int length = 0;
    if (lead < 0x80) return 1;
    if (lead >= 0xC0 && lead <= 0xDF)
        length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF)
        length = 3;
    else if (lead >= 0xF0 && lead <= 0xF7)
        length = 4;
    else if (lead >= 0xF8 && lead <= 0xFB)
        length = 5;
    else if (lead >= 0xFC && lead <= 0xFD)
        length = 6;
    else
        return 0;
    if (i + length > n) return 0;
    for (int k = 1; k < length; ++k) {
        if ((bytes[i + k] & 0xC0) != 0x80) return 0;
    }
    return length;
}

// The text with every byte that is not part of a complete UTF-8 sequence re-encoded as the
// Latin-1 character it stands for. Afterwards no multi-byte character can swallow a byte below
// 0x80, which keeps the parser and the depth scan below on the same bytes.
TString asValidUtf8(const TString& text) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.text());
    const int n = text.length();
    int i = 0;
    while (i < n) {
        const int length = utf8SequenceLength(bytes, i, n);
        if (length == 0) break;
        i += length;
    }
    if (i == n) return text;
    TString repaired = text.subString(0, i);
    while (i < n) {
        const int length = utf8SequenceLength(bytes, i, n);
        if (length == 0) {
            repaired += static_cast<char>(0xC0 | (bytes[i] >> 6));
            repaired += static_cast<char>(0x80 | (bytes[i] & 0x3F));
            ++i;
        } else {
            repaired += text.subString(i, i + length);
            i += length;
        }
    }
    return repaired;
}

bool startsAt(const char* bytes, int n, int i, const char* prefix) {
    for (int k = 0; prefix[k]; ++k) {
        if (i + k >= n || bytes[i + k] != prefix[k]) return false;
    }
    return true;
}

// The index after the first occurrence of terminator at or after i; n when there is none.
int skipPast(const char* bytes, int n, int i, const char* terminator) {
    for (; i < n; ++i) {
        if (startsAt(bytes, n, i, terminator)) {
            int length = 0;
            while (terminator[length]) ++length;
            return i + length;
        }
    }
    return n;
}

// Walks the text as the parser does (text, comments, character data, declarations, unknown
// constructs, start, end and empty tags with quoted attribute values) and cuts it before the first
// start tag that would open level maxXmlDepth + 1. Declarations may hold quotes whose extent the
// parser judges by their attribute names; they carry nothing the reader uses, so their quotes are
// blanked and a declaration ends at its first '>' for both. Returns true when the text was cut.
bool limitNesting(TString& text) {
    const int n = text.length();
    char* bytes = text.mutableBytes();
    if (!bytes) return false;
    int depth = 0;
    int i = 0;
    while (i < n) {
        if (bytes[i] != '<') {
            ++i;
            continue;
        }
        if (startsAt(bytes, n, i, "<!--")) {
            i = skipPast(bytes, n, i + 4, "-->");
        } else if (startsAt(bytes, n, i, "<![CDATA[")) {
            i = skipPast(bytes, n, i + 9, "]]>");
        } else if (startsAt(bytes, n, i, "<?")) {
            int j = i + 2;
            for (; j < n && bytes[j] != '>'; ++j) {
                if (bytes[j] == '"' || bytes[j] == '\'') bytes[j] = ' ';
            }
            i = j < n ? j + 1 : n;
        } else if (startsAt(bytes, n, i, "</")) {
            if (depth > 0) --depth;
            i = skipPast(bytes, n, i + 2, ">");
        } else if (i + 1 < n && (std::isalpha(static_cast<unsigned char>(bytes[i + 1])) ||
                                 bytes[i + 1] == '_' || static_cast<unsigned char>(bytes[i + 1]) >= 0x7F)) {
            int j = i + 1;
            char last = 0;
            while (j < n && bytes[j] != '>') {
                if (bytes[j] == '"' || bytes[j] == '\'') {
                    const char quote = bytes[j++];
                    while (j < n && bytes[j] != quote) ++j;
                    if (j < n) ++j;
                    last = quote;
                    continue;
                }
                last = bytes[j++];
            }
            // An unterminated tag ends the parse.
            if (j >= n) return false;
            if (last != '/') {
                if (depth == maxXmlDepth) {
                    text.setLength(i);
                    return true;
                }
                ++depth;
            }
            i = j + 1;
        } else {
            i = skipPast(bytes, n, i + 1, ">");
        }
    }
    return false;
}

// The bytes of data prepared for the parser: up to the first zero byte, valid UTF-8, nesting
// limited.
TString prepareXmlText(const TByteBuffer* data) {
    TString text = data->data;
    const int size = data->size < text.length() ? data->size : text.length();
    const int zero = text.indexOf('\0');
    text.setLength(zero >= 0 && zero < size ? zero : size);
    text = asValidUtf8(text);
    if (limitNesting(text)) {
        logFailure("XML nested deeper than " + TString(maxXmlDepth) + " levels was cut off", "scripts");
    }
    return text;
}

// --- reading ----------------------------------------------------------------------------------------

bool isReadNode(const TiXmlNode* node) {
    return node->Type() == TiXmlNode::TINYXML_ELEMENT || node->Type() == TiXmlNode::TINYXML_TEXT;
}

// A new unnamed element appended to object's array.
TKelnoVar* appendElement(TKelnoVar* object) {
    auto* element = new TKelnoVar;
    object->insertArrayCell(-1, element);
    return element;
}

// Fills an object that already sits in its parent's array from one node. depth counts the
// object's level below the loaded object (1 for a top-level node).
void readXmlNode(TKelnoVar* object, const TiXmlNode* node, int depth) {
    if (!node) return;
    const bool isText = node->Type() == TiXmlNode::TINYXML_TEXT;
    object->name = isText ? textName() : fromStd(node->ValueStr());
    object->text = object->name;
    object->valueKind = TKelnoVar::valueObject;
    object->arrayMarker = TKelnoVar::arrayMarkerArray;

    if (const TiXmlElement* element = node->ToElement()) {
        static const TString& nameAttribute = *new TString("name");
        static const TString& nameMember = *new TString("xmlname");
        for (const TiXmlAttribute* attribute = element->FirstAttribute(); attribute;
             attribute = attribute->Next()) {
            TString member = fromStd(attribute->NameTStr());
            if (member == nameAttribute) member = nameMember;
            bool dropped = false;
            object->setMemberString(member, latin1Of(attribute->Value(), dropped));
        }
        for (const TiXmlNode* child = node->FirstChild(); child; child = child->NextSibling()) {
            if (!isReadNode(child)) continue;
            // The prepared text never nests elements deeper; the check keeps the recursion
            // bounded whatever document arrives here.
            if (depth >= maxXmlDepth && child->Type() == TiXmlNode::TINYXML_ELEMENT) continue;
            readXmlNode(appendElement(object), child, depth + 1);
        }
        return;
    }

    if (isText && !node->ValueStr().empty()) {
        bool dropped = false;
        TString converted = latin1Of(node->Value(), dropped);
        // The parser condensed the white space before; the spaces beside a dropped zero byte are
        // condensed again, or saved and read texts would not settle.
        const auto* textNode = node->ToText();
        if (dropped && TiXmlBase::IsWhiteSpaceCondensed() && textNode && !textNode->CDATA()) {
            converted = condensedSpaces(converted);
        }
        object->text = converted;
        if (TKelnoVar* parent = object->parent) {
            TKelnoVar* collected = parent->findVar(textName());
            if (!collected) collected = parent->createVar(textName());
            if (collected && collected->objectKind == TKelnoVar::objectPlain) {
                collected->writeString(collected->readString() + converted);
            }
        }
    }
}

// --- writing ----------------------------------------------------------------------------------------

std::string forPrinter(const TString& latin1) {
    return toStd(latin1ToUtf8(latin1));
}

bool hasVariables(const TKelnoVar* object) {
    return object->variables && object->variables->count() > 0;
}

bool hasElements(const TKelnoVar* object) {
    return object->elementCount() > 0;
}

TKelnoVar* elementOf(const TKelnoVar* object, int index) {
    return static_cast<TKelnoVar*>(object->elementList()->get(index));
}

// The shape the reader gives a text node. An empty element named "text" has the same shape, with
// its name as its text; that one is taken for the element.
bool isTextNode(TKelnoVar* object) {
    return object->name == textName() && !hasElements(object) && !hasVariables(object) &&
           object->readString() != textName();
}

// A dotted member path whose every part is a valid XML name.
bool isValidAttributePath(const TString& path) {
    int start = 0;
    for (;;) {
        const int dot = path.indexOf('.', start);
        const int end = dot < 0 ? path.length() : dot;
        if (!isValidXmlName(path.subString(start, end))) return false;
        if (dot < 0) return true;
        start = dot + 1;
    }
}

class XmlWriter {
public:
    void addElements(TiXmlNode* into, const TKelnoVar* object, int depth) {
        const TList* elements = object->elementList();
        if (!elements) return;
        for (int i = 0; i < elements->count(); ++i) {
            if (TKelnoVar* element = elementOf(object, i)) addNode(into, element, depth);
        }
    }

    // The bytes of names and values the document may take before the writer stops adding to it
    // (a saved text counts against the running script's text budget); over is set once it would
    // pass them.
    int64_t ceiling = INT64_MAX;
    bool over = false;

    // One log line for everything left out.
    void report() const {
        if (skippedNames > 0) {
            logFailure("XML save left out " + TString(skippedNames) +
                           " names that are not valid in XML (first: \"" + firstSkipped + "\")",
                       "scripts");
        }
        if (cutDeep) {
            logFailure("XML save left out elements nested deeper than " + TString(maxXmlDepth) + " levels",
                       "scripts");
        }
    }

private:
    void skip(const TString& name) {
        if (skippedNames++ == 0) firstSkipped = name;
    }

    // Takes the bytes of a name or value from the ceiling; false (over set) past it.
    bool take(int64_t size) {
        if (over || size > ceiling - taken) {
            over = true;
            return false;
        }
        taken += size;
        return true;
    }
    int64_t taken = 0;

    void addNode(TiXmlNode* into, TKelnoVar* object, int depth) {
        if (over) return;
        const bool topLevel = depth == 1;
        if (isTextNode(object)) {
            // Text outside every element would end the document for the reader.
            if (topLevel) {
                skip(object->name);
                return;
            }
            const TString content = object->readString();
            if (content.isEmpty() || !take(content.length())) return;
            // The reader joins adjacent text into one node; an empty comment keeps them apart.
            const TiXmlNode* previous = into->LastChild();
            if (previous && previous->Type() == TiXmlNode::TINYXML_TEXT)
                into->LinkEndChild(new TiXmlComment(""));
            into->LinkEndChild(new TiXmlText(forPrinter(content)));
            return;
        }
        if (!isValidXmlName(object->name)) {
            skip(object->name);
            return;
        }
        if (depth > maxXmlDepth) {
            cutDeep = true;
            return;
        }
        // The name is written twice, with its brackets.
        if (!take(2 * int64_t{object->name.length()} + 5)) return;
        auto* element = new TiXmlElement(toStd(object->name));
        into->LinkEndChild(element);
        bool textChildren = false;
        if (hasElements(object)) {
            for (int i = 0; i < object->elementCount() && !textChildren; ++i) {
                TKelnoVar* child = elementOf(object, i);
                textChildren = child && isTextNode(child);
            }
            addElements(element, object, depth + 1);
        } else if (object->valueKind == TKelnoVar::valueNumber || object->valueKind == TKelnoVar::valueText) {
            const TString content = object->readString();
            if (!content.isEmpty() && take(content.length()))
                element->LinkEndChild(new TiXmlText(forPrinter(content)));
        }
        addAttributes(element, object, textChildren);
    }

    void addAttributes(TiXmlElement* element, TKelnoVar* object, bool textChildren) {
        if (!hasVariables(object)) return;
        static const TString& nameMember = *new TString("xmlname");
        static const TString& nameAttribute = *new TString("name");
        // Attributes in the order of their names, so that the same tree always prints the same text.
        std::vector<std::pair<std::string, TKelnoVar*>> attributes;
        for (TKelnoVar* var : sortedVariables(object)) {
            // "text" collects the text content and is made again from it.
            if (textChildren && var->name == textName()) continue;
            // No attribute reads back as a variable "name": that attribute is "xmlname".
            if (var->name == nameAttribute) {
                skip(var->name);
                continue;
            }
            attributes.emplace_back(toStd(var->name == nameMember ? nameAttribute : var->name), var);
        }
        std::stable_sort(attributes.begin(), attributes.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& [name, var] : attributes) addAttribute(element, var, fromStd(name), 1);
    }

    // A variable as the attribute path=value (when it has a value or nothing below it), and its
    // own variables as path.name=value.
    void addAttribute(TiXmlElement* element, TKelnoVar* var, const TString& path, int depth) {
        if (var->objectKind == TKelnoVar::objectNative) return;
        TKelnoVar* target = var->readObject();
        if (target && target != var && target->objectKind == TKelnoVar::objectNative) return;
        if (!isValidAttributePath(path)) {
            skip(path);
            return;
        }
        if (depth > maxXmlDepth) {
            cutDeep = true;
            return;
        }
        const TString value = var->readString();
        const bool below = hasVariables(var);
        if (!take(int64_t{path.length()} + value.length() + 4)) return;
        if (!value.isEmpty() || !below) element->SetAttribute(toStd(path), forPrinter(value));
        if (!below) return;
        for (TKelnoVar* inner : sortedVariables(var))
            addAttribute(element, inner, path + "." + inner->name, depth + 1);
    }

    // The variables in the order of their names.
    static std::vector<TKelnoVar*> sortedVariables(TKelnoVar* object) {
        std::vector<TKelnoVar*> vars;
        THashListIterator it(object->variables);
        while (THashListObject* item = it.next()) vars.push_back(static_cast<TKelnoVar*>(item));
        std::stable_sort(vars.begin(), vars.end(), [](const TKelnoVar* a, const TKelnoVar* b) {
            return toStd(a->name) < toStd(b->name);
        });
        return vars;
    }

    int skippedNames = 0;
    TString firstSkipped;
    bool cutDeep = false;
};

}  // namespace

bool isValidXmlName(const TString& name) {
    if (name.isEmpty() || name.startsWithNoCase("xml")) return false;
    const char* bytes = name.text();
    for (int i = 0; i < name.length(); ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        const bool allowed = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                             c == '_' || c == '-';
        if (!allowed) return false;
    }
    return true;
}

void loadXmlFromBuffer(TKelnoVar* object, TByteBuffer* data) {
    if (!object || object->isReadOnly()) return;
    object->clear();
    if (!data || data->size <= 0) return;
    const TString text = prepareXmlText(data);
    TiXmlDocument document("noname.xml");
    // Parse errors are not reported: whatever the parser delivered is read.
    document.Parse(text.text(), nullptr, TIXML_ENCODING_UTF8);
    object->valueKind = TKelnoVar::valueObject;
    object->arrayMarker = TKelnoVar::arrayMarkerArray;
    for (const TiXmlNode* node = document.FirstChild(); node; node = node->NextSibling()) {
        if (isReadNode(node)) readXmlNode(appendElement(object), node, 1);
    }
}

void loadXmlFromString(TKelnoVar* object, const TString& text) {
    TByteBuffer buffer;
    buffer.data = text;
    buffer.size = text.length();
    loadXmlFromBuffer(object, &buffer);
}

void loadXmlFromFile(TKelnoVar* object, const TString& fileName, bool fromScript) {
    if (!object || object->isReadOnly()) return;
    const TString path = fromScript ? getScriptAccessFile(fileName, false) : fileName;
    if (path.isEmpty()) return;
    TByteBuffer buffer;
    buffer.loadFromFile(path);
    loadXmlFromBuffer(object, &buffer);
}

namespace {

// The document of object's elements; false, with nothing written, when its names and values
// would pass ceiling bytes.
bool writeXmlWithin(TKelnoVar* object, TByteBuffer* out, int64_t ceiling) {
    if (!object || !out) return true;
    TiXmlDocument document;
    XmlWriter writer;
    writer.ceiling = ceiling;
    writer.addElements(&document, object, 1);
    if (writer.over) return false;
    writer.report();
    TiXmlPrinter printer;
    document.Accept(&printer);
    out->data += fromStd(printer.Str());
    out->size = out->data.length();
    return true;
}

}  // namespace

void writeXmlToBuffer(TKelnoVar* object, TByteBuffer* out) {
    writeXmlWithin(object, out, INT64_MAX);
}

TString saveXmlToString(TKelnoVar* object) {
    TByteBuffer buffer;
    writeXmlToBuffer(object, &buffer);
    return buffer.data;
}

bool saveXmlToStringWithin(TKelnoVar* object, int64_t ceiling, TString& text) {
    TByteBuffer buffer;
    if (!writeXmlWithin(object, &buffer, ceiling)) return false;
    text = buffer.data;
    return true;
}

bool saveXmlToFile(TKelnoVar* object, const TString& fileName, int mode, bool fromScript, bool notify) {
    if (!object) return false;
    const TString path = fromScript ? getScriptAccessFile(fileName, true) : fileName;
    if (path.isEmpty()) return false;
    TByteBuffer buffer;
    // The declaration keeps the file a document, also for an object without elements.
    buffer.data = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n";
    writeXmlToBuffer(object, &buffer);
    createFoldersForFile(path);
    const bool saved = buffer.saveToFile(path, mode);
    if (notify) notifyFileUpdated(path, false);
    return saved;
}

void addTextEntry(TKelnoVar* object, const TString& name, const TString& text) {
    if (object) object->addTextEntry(name, text);
}

TString getTextEntry(TKelnoVar* object, const TString& name) {
    return object ? object->getTextEntry(name) : TString();
}
