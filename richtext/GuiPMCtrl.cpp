/*
 * Connects three text controls to the private-message functions of richtext: the two views turn a
 * player's stored messages into markup and load it as their text, and the input hands its raw
 * buffer to the sender. Each constructor selects its own script table and switches off remote
 * images before any message can be loaded. Waiting messages are consumed by showing them, while
 * showing the history leaves the player unchanged.
 */
#include "richtext/GuiPMCtrl.h"

#include "actors/TServerPlayer.h"
#include "richtext/PMFormatting.h"
#include "richtext/THTMLLayout.h"

namespace {

// Allocated once and not destroyed, so the reference stays valid even during static teardown.
const TString& bodyTagOnly() {
    static const TString& kBody = *new TString("body");
    return kBody;
}

}  // namespace

// --- the conversation view ---------------------------------------------------------------------

GuiPMCtrl::GuiPMCtrl(const TString& name) : GuiMLTextCtrl(name) {
    classTable = table();
    layout->remoteImages = false;
}

void GuiPMCtrl::addPM(TServerPlayer* player) {
    if (!player) return;
    TString markup;
    richtext::formatWaitingPMs(player, markup);
    appendText(markup.text(), markup.length(), true);
    // Cleared only after formatting, which reads the waiting messages; the reverse order would
    // lose them unseen.
    player->clearPMWaiting();
}

void GuiPMCtrl::showPM(TServerPlayer* player) {
    if (!player) return;
    TString markup;
    richtext::formatWaitingPMs(player, markup);
    setText(markup.text(), markup.length());
    player->clearPMWaiting();
}

void GuiPMCtrl::clear() {
    setText(nullptr, 0);
}

// --- the input ------------------------------------------------------------------------------------------

GuiPMEditCtrl::GuiPMEditCtrl(const TString& name) : GuiMLTextEditCtrl(name) {
    classTable = table();
    layout->remoteImages = false;
}

void GuiPMEditCtrl::sendToPlayers(TList* players) {
    richtext::sendPMToPlayers(getBuffer(), getBufferLength(), players);
}

void GuiPMEditCtrl::clear() {
    setText(nullptr, 0);
}

// --- the history view -------------------------------------------------------------------------------------

GuiPMHistoryCtrl::GuiPMHistoryCtrl(const TString& name) : GuiMLTextCtrl(name) {
    classTable = table();
    layout->remoteImages = false;
    // Set in the constructor, so it is in force before the first history is loaded.
    setDisallowedTags(bodyTagOnly());
}

TString GuiPMHistoryCtrl::formatHistory(TServerPlayer* player) {
    return richtext::formatPMHistory(player);
}

void GuiPMHistoryCtrl::showHistory(TServerPlayer* player) {
    if (!player) return;
    const TString markup = formatHistory(player);
    setText(markup.text(), markup.length());
}
