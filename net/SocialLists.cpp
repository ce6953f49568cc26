/*
 * Keeps the process-wide lists about other players and turns them into lookups, files, packets and
 * drawing. Account names are lower-cased when they are loaded, received or muted, and again when
 * asked for, so matching ignores case. A buddy list from the server passes through
 * setBuddyAccounts, which updates the file and the flags of the online players together. Icon
 * names and icon images are rebuilt in step, so one index serves both lists. The local player's
 * chosen index is held apart from them, and a change to it marks the player's attribute for
 * sending.
 */
#include "net/SocialLists.h"

#include <span>

#include "base/FileSystem.h"
#include "base/TList.h"
#include "base/TStringList.h"
#include "base/hooks.h"
#include "client/SessionState.h"
#include "graphics/DrawOperations.h"
#include "net/TClient.h"
#include "net/hooks.h"
#include "script/ScriptNative.h"
#include "script/TScriptProperty.h"
#include "script/TScriptUniverse.h"
#include "script/hooks.h"

namespace {

// The lists are allocated once and never deleted, so code that runs during static destruction at
// exit can still use the references.
TStringList& newList() {
    return *new TStringList;
}

// The icons are 16 x 16 cells; a small one is drawn at 0.8 of that, centred in the same box.
constexpr int kIconSize = 16;
constexpr double kSmallScale = 0.8;

// An index into the icon names, or -1 after an empty list arrived. Clearing the icons does not
// touch it, so a choice survives a new list that is long enough.
int32_t chosenIcon = 0;

// Lower-cases the account asked for and not the entries, so whoever adds to an account list must
// add lower-case names.
bool inLowerCase(const TStringList& list, const TString& account) {
    return list.indexOf(account.toLower()) >= 0;
}

void loadAccounts(TStringList& list, const TString& path) {
    list.clear();
    if (!isRegularFile(path)) return;
    TStringList lines;
    lines.loadFromFile(path);
    for (int i = 0; i < lines.count(); ++i) list.add(lines.get(i).toLower());
}

// The local player sends its chosen icon as attribute 53 (the provider does nothing without one).
void markChosenIconChanged() {
    netLocalPlayer().markPlayerListIconChanged();
}

// Draws 16 x 16 pixels of an image from (sourceX, sourceY) into the icon box.
void drawIconImage(const TString& image, int x, int y, bool small, int sourceX, int sourceY) {
    if (small) {
        // The inset is 16 * 0.2 / 2 = 1.6 and the side 12.8, so 1.6 + 12.8 + 1.6 fills the
        // 16-pixel box.
        const double inset = kIconSize * (1 - kSmallScale) / 2;
        const double side = kIconSize * kSmallScale;
        // The source stays a full 16 x 16 cell, so the small icon is scaled down and not cropped.
        Draw_Image(image, x + inset, y + inset, side, side, sourceX, sourceY, kIconSize, kIconSize);
    } else {
        Draw_Image(image, x, y, kIconSize, kIconSize, sourceX, sourceY, kIconSize, kIconSize);
    }
}

TNativeValue getPlayerListIconsFunction(std::span<const TNativeValue>) {
    return TNativeValue::ofObject(machineServices().newArrayVarFromStringList(&playerListIconNames(), true));
}

}  // namespace

// --- the six lists -----------------------------------------------------------------------------

TStringList& buddyAccounts() {
    static TStringList& list = newList();
    return list;
}

TStringList& mutedAccounts() {
    static TStringList& list = newList();
    return list;
}

TStringList& ignoredAccounts() {
    static TStringList& list = newList();
    return list;
}

TStringList& staffTags() {
    static TStringList& list = newList();
    return list;
}

TStringList& playerListIconNames() {
    static TStringList& list = newList();
    return list;
}

TStringList& playerListIconImages() {
    static TStringList& list = newList();
    return list;
}

