// Construction, teardown, the attribute accessors and the changed flags of the local player.
//
// Every setter of a value the server keeps compares first and marks the attribute's changed flag
// only when the value really changes, so that the next attribute message carries exactly what
// moved since the last one.
#include "player/TPlayer.h"
#include "player/hooks.h"

#include "anim/StandardAnimations.h"
#include "anim/TKelnoAni.h"
#include "base/SystemIdentifiers.h"
#include "base/TStringList.h"
#include "client/settings/ClientOptions.h"
#include "client/settings/LoginInfo.h"
#include "level/TServerLevel.h"
#include "net/TClient.h"
#include "player/TKelnoClientVar.h"
#include "scriptlib/TRegion.h"

namespace {

// An empty array of objects, as the weapon list and the selected players start.
void makeEmptyObjectArray(TKelnoVar* var) {
    if (!var) return;
    var->ensureElementList();
    var->valueKind = TKelnoVar::valueObject;
    var->arrayMarker = TKelnoVar::arrayMarkerArray;
    var->invalidateString();
}

}  // namespace

TPlayer::TPlayer(int32_t playerId) : TServerPlayer(playerId) {
    classTable = table();
    changedFlags.fill(false);

    // "client" reports every write to the server; "clientr" is the server's and stays plain.
    if (THashList* table = ownVariables()) {
        clientVars = new TKelnoClientVar(TString("client"));
        table->add(clientVars);
    }
    clientrVars = createVar(TString("clientr"));
    clientSideActions = new TList;

    // Again, now that the setters are this object's: they fill its own fields and mark what the
    // reset changed (hearts, bombs, arrows and glove power from their local starting values).
    setDefaultLook();

    // A language chosen on this device wins over the model's default; the server must hear it.
    // (After the reset, which would put the default back.)
    const TString& clientLanguage = clientOptions().currentLanguage;
    if (language != clientLanguage) {
        language = clientLanguage;
        markChanged(52);
    }

    account = loginAccountName();
    isLocalPlayer = true;
    setNick(loginNickname());
    platform = platformName();

    markChanged(33);
    markChanged(75);
    markChanged(76);
    drawFlags = 63;

    worldDirtyRegion = new TRegion;
    screenDirtyRegion = new TRegion;
    mapPlayers = new TList;

    selectedlistplayers = createVar(TString("selectedlistplayers"));
    makeEmptyObjectArray(selectedlistplayers);
    weapons = createVar(TString("weapons"));
    makeEmptyObjectArray(weapons);

    menuPage = MenuPage::none;
    setSignText(TString(), false, nullptr);
    selectWeapon(-1);
    selectedWeapon = -1;
    selectedWeaponName = TString();
    selectedSword = -1;

    setActive(true);
    setAni(TString("idle"));

    resetStartingHearts();
    setKelnats(0);
    setBombsCount(10);
    setArrows(5);
    setGlovePower(1);
    defaultwalkspeed = 0.5;
}

TPlayer::~TPlayer() {
    // An NPC lifted off a level and never put back is in no list that would free it.
    releaseCarriedNPC();
    if (level) level->deleteProjectilesAndEffects();
    // The local player is the connection's reason to exist: it goes with the player.
    delete currentClient();

    // The weapons a game server gave go with the player; the protected ones stay with the script
    // world that registered them.
    clearWeapons();
    playerViews().playerGone(*this);
    delete emoticon;
    emoticon = nullptr;
    deleteInlineImages();
    delete inlineImages;
    inlineImages = nullptr;
    delete mapPlayers;
    mapPlayers = nullptr;
    // The selected players are other objects' players: only the references go.
    if (selectedlistplayers) selectedlistplayers->clearArray();
    clearClientSideActions();
    delete clientSideActions;
    clientSideActions = nullptr;
    delete worldDirtyRegion;
    worldDirtyRegion = nullptr;
    delete screenDirtyRegion;
    screenDirtyRegion = nullptr;
    delete minimapLevels;
    minimapLevels = nullptr;
    // clientVars, clientrVars, weapons and selectedlistplayers are entries of the variable
    // table, which the script object deletes with its variables.
}

void TPlayer::setlocalx(double value) {
    if (value != getlocalx()) markChanged(78);
    TServerPlayer::setlocalx(value);
}

void TPlayer::setlocaly(double value) {
    if (value != getlocaly()) markChanged(79);
    TServerPlayer::setlocaly(value);
}

