/*
 * Parses XML text into trees of TKelnoVar elements, writes such trees back, and checks both
 * directions along with their limits. Child elements become array elements, attributes become
 * variables, and character data becomes elements named "text" as well as a "text" variable on the
 * parent. The dump helper flattens a tree to sorted text, so that two trees can be compared in one
 * step, and depthOf measures nesting for the tests around maxXmlDepth. Further tests cover byte
 * conversion, names that cannot be written, file access rules and the size ceiling for saves.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/FileIndex.h"
#include "base/FileSystem.h"
#include "base/TByteBuffer.h"
#include "base/TStringList.h"
#include "script/TKelnoVar.h"
#include "script/VarImportExport.h"
#include "script/tests/ScriptFolderFixture.h"
#include "testing/LogCapture.h"
#include "testing/StringHelpers.h"

namespace {

using testing_support::bytes;
using testing_support::LogCapture;
using testing_support::str;
using Texts = std::vector<std::string>;

// The tree below object, one line per element: indent, name, the text of text elements, then
// the member lines of its variables, sorted.
void dumpInto(TKelnoVar* object, const std::string& indent, std::string& out) {
    for (int i = 0; i < object->getArraySize(); ++i) {
        TKelnoVar* element = object->getArrayCellObject(i);
        out += indent + bytes(element->name);
        // Only elements without children show their text. One that was never given a value reads
        // as its own name, which is why <b/> appears as "b [b]" in the expected dumps.
        if (element->getArraySize() == 0) out += " [" + bytes(element->readString()) + "]";
        TStringList lines;
        element->saveVarsToList(&lines, TString());
        // Sorting makes the dump independent of the order in which the variables are stored;
        // otherwise two equal trees could give different texts.
        lines.sort();
        for (int k = 0; k < lines.count(); ++k) out += " {" + bytes(lines.at(k)) + "}";
        out += "\n";
        dumpInto(element, indent + "  ", out);
    }
}

std::string dump(TKelnoVar* object) {
    std::string out;
    dumpInto(object, "", out);
    return out;
}

// How deep elements other than text nodes nest, following the last such element of each level.
int depthOf(TKelnoVar* object) {
    // Walks down in a loop, one step for each level, so measuring a very deep tree costs no stack.
    // For "<a><a>x" it takes two steps and returns 2, as the text node does not count.
    int depth = 0;
    for (;;) {
        TKelnoVar* next = nullptr;
        // The search runs backwards because the test documents continue in the last child. In
        // "<a><b/><a><b/>" the first child b is a dead end.
        for (int i = object->getArraySize() - 1; i >= 0 && !next; --i) {
            TKelnoVar* element = object->getArrayCellObject(i);
            if (bytes(element->name) != "text") next = element;
        }
        if (!next) return depth;
        object = next;
        ++depth;
    }
}

std::string repeat(const std::string& text, int count) {
    std::string out;
    // Reserving the full size first avoids repeated copying when the deep documents with 100000
    // repetitions are built.
    out.reserve(text.size() * count);
    for (int i = 0; i < count; ++i) out += text;
    return out;
}

class VarXml : public script_testing::ScriptFolderFixture {};

TEST_F(VarXml, ReadsElementsAttributesAndText) {
    TKelnoVar object;
    loadXmlFromString(&object, "<a name=\"q\" n=\"0\">hi</a>");
    ASSERT_EQ(object.getArraySize(), 1);
    TKelnoVar* a = object.getArrayCellObject(0);
    EXPECT_EQ(bytes(a->name), "a");
    // The name attribute is stored as xmlname, apart from the element's own name.
    EXPECT_EQ(bytes(a->getMemberString("xmlname")), "q");
    // A value of "0" reads back as empty text, so the string alone could not tell the attribute
    // from a missing one. The variable's existence is therefore checked first.
    ASSERT_NE(a->findVar("n"), nullptr);
    EXPECT_EQ(bytes(a->getMemberString("n")), "");
    ASSERT_EQ(a->getArraySize(), 1);
    EXPECT_EQ(bytes(a->getArrayCellObject(0)->name), "text");
    EXPECT_EQ(bytes(a->getArrayCellString(0)), "hi");
    EXPECT_EQ(bytes(a->getMemberString("text")), "hi");
    // An element with a single child reads with a trailing comma, while the "text" variable gives
    // the bare text.
    EXPECT_EQ(bytes(a->readString()), "hi,");
    EXPECT_EQ(bytes(getTextEntry(&object, "A")), "hi");
}

TEST_F(VarXml, ReadsNestedContentInDocumentOrder) {
    TKelnoVar object;
    // The declaration and the comment leave no elements behind, and a second root element is
    // accepted. The bytes C3 A9 are UTF-8 for U+00E9 and arrive as the single byte E9. The "text"
    // variable of r joins both pieces to "onetwo", while the child elements keep them apart.
    loadXmlFromString(&object,
                      "<?xml version=\"1.0\"?><!-- note --><r x=\"caf\xC3\xA9\" d.e=\"5\">one<b/>two"
                      "<c k='&lt;&amp;'>&#x41;</c></r><s/>");
    EXPECT_EQ(dump(&object),
              "r {d.e=5} {text=onetwo} {x=caf\xE9}\n"
              "  text [one]\n"
              "  b [b]\n"
              "  text [two]\n"
              "  c {k=<&} {text=A}\n"
              "    text [A]\n"
              "s [s]\n");
}

TEST_F(VarXml, EmptyTextClearsTheObject) {
    TKelnoVar object;
    object.setMemberString("v", "1");
    object.insertArrayCellString(-1, "x");
    loadXmlFromString(&object, "");
    EXPECT_EQ(object.getArraySize(), 0);
    EXPECT_EQ(object.findVar("v"), nullptr);
    // The value kind is checked as well, since an object left as an empty array would also have a
    // size of 0.
    EXPECT_EQ(object.valueKind, TKelnoVar::valueNone);
}

TEST_F(VarXml, MalformedXmlKeepsWhatWasReadBeforeTheFault) {
    TKelnoVar object;
    loadXmlFromString(&object, "<a><b>x</b><c></a><d/>");
    // The expected text is 36 characters long. Taking 37 from the dump makes any further output
    // fail too, so nothing may follow c, and d is not read.
    EXPECT_EQ(dump(&object).substr(0, 37), "a\n  b {text=x}\n    text [x]\n  c [c]\n");
    EXPECT_EQ(object.getArraySize(), 1);
}

TEST_F(VarXml, BytesThatAreNotUtf8AreTakenAsLatin1) {
    struct Case {
        const char* name;
        std::string xml;
        std::string text;
    };
    // The bytes E2 82 AC are U+20AC, whose low byte is AC. The bytes D0 80 are U+0400, whose low
    // byte is 0, so that character disappears altogether. A lead byte without its continuation
    // bytes is kept as the single letter it is in Latin-1.
    const std::vector<Case> cases = {
        {"a Latin-1 letter", "<a>caf\xE9</a>", "caf\xE9"},
        {"a lead byte before markup", "<a>x\xE0</a>", "x\xE0"},
        {"a lead byte at the end", "<a>x\xF0", "x\xF0"},
        {"a stray continuation byte", "<a>\x80y</a>", "\x80y"},
        // A code point above 0xFF keeps its low byte; a zero byte goes, and the spaces around
        // it are condensed as the parser's are.
        {"a code point above 0xFF", "<a>x \xE2\x82\xAC</a>", "x \xAC"},
        {"a zero low byte after a space", "<a>x \xD0\x80</a>", "x"},
        {"a zero low byte between spaces", "<a>x \xD0\x80 y</a>", "x y"},
        {"a zero low byte between new lines", "<a>\n\xD0\x80\nx</a>", "x"},
        {"character data keeps its spaces", "<a><![CDATA[ x \xD0\x80 ]]></a>", " x  "},
    };
    for (const Case& c : cases) {
        TKelnoVar object;
        loadXmlFromString(&object, str(c.xml));
        ASSERT_EQ(object.getArraySize(), 1) << c.name;
        EXPECT_EQ(bytes(object.getArrayCellObject(0)->getMemberString("text")), c.text) << c.name;
    }
    // An attribute's zero byte goes too: "0x0" and a zero byte would print as "0x0", which reads
    // back as a number.
    TKelnoVar object;
    loadXmlFromString(&object, str("<a v=\"x\xD0\x80y\"/>"));
    ASSERT_EQ(object.getArraySize(), 1);
    EXPECT_EQ(bytes(object.getArrayCellObject(0)->getMemberString("v")), "xy");
}

TEST_F(VarXml, ValidNames) {
    // The rule differs from the XML standard in places: "1st" is accepted although a standard name
    // cannot start with a digit, and "a.b" is refused although the standard allows the dot. Names
    // beginning with "xml" are refused in any letter case.
    const std::vector<std::pair<const char*, bool>> cases = {
        {"item_1", true}, {"1st", true}, {"a-b", true},  {"XmlData", false}, {"xml", false},
        {"a b", false},   {"", false},   {"a.b", false}, {"\xE9", false},
    };
    for (const auto& [name, valid] : cases) EXPECT_EQ(isValidXmlName(name), valid) << name;
}

TEST_F(VarXml, SavedXmlReadsBackToTheSameTree) {
    // Each document holds something a writer could lose. In the third, "&amp;#x41;" stands for the
    // literal characters "&#x41;" and must not turn into "A" on the second reading. In the last, a
    // comment and an element called text separate pieces of character data that must not merge.
    const char* const documents[] = {
        "<a name=\"q\" n=\"0\">hi</a>",
        "<r x=\"caf\xC3\xA9\" d.e=\"5\" list=\"p,q\">one<b/>two<c k='&lt;&amp;\"'>&#x41;</c></r><s/>",
        "<t v=\"&amp;#x41;\">&amp;#x41; &amp;#x</t>",
        "<deep><a><b><c><d>x</d></c></b></a></deep>",
        "<e>line&#x0A;break</e>",
        "<m>one<!-- apart -->two<text/>three</m>",
    };
    for (const char* document : documents) {
        TKelnoVar first;
        loadXmlFromString(&first, document);
        const TString saved = saveXmlToString(&first);
        TKelnoVar second;
        loadXmlFromString(&second, saved);
        EXPECT_EQ(dump(&second), dump(&first)) << document << "\nsaved as:\n" << bytes(saved);
        // Two empty trees would compare equal, so this makes sure that the document was read at
        // all.
        EXPECT_FALSE(dump(&first).empty()) << document;
    }
}

TEST_F(VarXml, SavingWritesValuesOfScriptMadeElements) {
    TKelnoVar object;
    // addNamedString makes an array element with a name, written as a tag of its own, whereas
    // setMemberString makes a variable, written as an attribute. The xmlname variable goes out as
    // the attribute "name", the reverse of what the reader does.
    object.addNamedString("count", "5");
    TKelnoVar* item = object.addArrayMember("item");
    item->setMemberString("xmlname", "first");
    item->setMemberString("size.w", "3");
    addTextEntry(item, "label", "A & B");
    EXPECT_EQ(bytes(saveXmlToString(&object)),
              "<count>5</count>\n"
              "<item name=\"first\" size.w=\"3\">\n"
              "    <label>A &amp; B</label>\n"
              "</item>\n");
}

TEST_F(VarXml, NamesThatAreNotValidInXmlAreLeftOutAndLogged) {
    TKelnoVar object;
    // The child "inner" has a valid name, but goes missing together with its parent.
    object.addArrayMember("1 a")->addArrayMember("inner");
    object.addArrayMember("XmlData");
    object.insertArrayCellString(-1, "unnamed");
    TKelnoVar* kept = object.addArrayMember("kept");
    kept->setMemberString("bad key", "1");
    kept->setMemberString("good", "2");
    // A variable called "name" is left out as well, because the attribute of that name is what
    // xmlname is saved as.
    kept->createVar("name")->writeString("own");
    object.addArrayMember("text");

    // The capture begins after the tree is built, so only the save can add to it. One message has
    // to cover all the names left out.
    LogCapture log;
    const TString saved = saveXmlToString(&object);
    EXPECT_EQ(bytes(saved), "<kept good=\"2\" />\n");
    ASSERT_EQ(log.texts().size(), 1u);
    EXPECT_NE(log.texts()[0].find("left out 6 names"), std::string::npos) << log.texts()[0];
    EXPECT_NE(log.texts()[0].find("\"1 a\""), std::string::npos) << log.texts()[0];
}

// Nesting that the parser would follow as deep as the text goes, unless the text is cut: each case
// would exhaust the stack if the cut missed it.
TEST_F(VarXml, DeepNestingIsCutAtTheLimit) {
    struct Case {
        const char* name;
        std::string xml;
        bool cut;  // false: the parser stops early by itself
    };
    const int levels = 100000;
    // Quoted ">" and "/>" must not end or close a tag, and end tags inside comments or character
    // data must not lower the depth count. A count misled by them would stay small while the
    // parser went on nesting.
    const std::vector<Case> cases = {
        {"open tags", repeat("<a>", levels), true},
        {"open tags with quoted '>' and '/>'", repeat("<a b='>' c=\"/>\">", levels), true},
        {"a child closed on each level", repeat("<a><b/>", levels) + repeat("</a>", levels), true},
        {"end tags in comments and character data", repeat("<a><!--</a>--><![CDATA[</a>]]>", levels), true},
        {"end tags quoted in a declaration", repeat("<a><?xml version=\"</a></a></a>\"?>", levels), false},
        {"end tags behind a broken lead byte", repeat("<a>\xE0</a>", levels), false},
        {"end tags behind a broken lead byte in a value", repeat("<a b=\"\xF0\"></a>", levels), false},
    };
    for (const Case& c : cases) {
        LogCapture log;
        TKelnoVar object;
        loadXmlFromString(&object, str(c.xml));
        if (c.cut) {
            // A cut document keeps exactly the allowed number of levels and logs once. Where the
            // parser stops by itself, only the upper bound is fixed.
            EXPECT_EQ(depthOf(&object), maxXmlDepth) << c.name;
            EXPECT_EQ(log.texts().size(), 1u) << c.name;
        } else {
            EXPECT_LE(depthOf(&object), maxXmlDepth) << c.name;
        }
    }

    TKelnoVar shallow;
    LogCapture quiet;
    // Exactly at the limit nothing may be cut or logged, and the text below the last level has to
    // survive. The tags are left open, so this also relies on keeping what was read before the
    // fault.
    loadXmlFromString(&shallow, str(repeat("<a>", maxXmlDepth) + "x"));
    EXPECT_EQ(depthOf(&shallow), maxXmlDepth);
    TKelnoVar* deepest = &shallow;
    while (deepest->getArraySize() > 0) deepest = deepest->getArrayCellObject(0);
    EXPECT_EQ(bytes(deepest->readString()), "x") << "the text below the last level";
    EXPECT_TRUE(quiet.texts().empty());
}

TEST_F(VarXml, TheWriterLeavesOutWhatIsNestedTooDeep) {
    TKelnoVar object;
    TKelnoVar* level = &object;
    for (int i = 0; i < maxXmlDepth + 10; ++i) level = level->addArrayMember("a");
    // The capture spans the save and the load. A single message therefore rules out that both of
    // them cut the tree.
    LogCapture log;
    const TString saved = saveXmlToString(&object);
    TKelnoVar loaded;
    loadXmlFromString(&loaded, saved);
    EXPECT_EQ(depthOf(&loaded), maxXmlDepth);
    EXPECT_EQ(log.texts().size(), 1u);
}

TEST_F(VarXml, SaveXmlWritesThroughTheAccessRules) {
    TKelnoVar object;
    loadXmlFromString(&object, "<a n=\"1\">hi</a><b/>");
    ASSERT_TRUE(saveXmlToFile(&object, "x/doc.xml", 0, true, true));
    EXPECT_TRUE(isFileIndexed("doc.xml"));
    const std::string written = user.read("scriptfiles/a%046b/x/doc.xml");
    // Searching backwards from position 0 can only match at the very start, so this tests that the
    // file begins with the declaration.
    EXPECT_EQ(written.rfind("<?xml", 0), 0u) << written;

    TKelnoVar loaded;
    loadXmlFromFile(&loaded, "x/doc.xml", true);
    EXPECT_EQ(dump(&loaded), dump(&object));

    // Saving again replaces the file; an object without elements still leaves a document.
    TKelnoVar empty;
    ASSERT_TRUE(saveXmlToFile(&empty, "x/doc.xml", 0, true, true));
    loadXmlFromFile(&loaded, "x/doc.xml", true);
    EXPECT_EQ(loaded.getArraySize(), 0);
    EXPECT_TRUE(isRegularFile(str(privatePath("x/doc.xml"))));

    EXPECT_FALSE(saveXmlToFile(&object, "doc.exe", 0, true, true));
    EXPECT_FALSE(saveXmlToFile(&object, "../doc.xml", 0, true, true));
    // Seen from the private folder, "../doc.xml" would land in scriptfiles, so that is where a
    // stray file is looked for.
    EXPECT_FALSE(isRegularFile(str(userPath("scriptfiles/doc.xml"))));
}

TEST_F(VarXml, LoadXmlOfARefusedNameLeavesTheObjectAndOfAMissingFileClearsIt) {
    TKelnoVar object;
    object.insertArrayCellString(-1, "kept");
    loadXmlFromFile(&object, "doc.exe", true);
    // The two failures differ: a refused name returns before the object is touched, while an
    // allowed name without a file behind it clears the object like an empty document.
    // loadLinesFromFile, by contrast, clears in both cases.
    EXPECT_EQ(object.getArraySize(), 1);
    loadXmlFromFile(&object, "missing.xml", true);
    EXPECT_EQ(object.getArraySize(), 0);
}

TEST_F(VarXml, TextEntries) {
    TKelnoVar object;
    addTextEntry(&object, "Title", "a,b");
    // The entry is found although the case differs, and its comma does not split it into two
    // elements.
    EXPECT_EQ(bytes(getTextEntry(&object, "title")), "a,b");
    EXPECT_EQ(bytes(getTextEntry(&object, "none")), "");
    object.addArrayMember("bare");
    // An element without text gives the empty text here, not its own name as readString would.
    EXPECT_EQ(bytes(getTextEntry(&object, "bare")), "");
}

// A script's save stops as its document grows past what the script may still build: a tree of
// one large text many times over is refused before its whole text exists; within the ceiling the
// text is the one saveXmlToString gives.
TEST_F(VarXml, SavingWithinACeilingStopsBeforeTheWholeText) {
    TKelnoVar object;
    const TString large(std::string(300, 'x').c_str());
    // Each element takes 300 characters plus 8 for "<e>", "</e>" and the newline, so the whole
    // text has 4 * 308 = 1232. That lies above the first ceiling of 1000 and below the second of
    // 1300.
    for (int i = 0; i < 4; ++i) object.addNamedString("e", large);
    TString text("untouched");
    EXPECT_FALSE(saveXmlToStringWithin(&object, 1000, text));
    // A refused save leaves the caller's text as it was, with no partial document in it.
    EXPECT_EQ(bytes(text), "untouched");
    EXPECT_TRUE(saveXmlToStringWithin(&object, 1300, text));
    EXPECT_EQ(bytes(text), bytes(saveXmlToString(&object)));
    EXPECT_GT(text.length(), 1200);
}

}  // namespace
