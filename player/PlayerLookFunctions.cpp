// The global script functions that dress a player: its animation, body colours, head, gender,
// letters, direction, shield and sword. Most act on the current player, so that a script handling
// an event of another player dresses that player and a client script dresses the local player;
// the shield and the sword are the local player's only.
#include <cstdint>
#include <span>

#include "actors/TServerPlayer.h"
#include "anim/NameTables.h"
#include "anim/TKelnoAni.h"
#include "client/SessionState.h"
#include "player/LocalTPlayer.h"
#include "player/PlayerScriptFunctions.h"
#include "player/TPlayer.h"
#include "script/ScriptNative.h"
#include "script/TScriptMachine.h"
#include "script/TScriptProperty.h"

namespace {

using Args = std::span<const TNativeValue>;

// The player attribute that carries the animation to the server.
constexpr int kAnimationAttribute = 10;

// The body colour slots of a player's "colors" array.
enum BodyColour : int { skin = 0, coat = 1, sleeves = 2, shoes = 3, belt = 4 };

TServerPlayer* currentServerPlayer() {
    return dynamic_cast<TServerPlayer*>(static_cast<TKelnoVar*>(currentPlayer));
}

TNativeValue setAniFunction(Args args) {
    TServerPlayer* player = currentServerPlayer();
    if (!player) return {};
    player->setAni(argument(args, 0).asText(), argument(args, 1).asText(), false);
    // A continuous animation runs on by itself at the other clients; any other is sent again, even
    // when its name did not change, so that they restart it.
    auto* local = dynamic_cast<TPlayer*>(player);
    TKelnoAni* animation = local ? local->getAni() : nullptr;
    if (animation && !animation->continuous) local->markChanged(kAnimationAttribute);
    return {};
}

template <int Slot>
TNativeValue setBodyColourFunction(Args args) {
    TServerPlayer* player = currentServerPlayer();
    TKelnoVar* colour = player && player->colors ? player->colors->getArrayCellObject(Slot) : nullptr;
    // The colour reads its own text (a name or numbers) and leaves itself as it was on nonsense.
    if (colour) colour->writeString(argument(args, 0).asText());
    return {};
}

TNativeValue setHeadFunction(Args args) {
    if (TServerPlayer* player = currentServerPlayer()) player->setHeadImage(argument(args, 0).asText());
    return {};
}

TNativeValue setGenderFunction(Args args) {
    static const TString& kMale = *new TString("male");
    if (TServerPlayer* player = currentServerPlayer())
        player->male = argument(args, 0).asText().equalsNoCase(kMale);
    return {};
}

TNativeValue setLettersFunction(Args args) {
    if (auto* player = dynamic_cast<TPlayer*>(currentServerPlayer()))
        player->letters = argument(args, 0).asText();
    return {};
}

TNativeValue setPlayerDirFunction(Args args) {
    if (TServerPlayer* player = currentServerPlayer())
        player->setdir(directionOfText(argument(args, 0).asText()));
    return {};
}

// The power first: an image named after a power ("shield2.png") then sets its own.
TNativeValue setShieldFunction(Args args) {
    if (TPlayer* player = scriptLocalPlayer()) {
        player->setShieldPower(argument(args, 1).asInt());
        player->setShieldImage(argument(args, 0).asText());
    }
    return {};
}

TNativeValue setSwordFunction(Args args) {
    if (TPlayer* player = scriptLocalPlayer()) {
        player->setSwordPower(argument(args, 1).asInt());
        player->setSwordImage(argument(args, 0).asText());
    }
    return {};
}

}  // namespace

int directionOfText(const TString& text) {
    const auto names = directionNames();
    for (int i = 0; i < static_cast<int>(names.size()); ++i) {
        if (text == names[static_cast<size_t>(i)]) return i;
    }
    // Any other text is read as a number ("Left" and "" read as -1); negative numbers count back
    // from 4, larger ones wrap.
    int64_t value = text.toInt();
    if (value < 0) value = 4 - (-value) % 4;
    return static_cast<int>(value < 4 ? value : value & 3);
}

void registerLookFunctions() {
    new TScriptProperty("setani", 'v', "ss", setAniFunction);
    new TScriptProperty("setskincolor", 'v', "s", setBodyColourFunction<skin>);
    new TScriptProperty("setcoatcolor", 'v', "s", setBodyColourFunction<coat>);
    new TScriptProperty("setsleevecolor", 'v', "s", setBodyColourFunction<sleeves>);
    new TScriptProperty("setshoecolor", 'v', "s", setBodyColourFunction<shoes>);
    new TScriptProperty("setbeltcolor", 'v', "s", setBodyColourFunction<belt>);
    new TScriptProperty("sethead", 'v', "s", setHeadFunction);
    new TScriptProperty("setgender", 'v', "s", setGenderFunction);
    new TScriptProperty("setletters", 'v', "s", setLettersFunction);
    new TScriptProperty("setplayerdir", 'v', "s", setPlayerDirFunction);
    new TScriptProperty("setshield", 'v', "si", setShieldFunction);
    new TScriptProperty("setsword", 'v', "si", setSwordFunction);
}