bool isBuddyAccount(const TString& account) {
    return inLowerCase(buddyAccounts(), account);
}

bool isIgnoredAccount(const TString& account) {
    return inLowerCase(ignoredAccounts(), account);
}

bool isMutedAccount(const TString& account) {
    return inLowerCase(mutedAccounts(), account);
}

// --- the account files -------------------------------------------------------------------------

TString buddyAccountsPath() {
    return getUserFolder() + "buddyaccounts.txt";
}

TString mutedAccountsPath() {
    return getUserFolder() + "mutedaccounts.txt";
}

TString ignoredAccountsPath() {
    return getUserFolder() + "ignoredaccounts.txt";
}

void loadBuddyAccounts() {
    loadAccounts(buddyAccounts(), buddyAccountsPath());
}

void loadMutedAccounts() {
    loadAccounts(mutedAccounts(), mutedAccountsPath());
}

void loadIgnoredAccounts() {
    loadAccounts(ignoredAccounts(), ignoredAccountsPath());
}

void loadAccountLists() {
    loadBuddyAccounts();
    loadMutedAccounts();
    loadIgnoredAccounts();
}

// Mode 0 writes a temporary file beside the list's and renames it over, and reports a failure.
bool saveBuddyAccounts() {
    return buddyAccounts().saveToFile(buddyAccountsPath(), 0);
}

bool saveMutedAccounts() {
    return mutedAccounts().saveToFile(mutedAccountsPath(), 0);
}

bool saveIgnoredAccounts() {
    return ignoredAccounts().saveToFile(ignoredAccountsPath(), 0);
}

void setBuddyAccounts(const TStringList* list) {
    TStringList& buddies = buddyAccounts();
    // Taken before the list is emptied, as the comparison below needs the old text. Order counts:
    // the same accounts in another order are a change, while a difference in case alone is not,
    // because the new names are lower-cased first.
    const TString before = buddies.joinTokens();
    buddies.clear();
    // The argument must not be the buddy list itself, which is already empty at this point.
    if (list) {
        for (int i = 0; i < list->count(); ++i) buddies.add(list->get(i).toLower());
    }
    if (buddies.joinTokens() == before) return;
    saveBuddyAccounts();
    TScriptUniverse* universe = currentUniverse;
    // Without a universe the list and the file are already up to date, and there are no online
    // players to mark.
    if (!universe || !universe->allPlayers) return;
    const TList& players = *universe->allPlayers;
    for (int i = 0; i < players.count(); ++i) {
        auto* player = static_cast<TServerPlayer*>(players.get(i));
        // The flag is set for every online player, not just for new buddies, so accounts dropped
        // from the list lose it as well.
        netActors().setBuddy(player, isBuddyAccount(netActors().account(player)));
    }
}

void sendBuddyList() {
    if (TClient* client = currentClient())
        client->sendText("KelnoEngine", "lister", "buddylist", buddyAccounts().joinTokens());
}

bool updateMutedAccount(const TString& account, bool muted) {
    TStringList& list = mutedAccounts();
    const TString lower = account.toLower();
    const int index = list.indexOf(lower);
    // Leaves when the wish matches the list. Past this line, muting means the account is absent
    // and can be added without a duplicate, and unmuting means index is valid for the removal.
    if (muted == (index >= 0)) return false;
    if (muted) {
        list.add(lower);
    } else {
        list.remove(index);
    }
    // A failed write returns false, yet the list in memory keeps the change.
    return saveMutedAccounts();
}

// --- staff tags ----------------------------------------------------------------------------------

void initStaffTags() {
    TStringList& tags = staffTags();
    // Emptied first, so a repeated call does not add the defaults twice.
    tags.clear();
    for (const char* tag : {"Coder)", "RC)", "LAT)", "Admin)", "GP", "Senior GP", "FAQ"}) tags.add(tag);
}

void setStaffTags(const TString& data) {
    staffTags().loadTokens(data);
}

