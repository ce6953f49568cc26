/*
 * Brings a player's flags in line with the account lists and writes a mute choice back to them.
 * The script function passes its arguments to setPlayerMuted, which changes the player and the
 * list together, while applyAccountLists only reads the lists.
 */
#include "actors/PlayerSocialLists.h"

#include <span>

#include "actors/TServerPlayer.h"
#include "base/TList.h"
#include "base/TStringList.h"
#include "net/SocialLists.h"
#include "script/ScriptNative.h"
#include "script/TScriptProperty.h"
#include "script/TScriptUniverse.h"

namespace {

TNativeValue updatePlayerMutedFunction(std::span<const TNativeValue> args) {
    if (args.size() < 2) return {};
    if (auto* player = dynamic_cast<TServerPlayer*>(args[0].asObject()))
        setPlayerMuted(player, args[1].asBool());
    return {};
}

}  // namespace

void applyAccountLists(TServerPlayer& player) {
    if (player.account.isEmpty()) return;
    // The buddy list is asked first, so an account on both lists becomes a buddy.
    if (isBuddyAccount(player.account)) {
        player.buddy = true;
        player.ignored = false;
    } else if (isIgnoredAccount(player.account)) {
        player.ignored = true;
        if (player.toallMessages) player.toallMessages->clear();
        player.pmText.clear();
    } else {
        player.buddy = false;
        player.ignored = false;
    }
    player.setMuted(isMutedAccount(player.account));
}

void setPlayerMuted(TServerPlayer* player, bool muted) {
    TScriptUniverse* universe = currentUniverse;
    if (!player || !universe || !universe->allPlayers) return;
    // The pointer is only compared here; the player's own fields are touched once the list is
    // known to hold it.
    if (universe->allPlayers->indexOf(static_cast<TKelnoVar*>(player)) < 0) return;
    player->setMuted(muted);
    updateMutedAccount(player->account, muted);
}

void registerPlayerSocialFunctions() {
    new TScriptProperty("Zerazuzev_updatePlayerMuted", 'v', "ob", updatePlayerMutedFunction);
}
