// GuiAccountPasswordCtrl: the password field of the login screens.
//
// A text entry that is always in password mode (drawn as asterisks, no copy or cut, a keyboard
// that hides what is typed) and whose text scripts can neither read nor set: its script class
// removes the text's entries and the input type's, and offers only to fill the field with an
// account's stored password, to hand the field to the login record, to clear it and to ask
// whether it is empty.
//
// The text is held scrambled (base/ScrambledName.h) and so is the undo copy; getText gives the
// plain text to the editing, the drawing and the on-screen keyboard's field, and to nothing
// that reaches scripts: "onAction" carries an empty text, the history stays empty and a change
// of text raises no "onTextChanged". Nothing here logs the text. Game thread only.
#pragma once

#include "gui/controls/GuiTextEditCtrl.h"

class TProperties;

class GuiAccountPasswordCtrl : public GuiTextEditCtrl {
public:
    explicit GuiAccountPasswordCtrl(const TString& name = TString());
    ~GuiAccountPasswordCtrl() override;

    // The plain text.
    TString getText() override;
    // A text different from the plain one is cut to maxLength and stored scrambled; autoSize
    // and a repaint follow in every case. No "onTextChanged".
    void storeText(const TString& value) override;
    // Empty: the password never reaches a script.
    TString actionText() override;
    TString heldForm(const TString& text) override;
    TString plainForm(const TString& held) override;
    // Adds nothing; the index is reset when asked.
    void addToHistory(const TString& value, bool resetIndex) override;

    // The login record's account name becomes the account (also an empty one); for a named
    // account the field takes the password stored for it in ".registry" (empty when none is).
    void setPasswordOfAccount(const TString& account);
    // Gives the plain text to the login record, which stores it unless that is forbidden.
    void applyPassword();
    // Empties the field (caret to 0).
    void clearPassword();
    bool isEmpty();

    // The script table ("GuiAccountPasswordCtrl" on "GuiTextEditCtrl"); made on first use, never
    // destroyed.
    static TProperties* table();
};

// The creator of the type name "GuiAccountPasswordCtrl".
TKelnoVar* createGuiAccountPasswordCtrl(const TString& name);
// Registers the script class "GuiAccountPasswordCtrl" with its creator.
void registerGuiAccountPasswordCtrl();
