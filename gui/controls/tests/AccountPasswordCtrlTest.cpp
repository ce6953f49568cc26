// The account password entry: what scripts can and cannot reach on it (kasm programs make one by
// class name), the login store's round trip through ".registry", the text held scrambled, and
// the mends over the plain entry: "onAction" without the text, no history, a scrambled undo
// copy, no "onTextChanged". Every test ends by checking that no log line holds a password.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/Registry.h"
#include "base/ScrambledName.h"
#include "base/TStringList.h"
#include "client/hooks.h"
#include "client/settings/LoginInfo.h"
#include "client/settings/tests/OptionsTestSupport.h"
#include "graphics/DrawOperations.h"
#include "graphics/DrawingStacks.h"
#include "graphics/TDrawingPanelPort.h"
#include "gui/controls/GuiAccountPasswordCtrl.h"
#include "gui/controls/tests/KeyboardDouble.h"
#include "gui/tests/DrawingTestSupport.h"
#include "gui/tests/GuiTestSupport.h"
#include "script/TObjectCreator.h"
#include "testing/ScopedSeam.h"
#include "vm/tests/InterpTestSupport.h"

namespace account_password_ctrl_test {
namespace {

using gui_test::eventLog;
using gui_test::eventsMatching;
using gui_test::str;

// The nine members scripts must not find on the password entry.
const char* const kRemoved[] = {"text",    "historySize", "inputtype",    "password", "tabComplete",
                                "getText", "setText",     "setSelection", "undo"};

// --- scripts -------------------------------------------------------------------------------------

class PasswordScript : public vm_test::InterpFixture, public options_test::SettingsEnvironment {
protected:
    PasswordScript() {
        // Making GUI objects needs rights.
        runner->setProtectedObject(1);
        canvas = new GuiCanvas(nullptr);
        canvas->pin();
    }
    ~PasswordScript() override {
        unload();
        canvas->unpin();
        delete canvas;
    }
    void TearDown() override {
        InterpFixture::TearDown();
        checkNoSecretLogged();
    }

    // Runs the statements after making the password entry "p" by class name; the stack's cells
    // are what the statements left.
    void runScript(const std::string& statements) {
        ASSERT_EQ(run("pushs \"p\"\npushs \"GuiAccountPasswordCtrl\"\nnew\npop\n" + statements + "\nret"), 3);
    }
    GuiAccountPasswordCtrl* field() {
        return dynamic_cast<GuiAccountPasswordCtrl*>(world.universe()->findVar("p"));
    }
    // kasm for: p.member = value (a push statement); the text of p.member; p.method(argument).
    static std::string assign(const char* member, const std::string& push) {
        return std::string("name \"p\"\nobj\npushs \"") + member + "\"\nmember\n" + push + "\nassign\n";
    }
    static std::string read(const char* member) {
        return std::string("name \"p\"\nobj\npushs \"") + member + "\"\nmember\nstr\n";
    }
    // The arguments are pushed last first.
    static std::string call(const char* method, const std::string& argumentPushes = "") {
        return "mark\n" + argumentPushes + "name \"p\"\nobj\ncallm \"" + method + "\"\n";
    }

