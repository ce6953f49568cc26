/*
 * Offers a window's key event to its canvas and, when nothing there takes it, tries the
 * hosted-mode emoticons. Key releases in the world view take a separate path that updates the
 * details flag and the key state.
 */
#include "session/WindowKeys.h"

#include "base/FileIndex.h"
#include "base/FileSystem.h"
#include "base/hooks.h"
#include "client/hooks.h"
#include "client/settings/GameKeys.h"
#include "client/settings/InputEvent.h"
#include "gui/GuiCanvas.h"
#include "player/TPlayer.h"
#include "script/TKelnoVar.h"
#include "session/Session.h"
#include "session/WorldViewInput.h"

int normalisedKeyCode(int code) {
    switch (code) {
        case 16:
            return 160;
        case 17:
            return 162;
        case 18:
            return 164;
        default:
            // The mask makes the result fit the 16-bit key field of InputEvent: 0x10041 becomes
            // 0x41.
            return code & 0xFFFF;
    }
}

bool dispatchWindowKeyEvent(TWindow* window, int action, int keyCode, int modifiers, const TString& text,
                            int trailing) {
    GuiCanvas* canvas = GuiCanvas::getCanvasForWindow(window);
    if (!canvas) return false;
    InputEvent event;
    event.deviceType = InputEvent::deviceKeyboard;
    event.text = text;
    event.keyCode = static_cast<uint16_t>(normalisedKeyCode(keyCode));
    event.action = static_cast<uint8_t>(action);
    event.modifiers = static_cast<uint8_t>(modifiers);
    event.trailing = trailing;
    if (canvas->processInputEvent(&event)) return true;

    TKelnoVar* player = localPlayer();
    const int code = event.keyCode;
    // Repeats are left out, so holding the keys sets the chat once.
    if (!hostedMode() || !player || action != InputEvent::actionPress ||
        (modifiers & InputEvent::modifierCtrl) == 0 || code < 'A' || code > 'Z') {
        return false;
    }
    const TString name = getEmoticonFileName(static_cast<char>(code - 'A' + 'a'));
    // A letter without an emoticon file leaves the key untaken and the chat as it was.
    if (name.isEmpty()) return false;
    player->setMemberString("chat", TString("e:") + getLowerFileName(name));
    return true;
}

bool Game_onKeyUp(const WorldViewKeyEvent& event) {
    // Modifiers are not looked at here, unlike in Game_onKeyDown: the flag also clears when
    // another key went down while R was held.
    if (TPlayer* player = asLocalPlayer(localPlayer()); player && event.keyCode == 'R')
        player->setDetailsFlag(false);
    setKeyState(event.keyCode, false);
    return false;
}