bool isStaffGuild(const TString& guild) {
    // The added ")" is what lets a tag demand a whole name. "Coder" becomes "Coder)" and matches
    // the tag "Coder)", while "Coders" becomes "Coders)" and does not; "GP Team" matches through
    // the open tag "GP".
    const TString closed = guild + ")";
    const TStringList& tags = staffTags();
    for (int i = 0; i < tags.count(); ++i) {
        if (closed.startsWith(tags.get(i))) return true;
    }
    return false;
}

// --- player-list icons ---------------------------------------------------------------------------

int32_t chosenPlayerListIcon() {
    return chosenIcon;
}

void setPlayerListIcons(const TString& names) {
    // Both lists must be emptied: the loop below appends to the images, and leftovers would shift
    // them against the names.
    clearPlayerListIcons();
    TStringList& iconNames = playerListIconNames();
    iconNames.tokenize(names, ",");
    for (int i = 0; i < iconNames.count(); ++i)
        playerListIconImages().add("plisticon" + getLowerFileName(iconNames.get(i)) + ".png");
    // With three names a choice of 4 becomes 2, and with none a choice of 0 becomes -1. A choice
    // of -1 always returns here, so repeated empty lists do not mark the attribute again.
    if (chosenIcon < iconNames.count()) return;
    chosenIcon = iconNames.count() - 1;
    markChosenIconChanged();
}

void clearPlayerListIcons() {
    playerListIconNames().clear();
    playerListIconImages().clear();
}

void setPlayerListIcon(int32_t index) {
    // Choosing the same icon again sends nothing.
    if (index == chosenIcon) return;
    chosenIcon = index;
    markChosenIconChanged();
}

// Picks one picture in order of precedence: the waiting-message marker, then the player's icon or
// map icon. Each branch draws at most one of them and returns.
void drawPlayerListIcon(int x, int y, TServerPlayer* player, bool small, bool showMessages) {
    NetActors& actors = netActors();
    if (!player || actors.playerId(player) <= 0) return;
    if (showMessages && !statusimage.isEmpty()) {
        int markerX = 0;
        int markerY = 0;
        // A negative markerX counts as no marker, and drawing goes on with the icons below.
        if (actors.pmWaitingMarker(player, markerX, markerY) && markerX >= 0) {
            drawIconImage(statusimage, x, y, small, markerX, markerY);
            return;
        }
    }
    // Used for map icons alone; drawIconImage works out its own scaling from the small flag.
    const double zoom = small ? kSmallScale : 1.0;
    const int icon = actors.playerListIcon(player);
    const TStringList& images = playerListIconImages();
    const MapIconState mapIcon = actors.mapIconState(player);
    // The index belongs to another player and may not fit the current list, for example after the
    // server sent a shorter one. The map icon then stands in, unless its state is none.
    if (icon < 0 || icon >= images.count()) {
        if (mapIcon != MapIconState::none) actors.drawMapIcon(player, x, y, zoom);
        return;
    }
    // Icon 0 is the plain "Online": a player's own map icon says more, when it shows anything.
    if (icon > 0 || mapIcon != MapIconState::drawn) {
        // Reached by an icon above 0, or by icon 0 when the map icon would show nothing. An empty
        // image name leaves the box empty and does not fall back to the map icon.
        const TString image = images.get(icon);
        if (!image.isEmpty()) drawIconImage(image, x, y, small, 0, 0);
        return;
    }
    // What remains is icon 0 with a map icon that does draw.
    actors.drawMapIcon(player, x, y, zoom);
}

void onStaffTagsPacket(TClient&, const TString& data) {
    setStaffTags(data);
}

void onPlayerListIconsPacket(TClient&, const TString& data) {
    setPlayerListIcons(data);
}

void registerSocialListFunctions() {
    new TScriptProperty("getPlayerListIcons", 'o', "", getPlayerListIconsFunction);
}