    GuiCanvas* canvas = nullptr;
};

TEST_F(PasswordScript, ScriptsReachNeitherTheTextNorTheInputTypeButTheSoundAndTheCaret) {
    const TString stored = scramblePassword(password("hunter2"));
    secret(stored);
    ASSERT_TRUE(setRegistryValue("bob:pass", stored));

    // The field filled, every removed member read or called, then every one written; then the
    // two that stay.
    std::string statements = call("setPasswordOfAccount", "pushs \"bob\"\n") + "pop\n";
    for (const char* member : {"text", "historySize", "inputtype", "password", "tabComplete"}) {
        statements += read(member);
    }
    statements += call("getText") + "str\n";
    statements += assign("text", "pushs \"other\"") + assign("historySize", "pushn 3") +
                  assign("inputtype", "pushs \"default\"") + assign("password", "pushn 0") +
                  assign("tabComplete", "pushn 1") + call("setText", "pushs \"other\"\n") + "pop\n" +
                  call("setSelection", "pushn 3\npushn 1\n") + "pop\n" + call("undo") + "pop\n";
    statements += assign("deniedSound", "pushs \"no.wav\"") + assign("showcursor", "pushn 0");
    runScript(statements);

    GuiAccountPasswordCtrl* p = field();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(stack().size(), 6u);
    for (const std::string& cell : stack()) EXPECT_EQ(cell.find("hunter2"), std::string::npos) << cell;
    EXPECT_EQ(str(p->getText()), "hunter2");
    EXPECT_EQ(str(p->inputType), "password");
    EXPECT_EQ(p->historySize, 0);
    EXPECT_FALSE(p->tabComplete);
    EXPECT_FALSE(p->hasSelection());
    EXPECT_EQ(str(p->deniedSound), "no.wav");
    EXPECT_FALSE(p->showCursor);
}

TEST_F(PasswordScript, ScriptsFillAskClearAndApplyTheField) {
    const TString stored = scramblePassword(password("bobs-pw"));
    secret(stored);
    ASSERT_TRUE(setRegistryValue("bob:pass", stored));

    runScript(call("isEmpty") + call("setPasswordOfAccount", "pushs \"bob\"\n") + "pop\n" + call("isEmpty") +
              call("applyPassword") + "pop\n" + call("clearPassword") + "pop\n" + call("isEmpty"));
    EXPECT_EQ(stack(), (std::vector<std::string>{"n:1.000000", "n:0.000000", "n:1.000000"}));
    EXPECT_EQ(str(loginAccountName()), "bob");
    EXPECT_EQ(str(loginPassword()), "bobs-pw");
    ASSERT_NE(field(), nullptr);
    EXPECT_TRUE(field()->isEmpty());
}

// --- the control -----------------------------------------------------------------------------------

class PasswordCtrl : public gui_test::GuiFixture, public options_test::SettingsEnvironment {
protected:
    void TearDown() override { checkNoSecretLogged(); }