void TPlayer::setz(double value) {
    // The own height, not the host's that getz may read: the same height costs nothing.
    if (value == z) return;
    markChanged(80);
    TServerPlayer::setz(value);
}

void TPlayer::onNewAnimation() {
    TServerPlayer::onNewAnimation();
    markChanged(10);
}

void TPlayer::onKaniAttributeChanged(int index) {
    TServerPlayer::onKaniAttributeChanged(index);
    // ATTR1..5 are ids 37..41, ATTR6..9 46..49, ATTR10..30 54..74.
    if (index >= 1 && index <= 5) {
        markChanged(36 + index);
    } else if (index >= 6 && index <= 9) {
        markChanged(40 + index);
    } else if (index >= 10 && index <= 30) {
        markChanged(44 + index);
    }
}

void TPlayer::onKaniStepChanged() {
    TServerPlayer::onKaniStepChanged();
    // Only the classic sprite animation's step is part of the sent sprite code.
    if (TKelnoAni* ani = getAni(); ani && ani->standardType == standard_type::def) markChanged(17);
}

void TPlayer::setdir(int value) {
    if (value != getdir()) markChanged(17);
    TServerPlayer::setdir(value);
}

void TPlayer::onUpdateColors() {
    TServerPlayer::onUpdateColors();
    markChanged(13);
}

void TPlayer::setBodyImage(const TString& name, bool fromServer) {
    if (name != bodyimg) markChanged(35);
    TServerPlayer::setBodyImage(name, fromServer);
}

void TPlayer::setHeadImage(const TString& name) {
    if (name != headimg) markChanged(11);
    TServerPlayer::setHeadImage(name);
}

void TPlayer::setHP(double value) {
    if (value != hp) markChanged(2);
    hp = value;
}

void TPlayer::setMaxHP(int32_t value) {
    if (value != maxhp) markChanged(1);
    maxhp = value;
}

void TPlayer::setKelnats(int32_t value) {
    if (value != kelnats) markChanged(3);
    kelnats = value;
}

void TPlayer::setBombsCount(int32_t value) {
    if (value != bombs) markChanged(5);
    bombs = value;
}

void TPlayer::setArrows(int32_t value) {
    if (value != darts) markChanged(4);
    darts = value;
}

void TPlayer::setGlovePower(int32_t value) {
    if (value != glovepower) markChanged(6);
    glovepower = value;
}

void TPlayer::setSwordPower(int32_t value) {
    if (value != swordpower) markChanged(8);
    swordpower = value;
}

void TPlayer::setShieldPower(int32_t value) {
    if (value != shieldpower) markChanged(9);
    shieldpower = value;
}

void TPlayer::setAlignment(int32_t value) {
    if (value != ap) markChanged(32);
    ap = value;
}

void TPlayer::setMagicPoints(int32_t value) {
    if (value != mp) markChanged(26);
    mp = value;
}

void TPlayer::setCarrySprite(int32_t value) {
    if (value != carrySprite) markChanged(19);
    carrySprite = value;
}

void TPlayer::markChanged(int attributeId) {
    if (attributeId >= 0 && attributeId < kAttributeCount)
        changedFlags[static_cast<size_t>(attributeId)] = true;
}

bool TPlayer::isChanged(int attributeId) const {
    return attributeId >= 0 && attributeId < kAttributeCount &&
           changedFlags[static_cast<size_t>(attributeId)];
}

void TPlayer::clearChanged(int attributeId) {
    if (attributeId >= 0 && attributeId < kAttributeCount)
        changedFlags[static_cast<size_t>(attributeId)] = false;
}

void TPlayer::setActionState(int32_t state) {
    if (state != actionState) markChanged(17);
    actionState = state;
}

void TPlayer::setCarrying(bool value) {
    if (value == carrying) return;
    carrying = value;
    markChanged(19);
}

void TPlayer::setCarriedNPC(TKelnoVar* npc) {
    if (npc == carriedNPC) return;
    carriedNPC = npc;
    // Whoever names another NPC now, the lift's ownership of the old one ends here.
    carriedNPCLifted = false;
    markChanged(24);
}

void TPlayer::markOptionsChanged() {
    markChanged(33);
}

void TPlayer::setLanguage(const TString& text) {
    if (text == language) return;
    language = text;
    markChanged(52);
}

void TPlayer::setMapLevelX(int32_t column) {
    if (column == mapLevelX) return;
    mapLevelX = column;
    markChanged(43);
}

void TPlayer::setMapLevelY(int32_t row) {
    if (row == mapLevelY) return;
    mapLevelY = row;
    markChanged(44);
}
