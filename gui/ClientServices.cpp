/*
 * Supplies the default answers of the GUI's client seam by forwarding each question to the
 * client's globals or the host program when it is asked, caching nothing. It also copies a GUI key
 * event into the world view's own event type.
 */
#include "gui/ClientServices.h"

#include "base/hooks.h"
#include "client/GameState.h"
#include "client/Host.h"
#include "client/MessageBox.h"
#include "client/WorldViewKey.h"
#include "client/hooks.h"
#include "gui/GuiEvents.h"
#include "net/TClient.h"

bool GuiClientServices::gameExists() {
    return currentGame != nullptr;
}

int GuiClientServices::screenWidth() {
    return getScreenWidth();
}

int GuiClientServices::screenHeight() {
    return getScreenHeight();
}

bool GuiClientServices::isApplicationActive() {
    return hostProgram().isApplicationActive() != 0;
}

bool GuiClientServices::isCursorHidden() {
    return hostProgram().hidesCursor(nullptr, nullptr) != 0;
}

int GuiClientServices::restrictionValue() {
    TClient* client = currentClient();
    // Without a client the value is 0, which restricts nothing.
    return client ? client->clientMode : 0;
}

void GuiClientServices::quitProgram() {
    quitAfterMessageBox();
}

WorldViewKeyEvent worldViewKeyOf(const GuiEvent& event) {
    WorldViewKeyEvent key;
    key.text = event.text;
    key.modifiers = event.modifiers;
    // Narrowed to 16 bits, so higher bits are dropped.
    key.keyCode = static_cast<uint16_t>(event.keyCode);
    key.trailing = event.charCode;
    key.repeat = event.repeat;
    return key;
}