    // An entry under the canvas whose events are recorded under the label.
    template <class Entry>
    Entry* addEntry(const char* label) {
        auto* entry = new Entry(TString(label));
        entry->bounds = {0, 0, 120, 20};
        entry->clientBounds = {0, 0, 120, 20};
        gui_test::recordEvents(entry, label);
        canvas->addObject(entry);
        return entry;
    }
};

TEST_F(PasswordCtrl, TheClassTableDropsTheNineMembersOnlyFromThisClass) {
    TProperties* table = GuiAccountPasswordCtrl::table();
    ASSERT_EQ(TProperties::find("GuiAccountPasswordCtrl"), table);
    EXPECT_EQ(str(table->parentName), "GuiTextEditCtrl");
    for (const char* name : kRemoved) {
        SCOPED_TRACE(name);
        EXPECT_EQ(table->findProperty(name), nullptr);
        // The plain entry keeps them.
        EXPECT_NE(GuiTextEditCtrl::table()->findProperty(name), nullptr);
    }
    for (const char* name : {"deniedSound", "showcursor", "extent", "profile", "applyPassword",
                             "clearPassword", "isEmpty", "setPasswordOfAccount"}) {
        SCOPED_TRACE(name);
        EXPECT_NE(table->findProperty(name), nullptr);
    }
    EXPECT_EQ(table->findProperty("isEmpty")->resultLetter, 'b');
    EXPECT_EQ(str(table->findProperty("setPasswordOfAccount")->signature), "s");
}

TEST_F(PasswordCtrl, EveryWayOfMakingOneGivesAnEmptyPasswordField) {
    TObjectCreator* creator = TObjectCreator::find("GuiAccountPasswordCtrl");
    ASSERT_NE(creator, nullptr);
    TKelnoVar* made = creator->function(TString("made"));
    GuiAccountPasswordCtrl named{TString("named")};
    GuiAccountPasswordCtrl unnamed;
    for (GuiAccountPasswordCtrl* p : {dynamic_cast<GuiAccountPasswordCtrl*>(made), &named, &unnamed}) {
        ASSERT_NE(p, nullptr);
        SCOPED_TRACE(str(p->name));
        EXPECT_EQ(p->classTable, GuiAccountPasswordCtrl::table());
        EXPECT_EQ(str(p->inputType), "password");
        EXPECT_TRUE(p->isPassword());
        EXPECT_TRUE(p->isEmpty());
        EXPECT_EQ(p->historySize, 0);
        EXPECT_TRUE(p->showCursor);
    }
    EXPECT_EQ(str(made->name), "made");
    delete made;
}

TEST_F(PasswordCtrl, ClearPasswordEmptiesTheFieldWithTheCaretAtTheStart) {
    auto* p = addEntry<GuiAccountPasswordCtrl>("p");
    p->setText(password("abc"));
    EXPECT_FALSE(p->isEmpty());
    EXPECT_EQ(p->cursorPos, 3);
    p->clearPassword();
    EXPECT_TRUE(p->isEmpty());
    EXPECT_EQ(p->cursorPos, 0);
    EXPECT_EQ(str(p->getText()), "");
}

TEST_F(PasswordCtrl, SetPasswordOfAccountNamesTheAccountAndFillsTheFieldFromTheRegistry) {
    const TString stored = scramblePassword(password("bobs-pw"));
    secret(stored);
    ASSERT_TRUE(setRegistryValue("bob:pass", stored));
    const struct {
        const char* name;
        const char* account;
        const char* field;  // the field after the call, which starts as "before"
        const char* caret;  // the caret after the call, as a number
    } rows[] = {
        {"an empty account leaves the field", "", "before", "6"},
        {"a stored password fills it, caret at the end", "bob", "bobs-pw", "7"},
        // Nothing stored is no password: not the store's damage marker "###".
        {"an account without one empties it", "carol", "", "0"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        auto* p = addEntry<GuiAccountPasswordCtrl>("p");
        setLoginAccountName("someone");
        p->setText("before");
        p->setPasswordOfAccount(row.account);
        EXPECT_EQ(str(loginAccountName()), row.account);
        EXPECT_EQ(str(p->getText()), row.field);
        EXPECT_EQ(std::to_string(p->cursorPos), row.caret);
        delete p;
    }
}

TEST_F(PasswordCtrl, ApplyPasswordGivesThePlainTextToTheLoginStore) {
    auto* p = addEntry<GuiAccountPasswordCtrl>("p");
    setLoginAccountName("bob");
    p->setText(password("new-pw"));
    p->applyPassword();
    EXPECT_EQ(str(loginPassword()), "new-pw");
    const TString stored = getRegistryValue("bob:pass");
    secret(stored);
    EXPECT_EQ(str(unscramblePassword(stored)), "new-pw");

    // A guest's password stays in the record only.
    setLoginAccountName("guest");
    p->setText(password("guest-pw"));
    p->applyPassword();
    EXPECT_EQ(str(loginPassword()), "guest-pw");
    EXPECT_EQ(str(getRegistryValue("guest:pass")), "");
}

TEST_F(PasswordCtrl, TheTextIsHeldScrambledAndCutToTheMaximumLength) {
    auto* p = addEntry<GuiAccountPasswordCtrl>("p");
    const TString plain = password("hunter2");
    p->setText(plain);
    EXPECT_EQ(str(p->getText()), "hunter2");
    EXPECT_EQ(p->getTextLength(), 7);
    EXPECT_EQ(p->text.length(), 7);
    EXPECT_NE(str(p->text), "hunter2");
    EXPECT_EQ(str(unscrambleName(p->text)), "hunter2");

    // The same text again stores nothing new, yet the control is fitted and repainted.
    const TString held = p->text;
    p->dirty = false;
    p->storeText(plain);
    EXPECT_EQ(str(p->text), str(held));
    EXPECT_TRUE(p->dirty);

    const std::string long300(300, 'x');
    p->setText(TString(long300.data(), int(long300.size())));
    EXPECT_EQ(str(p->getText()), std::string(255, 'x'));
    EXPECT_EQ(p->cursorPos, 255);
}

// --- the mends over the plain entry ------------------------------------------------------------------

// Each row runs on a plain entry "e" and on a password entry "p" holding "abc": what scripts and
// memory get from the plain one they must not get from the password entry.
TEST_F(PasswordCtrl, ScriptsGetNoTextFromEventsOrHistoryAndTheUndoCopyIsScrambled) {
    password("abcd");
    auto* e = addEntry<GuiTextEditCtrl>("e");
    auto* p = addEntry<GuiAccountPasswordCtrl>("p");
    for (GuiTextEditCtrl* entry : {static_cast<GuiTextEditCtrl*>(e), static_cast<GuiTextEditCtrl*>(p)}) {
        entry->setHistorySize(3);
        entry->setText("abc");
    }
    eventLog().clear();

    // "onAction", as Enter and a keyboard line raise it.
    e->raiseAction();
    p->raiseAction();
    EXPECT_EQ(eventsMatching("onAction"),
              (std::vector<std::string>{"e:onAction(abc,)", "p:onAction(\"\",)"}));

    // Commits: losing the focus and a direct add.
    for (GuiTextEditCtrl* entry : {static_cast<GuiTextEditCtrl*>(e), static_cast<GuiTextEditCtrl*>(p)}) {
        entry->onLoseFirstResponder();
        entry->addToHistory("abcd", false);
    }
    EXPECT_EQ(e->history->count(), 2);
    EXPECT_EQ(e->historyIndex, 1);
    EXPECT_EQ(p->history->count(), 0);
    EXPECT_EQ(p->historyIndex, 0);

    // Undo: the copy is held as the text is; two undos give back text, selection and caret.
    for (GuiTextEditCtrl* entry : {static_cast<GuiTextEditCtrl*>(e), static_cast<GuiTextEditCtrl*>(p)}) {
        entry->setSelection(1, 2);
        entry->saveUndo();
        entry->clearSelection();
        entry->storeText("abcd");
    }
    EXPECT_EQ(str(e->undoText), "abc");
    EXPECT_EQ(p->undoText.length(), 3);
    EXPECT_NE(str(p->undoText), "abc");
    EXPECT_EQ(str(unscrambleName(p->undoText)), "abc");
    for (GuiTextEditCtrl* entry : {static_cast<GuiTextEditCtrl*>(e), static_cast<GuiTextEditCtrl*>(p)}) {
        SCOPED_TRACE(str(entry->name));
        entry->undo();
        EXPECT_EQ(str(entry->getText()), "abc");
        EXPECT_EQ(entry->selStart, 1);
        EXPECT_EQ(entry->selEnd, 2);
        EXPECT_EQ(entry->cursorPos, 2);
    }
    EXPECT_EQ(str(e->undoText), "abcd");
    EXPECT_NE(str(p->undoText), "abcd");
    EXPECT_EQ(str(unscrambleName(p->undoText)), "abcd");
    p->undo();
    EXPECT_EQ(str(p->getText()), "abcd");
    EXPECT_EQ(p->selEnd, 0);
    EXPECT_EQ(str(unscrambleName(p->undoText)), "abc");
}

TEST_F(PasswordCtrl, NoChangeOfTheTextRaisesOnTextChanged) {
    auto* e = addEntry<GuiTextEditCtrl>("e");
    auto* p = addEntry<GuiAccountPasswordCtrl>("p");
    password("abcd");
    // Each row starts from "abcd" with an undo copy of "ab".
    const struct {
        const char* name;
        void (*change)(GuiTextEditCtrl*);
    } rows[] = {
        {"setText", [](GuiTextEditCtrl* c) { c->setText("xyz"); }},
        {"storeText", [](GuiTextEditCtrl* c) { c->storeText("abcdx"); }},
        {"undo", [](GuiTextEditCtrl* c) { c->undo(); }},
        {"deleteSelection",
         [](GuiTextEditCtrl* c) {
             c->setSelection(0, 1);
             c->deleteSelection();
         }},
        {"setText empty", [](GuiTextEditCtrl* c) { c->setText(""); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        for (GuiTextEditCtrl* entry : {static_cast<GuiTextEditCtrl*>(e), static_cast<GuiTextEditCtrl*>(p)}) {
            entry->setText("ab");
            entry->saveUndo();
            entry->setText("abcd");
        }
        eventLog().clear();
        row.change(e);
        row.change(p);
        EXPECT_NE(str(p->getText()), "abcd");
        EXPECT_EQ(str(p->getText()), str(e->getText()));
        const std::vector<std::string> changes = eventsMatching("onTextChanged");
        ASSERT_EQ(changes.size(), 1u);
        EXPECT_EQ(changes[0].rfind("e:onTextChanged(", 0), 0u) << changes[0];
    }
}

// --- on the screen and through the on-screen keyboard ------------------------------------------------

using keyboard_double::Keyboard;

class PasswordOnScreen : public PasswordCtrl {
protected:
    PasswordOnScreen() : saved_(currentDrawingPanel()) {
        clearTransforms();
        clearColorTransforms();
        setCurrentDrawingPanel(&panel);
        Draw_Clip(0, 0, 320, 240);
        canvas->resize({0, 0}, {320, 240});
        profile = addProfile("PasswordProfile");
        profile->fontType = "Arial";
        profile->fontSize = 12;
        Keyboard::reset();
    }
    ~PasswordOnScreen() override {
        Keyboard::target = nullptr;
        setCurrentDrawingPanel(saved_);
        clearColorTransforms();
    }

    GuiAccountPasswordCtrl* addField(const TString& text) {
        auto* p = addEntry<GuiAccountPasswordCtrl>("p");
        p->setProfile(profile);
        p->setText(text);
        eventLog().clear();
        return p;
    }
    static GuiEvent at(int x, int y) {
        GuiEvent event;
        event.point = {x, y};
        event.clickCount = 1;
        return event;
    }
    // The characters of every text drawn, in order.
    std::string drawnText() const {
        std::string all;
        for (const PanelCall& call : panel.callsOf("drawText")) all += str(call.text);
        return all;
    }

    drawing_test::EffectRecordingPanel panel;
    GuiControlProfile* profile = nullptr;
    Keyboard keyboard_;
    ScopedSeam<PlatformShell> shell_{keyboard_};

private:
    TPanelInterface* saved_;
};

TEST_F(PasswordOnScreen, EveryCharacterIsDrawnAsOneAsterisk) {
    GuiAccountPasswordCtrl* p = addField(password("hunter2"));
    const struct {
        const char* name;
        bool focused;
        int selStart, selEnd;
    } rows[] = {
        {"unfocused", false, 0, 0},
        {"focused", true, 0, 0},
        {"focused with a selection", true, 2, 5},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.focused) p->makeFirstResponder();
        p->setSelection(row.selStart, row.selEnd);
        panel.clear();
        p->onRender(p->getPosition());
        EXPECT_EQ(drawnText(), "*******");
    }
}

TEST_F(PasswordOnScreen, TheKeyboardFillsTheShellsFieldAndItsLineReachesNoScript) {
    GuiAccountPasswordCtrl* p = addField(password("hunter2"));
    p->onMouseDown(at(5, 5));
    p->onMouseUp(at(5, 5));
    // The plain text only fills the shell's field, with the keyboard that hides what is typed.
    EXPECT_EQ(Keyboard::calls, (std::vector<std::string>{"target p", "open hunter2 password"}));
    ASSERT_EQ(Keyboard::target, p);

    Keyboard::target = nullptr;
    p->onVirtualKeyboardText(password("typed-pw"));
    EXPECT_EQ(eventLog(), std::vector<std::string>{"p:onAction(\"\",)"});
    EXPECT_EQ(str(p->getText()), "typed-pw");
    EXPECT_NE(str(p->text), "typed-pw");
    EXPECT_EQ(p->history->count(), 0);
    EXPECT_EQ(p->cursorPos, 8);

    // The same line again: still an action without the text, still no history.
    eventLog().clear();
    p->onVirtualKeyboardText("typed-pw");
    EXPECT_EQ(eventLog(), std::vector<std::string>{"p:onAction(\"\",)"});
    EXPECT_EQ(p->history->count(), 0);
}

TEST_F(PasswordOnScreen, TypingRaisesNoTextChangedAndEnterAnActionWithoutTheText) {
    GuiAccountPasswordCtrl* p = addField(TString());
    password("pw12");
    p->makeFirstResponder();
    Keyboard::calls.clear();
    const auto key = [p](int code, uint8_t modifiers = 0, const char* text = "") {
        GuiEvent event;
        event.keyCode = code;
        event.modifiers = modifiers;
        event.text = text;
        return p->onKeyDown(event);
    };
    for (const char* c : {"p", "w", "1", "2"}) EXPECT_TRUE(key('X', 0, c));
    EXPECT_TRUE(key(8));  // Backspace
    EXPECT_EQ(str(p->getText()), "pw1");
    EXPECT_TRUE(key('Z', kModControl));
    EXPECT_EQ(str(p->getText()), "pw12");
    EXPECT_NE(str(p->text), "pw12");
    EXPECT_NE(str(p->undoText), "pw1");
    EXPECT_EQ(str(unscrambleName(p->undoText)), "pw1");
    // A password is never cut (nor copied).
    EXPECT_TRUE(key('A', kModControl));
    EXPECT_TRUE(key('X', kModControl));
    EXPECT_EQ(str(p->getText()), "pw12");
    EXPECT_TRUE(p->textModified);
    EXPECT_TRUE(eventLog().empty());

    EXPECT_TRUE(key(13));  // Enter
    EXPECT_EQ(eventLog(), std::vector<std::string>{"p:onAction(\"\",)"});
    EXPECT_FALSE(p->textModified);
    EXPECT_EQ(p->history->count(), 0);
    EXPECT_EQ(Keyboard::calls, (std::vector<std::string>{"dismiss", "target none"}));
}

}  // namespace
}  // namespace account_password_ctrl_test
