/*
 * Holds a password field's text scrambled and unscrambles it on each read through getText. An
 * account's stored password goes into the field, and applyPassword passes the field's plain text
 * to the login record.
 */
#include "gui/controls/GuiAccountPasswordCtrl.h"

#include "base/Registry.h"
#include "base/ScrambledName.h"
#include "base/TStringList.h"
#include "client/settings/LoginInfo.h"

GuiAccountPasswordCtrl::GuiAccountPasswordCtrl(const TString& name) : GuiTextEditCtrl(name) {
    inputType = "password";
    classTable = table();
}

GuiAccountPasswordCtrl::~GuiAccountPasswordCtrl() = default;

TString GuiAccountPasswordCtrl::getText() {
    return unscrambleName(text);
}

void GuiAccountPasswordCtrl::storeText(const TString& value) {
    if (value != getText()) {
        // A negative maxLength counts as 0, so the field then holds an empty text; with 8, a
        // ten-character value keeps its first eight.
        const int limit = maxLength < 0 ? 0 : maxLength;
        text = scrambleName(value.length() > limit ? value.subString(0, limit) : value);
    }
    autoSize();
    repaint(false);
}

TString GuiAccountPasswordCtrl::actionText() {
    return TString();
}

// Must stay the inverse of plainForm and match the scrambling in storeText.
TString GuiAccountPasswordCtrl::heldForm(const TString& text) {
    return scrambleName(text);
}

TString GuiAccountPasswordCtrl::plainForm(const TString& held) {
    return unscrambleName(held);
}

void GuiAccountPasswordCtrl::addToHistory(const TString&, bool resetIndex) {
    // One past the last entry, so no history entry is current.
    if (resetIndex) historyIndex = history->count();
}

void GuiAccountPasswordCtrl::setPasswordOfAccount(const TString& account) {
    setLoginAccountName(account);
    // The login record already has the empty name here; the field keeps its text.
    if (account.isEmpty()) return;
    // Nothing stored is no password, as when the login record loads: the store's reading of an
    // empty entry is its damage marker, which would fill the field with a wrong password.
    const TString stored = getRegistryValue(account + ":pass");
    setText(stored.isEmpty() ? TString() : unscramblePassword(stored));
}

void GuiAccountPasswordCtrl::applyPassword() {
    setLoginPassword(getText());
}

void GuiAccountPasswordCtrl::clearPassword() {
    setText(TString());
}

bool GuiAccountPasswordCtrl::isEmpty() {
    return getTextLength() == 0;
}
