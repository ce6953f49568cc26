/*
 * Checks the key bindings from three sides: direct calls, script calls and option lines. They
 * share one process-wide list and one rebinding rule, setControlBinding, which changes a binding
 * in place, swaps keys, appends or deletes. Most checks compare the list as rows of the form
 * action/slot:keycode, in list order, so a binding in the wrong position fails as well. Since the
 * defaults are appended to whatever is there, the list has to be emptied before they are added
 * again.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "base/TStringList.h"
#include "client/settings/TControlBindingProperties.h"
#include "client/settings/tests/SettingsTestSupport.h"
#include "script/TScriptProperty.h"
#include "vm/tests/InterpTestSupport.h"

namespace {

using settings_test::bindingRows;
using settings_test::str;

class KeyBindings : public settings_test::DefaultBindings {};

TEST_F(KeyBindings, KeyTextsAndCodes) {
    struct CodeCase {
        const char* text;
        int code;
    };
    const std::vector<CodeCase> codes = {
        {"a", 65},      {"A", 65},           {"Up", 38},   {"up", 0},        {"", 0},
        {"Minus", 189}, {"Period", 190},     {"7", 55},    {" A", 0},        {"Numpad3", 99},
        {"F24", 135},   {"Num Divide", 111}, {"Menu", 18}, {"NoSuchKey", 0}, {"ab", 0},
    };
    // A single letter matches in either case, but longer names must match exactly: Up gives 38 and
    // up gives 0. Spaces are not trimmed here; loading the options does that. Unknown text gives
    // 0, the same as empty text.
    for (const CodeCase& c : codes) EXPECT_EQ(getKeyCode(c.text), c.code) << '"' << c.text << '"';

    struct TextCase {
        int code;
        const char* text;
    };
    const std::vector<TextCase> texts = {
        {65, "A"}, {321, "A"},      {32, "Space"}, {112, "F1"},     {0, ""},           {255, ""},
        {48, "0"}, {96, "Numpad0"}, {-191, "A"},   {1037, "Enter"}, {226, "Lessthan"},
    };
    // The text comes from the low 8 bits of the code: 321 is 256 + 65 and reads A, 1037 is 1024 +
    // 13 and reads Enter, and -191 has low bits 65 and reads A too. A code without a name gives
    // empty text.
    for (const TextCase& c : texts) EXPECT_EQ(str(getKeyText(c.code)), c.text) << c.code;
}

TEST_F(KeyBindings, DefaultsInTheirOrderWithoutSlotOne) {
    EXPECT_EQ(bindingRows(),
              (std::vector<std::string>{"0/0:38", "1/0:37", "2/0:40", "3/0:39", "4/0:68", "5/0:83", "6/0:65",
                                        "7/0:77", "8/0:9", "9/0:81", "10/0:80", "0/2:73", "1/2:74", "2/2:75",
                                        "3/2:76", "5/2:32"}));
    for (int action = 0; action < gameActionCount; ++action)
        EXPECT_EQ(findControlBinding(action, 1), nullptr);
    // Action 5 has S in slot 0 and Space in slot 2; the text is that of slot 0.
    EXPECT_EQ(str(getActionKeyText(5)), "S");
    EXPECT_EQ(str(getActionKeyText(11)), "");
}

TEST_F(KeyBindings, RebindingMovesSwapsAndRemoves) {
    struct Case {
        const char* name;
        int action, slot, keycode;
        // A plain row replaces the one with the same action and slot where it stands, and a row
        // with a plus is expected at the end.
        std::vector<std::string> changed;  // rows that differ from the defaults, "-x" for a removed one
    };
    const std::vector<Case> cases = {
        {"a used key swaps with the slot's old key", 0, 0, 37, {"0/0:37", "1/0:38"}},
        {"an empty slot takes the key and its old binding goes", 4, 1, 38, {"-0/0:38", "+4/1:38"}},
        {"a negative code removes the slot's binding", 5, 2, -1, {"-5/2:32"}},
        {"the same code changes nothing", 0, 0, 38, {}},
        {"a free code rebinds in place", 6, 0, 66, {"6/0:66"}},
        {"a negative code on an empty slot does nothing", 4, 1, -5, {}},
        {"a new slot with a free code is appended", 4, 1, 200, {"+4/1:200"}},
    };
    for (const Case& c : cases) {
        // Needed in each round, as the defaults would otherwise be appended behind the changed
        // list of the round before.
        removeAllControlBindings();
        addDefaultControlBindings();
        std::vector<std::string> expected = bindingRows();
        for (const std::string& change : c.changed) {
            if (change[0] == '-') {
                std::erase(expected, change.substr(1));
            } else if (change[0] == '+') {
                expected.push_back(change.substr(1));
            } else {
                // The text up to and including the colon: 0/0:37 gives 0/0: and so finds the
                // default row 0/0:38.
                const std::string prefix = change.substr(0, change.find(':') + 1);
                for (std::string& row : expected) {
                    if (row.starts_with(prefix)) row = change;
                }
            }
        }
        // Two rows traced: key 37 for 0/0 belongs to 1/0, so the two swap and 1/0 gets 38. Key 38
        // for the empty 4/1 has no old key to give back, so 0/0 is deleted and 4/1 is appended.
        setControlBinding(c.action, c.slot, c.keycode);
        EXPECT_EQ(bindingRows(), expected) << c.name;
    }
}

TEST_F(KeyBindings, ScriptObjectPropertiesAreReadOnlyAndFollowTheBinding) {
    // The pointer is used again after the rebinding below, which works because the binding object
    // is changed and not replaced.
    TControlBinding* up = findControlBinding(0, 0);
    ASSERT_NE(up, nullptr);
    EXPECT_EQ(str(up->getObjectType()), "TControlBinding");
    EXPECT_EQ(up->objectKind, TKelnoVar::objectNative);
    TProperties* table = TControlBindingProperties::get();
    for (const char* name : {"action", "keycode", "keytext", "slot"}) {
        TScriptProperty* entry = table->findProperty(name);
        ASSERT_NE(entry, nullptr) << name;
        EXPECT_FALSE(entry->setter) << name;
        // Without a setter a write is dropped; the reads after the loop must still give the
        // defaults.
        entry->writeFloat(up, 99);
        entry->writeString(up, "Q");
    }
    EXPECT_EQ(table->findProperty("keycode")->readFloat(up), 38);
    EXPECT_EQ(table->findProperty("action")->readFloat(up), 0);
    EXPECT_EQ(table->findProperty("slot")->readFloat(up), 0);
    EXPECT_EQ(str(table->findProperty("keytext")->readString(up)), "Up");
    // Space belonged to 5/2, so this is a swap; the same object now holds 32 and its key text
    // follows.
    setControlBinding(0, 0, 32);
    EXPECT_EQ(str(table->findProperty("keytext")->readString(up)), "Space");
    EXPECT_EQ(table->findProperty("keycode")->readFloat(up), 32);
}

// The two script functions, called from assembled scripts.
class BindingScripts : public vm_test::InterpFixture {
protected:
    BindingScripts() {
        // Empties the list first, because initDefaultControlBindings appends to what an earlier
        // test may have left.
        removeAllControlBindings();
        initDefaultControlBindings();
        // The Zerazuzev_ functions answer only objects with rights (the built-in scripts).
        runner->setProtectedObject(1);
    }
    // The list outlives the fixture, so the bindings are removed here for the tests that follow.
    ~BindingScripts() override { removeAllControlBindings(); }

    const TScriptStackCell* call(const std::string& program) {
        load(program + "\nret");
        // The program must end with a value on the stack, as the returned cell is the machine's
        // top one.
        EXPECT_EQ(runMain(), 3);
        return machine.topCell;
    }
};

TEST_F(BindingScripts, GetAndSetFromScripts) {
    // Arguments are pushed last one first: slot 2, then action 5.
    const TScriptStackCell* cell = call("mark\npushn 2\npushn 5\ncallf \"Zerazuzev_getControlBinding\"");
    ASSERT_EQ(cell->kind, TScriptStackCell::kindObject);
    EXPECT_EQ(cell->object(), findControlBinding(5, 2));

    // Key code -1, slot 2 and action 5, again in reverse, remove the binding. The closing pushn 0
    // leaves a number as the program's result.
    call("mark\npushn -1\npushn 2\npushn 5\ncallf \"Zerazuzev_setControlBinding\"\npushn 0");
    EXPECT_EQ(findControlBinding(5, 2), nullptr);
    cell = call("mark\npushn 2\npushn 5\ncallf \"Zerazuzev_getControlBinding\"");
    // Accepts either form of nothing: a cell that is no object, or an object cell holding null.
    EXPECT_TRUE(cell->kind != TScriptStackCell::kindObject || cell->object() == nullptr);

    call("mark\npushn 37\npushn 0\npushn 0\ncallf \"Zerazuzev_setControlBinding\"\npushn 0");
    EXPECT_EQ(findControlBinding(0, 0)->keycode, 37);
    // The swap also happens when the call comes from a script: 1/0 receives the old key of 0/0.
    EXPECT_EQ(findControlBinding(1, 0)->keycode, 38);
}

class OptionLines : public settings_test::DefaultBindings {
protected:
    // The caller owns the list and passes the bare pointer on to load or save.
    static std::unique_ptr<TStringList> lines(const std::vector<std::string>& texts) {
        auto list = std::make_unique<TStringList>();
        for (const std::string& t : texts) list->add(TString(t.c_str()));
        return list;
    }
    static std::vector<std::string> texts(const TStringList& list) {
        std::vector<std::string> out;
        for (int i = 0; i < list.count(); ++i) out.push_back(str(list.get(i)));
        return out;
    }
};

TEST_F(OptionLines, LoadingAppliesTrimmedLinesThroughRebinding) {
    auto options = lines({"keyset_up_key0=  Space ", "keyset_map_key0=NoSuchKey", "other=1",
                          "keyset_item_key1=", "keyset_pause_key3=F1", "keyset_left_key2=W"});
    // Lines go through setControlBinding, so a loaded key can move another action's binding: up
    // takes Space (32) from attack slot 2, which gets 38 in return.
    loadControlBindings(options.get());
    EXPECT_EQ(findControlBinding(0, 0)->keycode, 32);
    EXPECT_EQ(findControlBinding(5, 2)->keycode, 38) << "Space moved: attack/2 took up's old key";
    EXPECT_EQ(findControlBinding(7, 0)->keycode, 77) << "an unknown key text leaves the default binding";
    EXPECT_EQ(findControlBinding(0, 1), nullptr) << "no keyset_up_key1 line";
    EXPECT_EQ(findControlBinding(4, 1), nullptr) << "an empty value is skipped";
    EXPECT_EQ(findControlBinding(10, 3), nullptr) << "slot 3 is not read";
    // W is 87 and was free, so slot 2 of left changes from 74 in place.
    EXPECT_EQ(findControlBinding(1, 2)->keycode, 87);
    const std::vector<std::string> before = bindingRows();
    loadControlBindings(nullptr);
    EXPECT_EQ(bindingRows(), before);
}

TEST_F(OptionLines, SavingWritesEachBindingAndKeepsLinesOfRemovedOnes) {
    auto options = lines({"keyset_attack_key2=Space", "windowmode=800x600", "keyset_map_key0=M"});
    setControlBinding(5, 2, -1);
    // Code 0 is a real binding with an empty key text, unlike -1, which would delete it. Saving
    // therefore still visits it and takes its old line out.
    setControlBinding(7, 0, 0);  // what an unknown key text leaves behind
    setControlBinding(42, 0, 200);
    saveControlBindings(options.get());
    const std::vector<std::string> saved = texts(*options);
    EXPECT_EQ(saved[0], "keyset_attack_key2=Space") << "the removed binding's line stays";
    EXPECT_EQ(saved[1], "windowmode=800x600");
    EXPECT_EQ(std::count(saved.begin(), saved.end(), "keyset_up_key0=Up"), 1);
    EXPECT_EQ(std::count(saved.begin(), saved.end(), "keyset_up_key2=I"), 1);
    EXPECT_EQ(std::count(saved.begin(), saved.end(), "keyset_switchtochat_key0=Tab"), 1);
    for (const std::string& line : saved) {
        EXPECT_FALSE(line.starts_with("keyset_map_key0")) << "code 0 has no text: its line goes";
        EXPECT_FALSE(line.starts_with("keyset__key")) << "an action outside 0 to 10 is not written";
    }
    // Two of the given lines stay, the attack line and windowmode. Of the 16 defaults, attack slot
    // 2 is removed and map has no text, which leaves 14 written lines; the binding of action 42
    // adds none.
    EXPECT_EQ(saved.size(), 1u + 1u + 14u);
    saveControlBindings(nullptr);
}

TEST_F(OptionLines, SaveThenLoadGivesTheSameBindings) {
    // Sets up both kinds of change for the round trip: a swap between 0/0 and 1/0, and a new
    // binding in 9/1.
    setControlBinding(0, 0, 37);
    setControlBinding(9, 1, 190);
    auto options = lines({});
    saveControlBindings(options.get());
    const std::vector<std::string> lines = texts(*options);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "keyset_attack_key2=Space"), 1);
    const std::vector<std::string> saved = bindingRows();
    removeAllControlBindings();
    // Loading starts from the defaults, as at start-up, so the saved lines have to undo the
    // default keys through rebinding.
    addDefaultControlBindings();
    loadControlBindings(options.get());
    std::vector<std::string> loaded = bindingRows();
    std::vector<std::string> expected = saved;
    // Both sides are sorted because this test compares which bindings exist, not their position in
    // the list.
    std::sort(loaded.begin(), loaded.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(loaded, expected);
}

}  // namespace
