/*
 * Fills script variables from files and folders and writes them back, checking the import and
 * export functions against files below the user folder that the fixture supplies. A test places
 * its files, calls a function on a fresh TKelnoVar, then compares element texts, sorted variable
 * names or the written bytes with what is expected. File names given to the line, text and member
 * functions resolve inside scriptfiles/a%046b, unless a running protected object sends a save to a
 * shared folder. The refusal tests also pin down what an object holds after a rejected name, which
 * differs from function to function.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "base/FileIndex.h"
#include "base/FileSystem.h"
#include "script/TKelnoVar.h"
#include "script/TKelnoVarProperties.h"
#include "script/TScriptProperty.h"
#include "script/VarImportExport.h"
#include "script/tests/ElementTexts.h"
#include "script/tests/ScriptFolderFixture.h"
#include "testing/StringHelpers.h"

// Everything below is local to this file (the tests build in unity batches).
namespace var_import_export_test {

using script_testing::elementTexts;

namespace {

using testing_support::bytes;
using testing_support::str;
using Texts = std::vector<std::string>;

// An object may have no variable list at all, which counts as having no names. The hash list
// promises no useful order, so the names are sorted by byte value: capitals come first and
// "Colours" stands before "colours" in the expected lists.
Texts varNames(TKelnoVar* object) {
    Texts out;
    if (!object->variables) return out;
    THashListIterator it(object->variables);
    while (THashListObject* item = it.next()) out.push_back(bytes(item->name));
    std::sort(out.begin(), out.end());
    return out;
}

// An engine object whose class table takes no value writes.
void makeReadOnlyNative(TKelnoVar& object) {
    object.objectKind = TKelnoVar::objectNative;
    object.classTable = TKelnoVarProperties::get();
    // ASSERT_TRUE returns from this helper only, which is why the helper must return void. After a
    // failure here the calling test still carries on.
    ASSERT_TRUE(object.isReadOnly());
}

// Adds nothing to the shared fixture; it gives these tests a suite name of their own.
class VarImportExport : public script_testing::ScriptFolderFixture {};

// --- lines ----------------------------------------------------------------------------------------

TEST_F(VarImportExport, LoadLinesReusesTheFirstElements) {
    // The text mixes both line endings, has an empty line in the middle and ends with a newline.
    // Four elements are expected: the empty line counts, the end of the last line does not start a
    // fifth.
    user.write("scriptfiles/a%046b/three.txt", "one\r\ntwo\n\nthree\n");
    TKelnoVar array;
    for (const char* text : {"a", "b", "c", "d", "e"}) array.insertArrayCellString(-1, text);
    // The pointers are taken before the load, so the comparison below shows that the element
    // objects themselves survive and only their texts change. Five elements shrink to four here,
    // so the last one has to go.
    std::vector<TKelnoVar*> before;
    for (int i = 0; i < 3; ++i) before.push_back(array.getArrayCellObject(i));

    loadLinesFromFile(&array, "three.txt");
    // The parentheses around the list keep the commas inside its braces from being taken as
    // separators between the macro's arguments.
    EXPECT_EQ(elementTexts(&array), (Texts{"one", "two", "", "three"}));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(array.getArrayCellObject(i), before[i]) << i;
    EXPECT_EQ(bytes(array.readString()), "one,two,\"\",three");
}

TEST_F(VarImportExport, LoadLinesOfARefusedOrMissingFileLeavesNoElements) {
    for (const char* name : {"secret.bin", "../x.txt", "missing.txt"}) {
        // A fresh array for each name, so that elements cleared by one refusal cannot hide a
        // failure in the next.
        TKelnoVar array;
        array.insertArrayCellString(-1, "a");
        array.insertArrayCellString(-1, "b");
        loadLinesFromFile(&array, name);
        EXPECT_EQ(array.getArraySize(), 0) << name;
        EXPECT_EQ(bytes(array.readString()), "") << name;
    }
}

// Each import in script mode has to leave a read-only native object untouched, although the files
// exist. The last load shows that the block depends on the mode: with false as its final argument,
// loadIni stores section "a" in the same object.
TEST_F(VarImportExport, ReadOnlyNativeObjectsTakeNoImport) {
    user.write("scriptfiles/a%046b/l.txt", "x\ny\n");
    addUserFile("scriptfiles/a%046b/s.ini", "[a]\nb=1\n");
    TKelnoVar native;
    makeReadOnlyNative(native);
    loadLinesFromFile(&native, "l.txt");
    loadStringFromFile(&native, "l.txt");
    loadVarsFromFile(&native, "l.txt");
    loadIni(&native, "s.ini", true);
    loadFolder(&native, "*.txt", false);
    EXPECT_EQ(native.getArraySize(), 0);
    EXPECT_EQ(varNames(&native), Texts{});
    EXPECT_EQ(bytes(native.readString()), "");

    // The skin loader fills them all the same.
    loadIni(&native, str(privatePath("s.ini")), false);
    EXPECT_EQ(varNames(&native), Texts{"a"});
}

// --- folders --------------------------------------------------------------------------------------

TEST_F(VarImportExport, LoadFolderListsBelowTheUserFolderOnly) {
    user.write("top.txt", "");
    user.write("top.bin", "");
    user.write("notes/n.txt", "");
    user.write("scriptfiles/s.txt", "");
    struct Case {
        const char* pattern;
        Texts names;
    };
    // A folder part with a blank or an exclamation mark, or one that climbs with "..", ends up
    // listing scriptfiles, hence "s.txt". A leading slash, a missing file pattern, "..*" and the
    // empty text list nothing.
    const std::vector<Case> cases = {
        {"*.txt", {"top.txt"}},    {"notes/*.txt", {"n.txt"}}, {"my notes/*.txt", {"s.txt"}},
        {"bad!/*.txt", {"s.txt"}}, {"/notes/*.txt", {}},       {"notes/", {}},
        {"notes/..*", {}},         {"../*", {"s.txt"}},        {"", {}},
    };
    for (const Case& c : cases) {
        TKelnoVar array;
        // The old element must be gone in each case. Even a pattern without matches leaves an
        // empty array rather than the former value, as the checks of valueKind and arrayMarker
        // show.
        array.insertArrayCellString(-1, "old");
        loadFolder(&array, c.pattern, false);
        Texts names;
        for (int i = 0; i < array.getArraySize(); ++i)
            names.push_back(bytes(array.getArrayCellObject(i)->name));
        EXPECT_EQ(names, c.names) << c.pattern;
        EXPECT_EQ(array.valueKind, TKelnoVar::valueObject) << c.pattern;
        EXPECT_EQ(array.arrayMarker, TKelnoVar::arrayMarkerArray) << c.pattern;
    }
}

TEST_F(VarImportExport, LoadFolderReplacesAReference) {
    user.write("top.txt", "");
    TKelnoVar target;
    target.insertArrayCellString(-1, "kept");
    TKelnoVar holder;
    holder.setReference(&target);
    loadFolder(&holder, "*.txt", false);
    // readObject returning the holder itself proves that the reference was dropped first. Were the
    // listing written through the reference, the target would lose its "kept" element.
    EXPECT_EQ(holder.readObject(), &holder);
    EXPECT_EQ(holder.getArraySize(), 1);
    EXPECT_EQ(elementTexts(&target), Texts{"kept"});
}

// The script method takes the recursion flag from the low byte of its integer: 256 is "no".
TEST_F(VarImportExport, LoadFolderMethodReadsTheFlagFromTheLowByte) {
    user.write("top.txt", "");
    user.write("notes/n.txt", "");
    struct Case {
        int flag;
        int entries;
    };
    // 256 is 0x100 with a low byte of 0, and 257 is 0x101 with a low byte of 1. Without recursion
    // "*" gives two entries; with it the file inside notes makes three.
    for (const Case& c : std::vector<Case>{{0, 2}, {256, 2}, {1, 3}, {257, 3}}) {
        TKelnoVar array;
        array.classTable = TKelnoVarProperties::get();
        TScriptProperty* method = TKelnoVarProperties::get()->findProperty(TString("loadfolder"));
        ASSERT_TRUE(method && method->function);
        // The method is called straight through its function pointer, so the slots must follow its
        // layout: the object first, then the pattern, then the flag.
        std::vector<TNativeValue> slots{TNativeValue::ofObject(&array), TNativeValue::ofText(TString("*")),
                                        TNativeValue::ofInt(c.flag)};
        method->function(slots);
        EXPECT_EQ(array.getArraySize(), c.entries) << "flag " << c.flag;
    }
}

// --- INI files ------------------------------------------------------------------------------------

TEST_F(VarImportExport, LoadIniFromAScript) {
    // The sample gathers the reader's edge cases. "w=4" stands before any section and is dropped,
    // the line starting with a semicolon is skipped, and the second [a] adds x2 to the first one
    // instead of replacing it.
    addUserFile("scriptfiles/a%046b/cfg/s.ini",
                "w=4\n[a]\nx=1\ny = 2\n;z=3\n  [b c]  \nFile=other.ini\nlist=p,q\n[a]\nx2=5\n");
    TKelnoVar object;
    object.createVar("old");
    loadIni(&object, "cfg/s.ini", true);
    EXPECT_EQ(varNames(&object), (Texts{"a", "b c"}));
    TKelnoVar* a = object.findVar("a");
    ASSERT_NE(a, nullptr);
    // Blanks around the equals sign are kept: "y = 2" gives the name "y " with its trailing blank
    // and the value " 2" with its leading one.
    EXPECT_EQ(varNames(a), (Texts{"x", "x2", "y "}));
    EXPECT_EQ(bytes(a->findVar("x")->readString()), "1");
    EXPECT_EQ(a->findVar("x")->readFloat(), 1);
    EXPECT_EQ(bytes(a->findVar("y ")->readString()), " 2");
    TKelnoVar* bc = object.findVar("b c");
    EXPECT_EQ(varNames(bc), Texts{"list"}) << "File is never stored, and not followed from scripts";
    EXPECT_EQ(bc->findVar("list")->getArraySize(), 2);
}

TEST_F(VarImportExport, LoadIniOfARefusedNameOnlyClearsTheVariables) {
    TKelnoVar object;
    object.createVar("old");
    // No file of this name is needed: the extension is refused, yet the old variable is still
    // removed.
    loadIni(&object, "s.exe", true);
    EXPECT_EQ(varNames(&object), Texts{});
}

TEST_F(VarImportExport, TheSkinLoaderFollowsIncludesOnceAndNeverReadsXps) {
    // The includes form a loop, since a.ini names b.ini, which names a.ini and itself. The load
    // can only end if a file already read is not read again. The capital letters in x.XPS check
    // that the extension is matched without regard to case.
    addUserFile("skins/a.ini", "[one]\nk=1\nFile=b.ini\nFile=x.XPS\n");
    addUserFile("skins/b.ini", "[two]\nm=2\nFile=a.ini\nFile=b.ini\n");
    addUserFile("skins/x.XPS", "[three]\nn=3\n");
    TKelnoVar skin;
    loadIni(&skin, "a.ini", false);
    EXPECT_EQ(varNames(&skin), (Texts{"one", "two"}));
    EXPECT_EQ(bytes(skin.findVar("two")->findVar("m")->readString()), "2");

    TKelnoVar direct;
    loadIni(&direct, "x.XPS", false);
    EXPECT_EQ(varNames(&direct), Texts{});
}

// A caller's rules: the include rule hears each distinct name once (never an ".xps" one) and
// decides alone what is read; with firstOfAnyCase the first of names differing only in case wins.
TEST_F(VarImportExport, TheFileModeFollowsTheCallersRules) {
    addUserFile("skins/a.ini",
                "[Colours]\nWindow=1\nwindow=2\nWindow=3\nFile=b.ini\nFile=c.ini\nFile=b.ini\nFile=d.xps\n"
                "[colours]\nWindow=4\nText=5\n[Colours]\nGray=6\n");
    addUserFile("skins/b.ini", "[two]\nm=2\nFile=c.ini\n");
    addUserFile("skins/c.ini", "[three]\nn=3\n");
    std::vector<std::string> asked;
    // Returning false for "c.ini" keeps section "three" out. The rule also records its calls,
    // which shows that b.ini, named twice in a.ini, and c.ini, named by both files, are each asked
    // about once.
    IniFileRules rules;
    rules.acceptInclude = [&asked](const TString& include) {
        asked.push_back(bytes(include));
        return include != TString("c.ini");
    };
    rules.firstOfAnyCase = true;
    TKelnoVar skin;
    loadIni(&skin, "a.ini", rules);
    EXPECT_EQ(asked, (std::vector<std::string>{"b.ini", "c.ini"}));
    EXPECT_EQ(varNames(&skin), (Texts{"Colours", "two"}));
    TKelnoVar* colours = skin.findVar("Colours");
    EXPECT_EQ(varNames(colours), (Texts{"Gray", "Window"}));
    // "window=2" differs from the first spelling only in case and is ignored, while "Window=3"
    // repeats that spelling and overwrites the 1. The whole [colours] section is ignored likewise,
    // so neither its 4 nor its Text arrives.
    EXPECT_EQ(bytes(colours->findVar("Window")->readString()), "3");

    // The three-argument file mode keeps both spellings and reads every include.
    TKelnoVar plain;
    loadIni(&plain, "a.ini", false);
    EXPECT_EQ(varNames(&plain), (Texts{"Colours", "colours", "three", "two"}));
    EXPECT_EQ(varNames(plain.findVar("Colours")), (Texts{"Gray", "Window", "window"}));
}

// --- member lines, lines and text ------------------------------------------------------------------

TEST_F(VarImportExport, SaveVarsWritesSortedLinesAndAnnouncesTheFile) {
    TKelnoVar object;
    object.setMemberString("b", "2");
    object.setMemberString("A", "x");
    object.setMemberString("c.d", "y");
    saveVarsToFile(&object, "vars/v.txt", 0);
    EXPECT_EQ(user.read("scriptfiles/a%046b/vars/v.txt"), "A=x\nb=2\nc.d=y\n");
    EXPECT_TRUE(isFileIndexed("v.txt"));

    // The last argument chooses between replacing the file (0) and appending to it (1), so the new
    // line follows the three already there.
    TKelnoVar more;
    more.setMemberString("e", "5");
    saveVarsToFile(&more, "vars/v.txt", 1);
    EXPECT_EQ(user.read("scriptfiles/a%046b/vars/v.txt"), "A=x\nb=2\nc.d=y\ne=5\n");

    TKelnoVar loaded;
    loaded.setMemberString("old", "1");
    loadVarsFromFile(&loaded, "vars/v.txt");
    // "c.d=y" comes back as a variable c that holds d. The variable c has no text of its own, and
    // "old" was cleared before loading.
    EXPECT_EQ(varNames(&loaded), (Texts{"A", "b", "c", "e"}));
    EXPECT_EQ(bytes(loaded.getMemberString("c")), "");
    EXPECT_EQ(bytes(loaded.findVar("c")->findVar("d")->readString()), "y");
    EXPECT_EQ(loaded.getMemberFloat("e"), 5);
}

TEST_F(VarImportExport, SaveLinesAndStrings) {
    TKelnoVar array;
    for (const char* text : {"one", "two, three", "4"}) array.insertArrayCellString(-1, text);
    saveLinesToFile(&array, "out/lines.txt", 0);
    // Lines are written as they are, so "two, three" needs no quotes here. In the single text
    // below a comma separates elements, so the same element has to be quoted.
    EXPECT_EQ(user.read("scriptfiles/a%046b/out/lines.txt"), "one\ntwo, three\n4\n");

    saveStringToFile(&array, "out/text.txt", 0);
    EXPECT_EQ(user.read("scriptfiles/a%046b/out/text.txt"), "one,\"two, three\",4");
    TKelnoVar word;
    word.writeString("more");
    saveStringToFile(&word, "out/text.txt", 1);
    // The text form ends without a newline, so the appended word directly follows the "4".
    EXPECT_EQ(user.read("scriptfiles/a%046b/out/text.txt"), "one,\"two, three\",4more");
    EXPECT_TRUE(isFileIndexed("text.txt"));

    TKelnoVar loaded;
    user.write("scriptfiles/a%046b/list.txt", "p,q");
    loadStringFromFile(&loaded, "list.txt");
    EXPECT_EQ(elementTexts(&loaded), (Texts{"p", "q"}));
}

TEST_F(VarImportExport, RefusedSavesWriteNothing) {
    TKelnoVar object;
    object.setMemberString("a", "1");
    // The object has a member and an element, so each of the three functions would have something
    // to write if a name were let through.
    object.insertArrayCellString(-1, "x");
    for (const char* name : {"x.exe", "notes/../../x.txt", "", "levels/a.nw\x01"}) {
        saveVarsToFile(&object, name, 0);
        saveLinesToFile(&object, name, 0);
        saveStringToFile(&object, name, 0);
    }
    EXPECT_FALSE(isRegularFile(str(privatePath("x.exe"))));
    // Not even the private folder may appear, so a refusal has to come before any folder is
    // created.
    EXPECT_FALSE(folderExists(str(privatePath(""))));
    EXPECT_FALSE(isRegularFile(str(userPath("x.txt"))));
}

TEST_F(VarImportExport, ProtectedObjectsWriteTheSharedFolders) {
    TKelnoVar object;
    object.setMemberString("a", "1");
    {
        // The inner braces end the lifetime of running. The same call made after them goes to the
        // private folder, so both files must exist at the end.
        script_testing::RunningObject running(1);
        saveVarsToFile(&object, "profiles/p.txt", 0);
    }
    saveVarsToFile(&object, "profiles/p.txt", 0);
    EXPECT_EQ(user.read("profiles/p.txt"), "a=1\n");
    EXPECT_EQ(user.read("scriptfiles/a%046b/profiles/p.txt"), "a=1\n");
}

}  // namespace

}  // namespace var_import_export_test
