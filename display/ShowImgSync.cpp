// The show-image message: for each show-image its index character (index + 42) and the
// attributes that changed, each its id + 32 and the encoder's value; a lone ")" first marks the
// whole set, after which receivers drop what it does not name.
#include "display/ShowImgSync.h"

#include <array>
#include <cmath>
#include <vector>

#include "anim/TKaniObject.h"
#include "base/Log.h"
#include "client/hooks.h"
#include "display/TShowImg.h"
#include "net/TClient.h"
#include "player/TPlayer.h"

namespace {

// Show-image indices that travel: 0..199.
constexpr int32_t kIndexCount = 200;
// Partial messages between two whole sets.
constexpr int32_t kFullResendInterval = 100;
constexpr char kFullSetMarker = ')';
constexpr int32_t kIndexCharOffset = 42;
// Attribute ids and value bytes travel as themselves + 32.
constexpr int32_t kByteOffset = 32;

char indexChar(int32_t index) {
    return static_cast<char>(index + kIndexCharOffset);
}

void appendAttribute(TString& out, int32_t attribute, const TString& value) {
    out += static_cast<char>(attribute + kByteOffset);
    out += value;
}

// The half-tile a place lies in: what a receiver sees change. NaN counts as 0.
double halfStep(double value) {
    const double step = std::floor(2 * value + 0.5 + 0.0001);
    return std::isnan(step) ? 0 : step;
}

// The current show-images, one per index, the first found winning.
struct Current {
    std::array<TShowImg*, kIndexCount> byIndex{};
    std::vector<TShowImg*> inOrder;

    void take(TShowImg* showImg) {
        if (!showImg || showImg->index < 0 || showImg->index >= kIndexCount) return;
        TShowImg*& slot = byIndex[static_cast<size_t>(showImg->index)];
        if (slot) return;
        slot = showImg;
        inOrder.push_back(showImg);
    }
};

TKaniObject* weaponAt(TPlayer& player, int32_t position) {
    if (!player.weapons || position < 0 || position >= player.weapons->getArraySize()) return nullptr;
    return dynamic_cast<TKaniObject*>(player.weapons->getArrayCellObject(position));
}

// The emoticon first (it is index 0), then the weapons: the selected one, the sword a
// server-controlled player holds, then the list in order.
Current collect(TPlayer& player) {
    Current current;
    current.take(dynamic_cast<TShowImg*>(player.emoticon));

    std::vector<TKaniObject*> weapons;
    auto add = [&weapons](TKaniObject* weapon) {
        if (!weapon || TShowImgList(weapon->showImgs).count() == 0) return;
        for (TKaniObject* known : weapons)
            if (known == weapon) return;
        weapons.push_back(weapon);
    };
    add(weaponAt(player, player.selectedWeapon));
    if (serverControlsMovement()) add(weaponAt(player, player.selectedSword));
    for (int32_t i = 0; player.weapons && i < player.weapons->getArraySize(); ++i) add(weaponAt(player, i));

    for (TKaniObject* weapon : weapons) {
        const TShowImgList list(weapon->showImgs);
        for (int32_t i = 0; i < list.count(); ++i) current.take(list.get(i));
    }
    return current;
}

TString encoded(TShowImg* showImg, TPlayer& player, int32_t attribute) {
    return TShowImg::encodeAttribute(showImg, &player, attribute);
}

bool holdsLineFeed(const TString& text) {
    return text.indexOf('\n') >= 0;
}

bool coloured(const TShowImg_Values& values) {
    return values.red != 1.0f || values.green != 1.0f || values.blue != 1.0f || values.alpha != 1.0f;
}

bool hasPartRect(TShowImg* showImg) {
    auto* picture = showImg->valuesAs<TShowImg_Image>();
    return picture && picture->part.partw > 0 && picture->part.parth > 0;
}

// What changed against the record; empty when nothing did.
TString changesOf(TShowImg* showImg, const SentShowImg& sent, const TString& mainText, TPlayer& player) {
    TString changes;
    if (mainText != sent.mainText) appendAttribute(changes, TShowImg::kAttrImage, mainText);
    if (showImg->layer != sent.layer)
        appendAttribute(changes, TShowImg::kAttrLayer, encoded(showImg, player, TShowImg::kAttrLayer));
    if (halfStep(showImg->getlocalx()) != halfStep(sent.x))
        appendAttribute(changes, TShowImg::kAttrX, encoded(showImg, player, TShowImg::kAttrX));
    if (halfStep(showImg->getlocaly()) != halfStep(sent.y))
        appendAttribute(changes, TShowImg::kAttrY, encoded(showImg, player, TShowImg::kAttrY));
    if (halfStep(showImg->getz()) != halfStep(sent.z))
        appendAttribute(changes, TShowImg::kAttrZ, encoded(showImg, player, TShowImg::kAttrZ));
    const struct {
        int32_t attribute;
        const TString& sentText;
    } texts[] = {{TShowImg::kAttrPartRect, sent.shapeText},
                 {TShowImg::kAttrColor, sent.colorText},
                 {TShowImg::kAttrZoom, sent.zoomText}};
    for (const auto& text : texts) {
        const TString now = encoded(showImg, player, text.attribute);
        if (now != text.sentText) appendAttribute(changes, text.attribute, now);
    }
    return changes;
}

// A show-image the receivers do not know yet: its string and whatever differs from a new one.
TString announcementOf(TShowImg* showImg, const TString& mainText, TPlayer& player) {
    TString out;
    appendAttribute(out, TShowImg::kAttrImage, mainText);
    if (showImg->layer != TShowImg::kDefaultLayer)
        appendAttribute(out, TShowImg::kAttrLayer, encoded(showImg, player, TShowImg::kAttrLayer));
    appendAttribute(out, TShowImg::kAttrX, encoded(showImg, player, TShowImg::kAttrX));
    appendAttribute(out, TShowImg::kAttrY, encoded(showImg, player, TShowImg::kAttrY));
    if (showImg->getz() != 0)
        appendAttribute(out, TShowImg::kAttrZ, encoded(showImg, player, TShowImg::kAttrZ));
    if (hasPartRect(showImg))
        appendAttribute(out, TShowImg::kAttrPartRect, encoded(showImg, player, TShowImg::kAttrPartRect));
    const TShowImg_Values& values = *showImg->values;
    if (coloured(values))
        appendAttribute(out, TShowImg::kAttrColor, encoded(showImg, player, TShowImg::kAttrColor));
    if (values.zoom != 1.0f)
        appendAttribute(out, TShowImg::kAttrZoom, encoded(showImg, player, TShowImg::kAttrZoom));
    // The colour-effect mode goes only with the first announcement, and only when it is not
    // the default: receivers keep what they were told.
    if (values.mode != 0)
        appendAttribute(out, TShowImg::kAttrMode, encoded(showImg, player, TShowImg::kAttrMode));
    return out;
}

SentShowImg recordOf(TShowImg* showImg, const TString& mainText, TPlayer& player) {
    SentShowImg sent;
    sent.index = showImg->index;
    sent.mainText = mainText;
    sent.x = showImg->getlocalx();
    sent.y = showImg->getlocaly();
    sent.z = showImg->getz();
    sent.layer = showImg->layer;
    sent.shapeText = encoded(showImg, player, TShowImg::kAttrPartRect);
    sent.colorText = encoded(showImg, player, TShowImg::kAttrColor);
    sent.zoomText = encoded(showImg, player, TShowImg::kAttrZoom);
    return sent;
}

}  // namespace

bool sendShowImgChanges(TPlayer& player) {
    TClient* client = currentClient();
    if (!client) return false;

    const Current current = collect(player);
    // The connection refuses a packet holding a line feed, and only the image string can hold
    // one: such a show-image stays out of the message and out of the records, so receivers are
    // never counted as told what they never got.
    std::array<TString, kIndexCount> mainTexts;
    std::array<bool, kIndexCount> withheld{};
    bool anySendable = false;
    bool newlyWithheld = false;
    // What the last call withheld (game thread only): the line is logged when a show-image starts
    // to be withheld, not on every call that finds it still so.
    static std::array<bool, kIndexCount> withheldBefore{};
    for (TShowImg* showImg : current.inOrder) {
        const auto index = static_cast<size_t>(showImg->index);
        mainTexts[index] = encoded(showImg, player, TShowImg::kAttrImage);
        withheld[index] = holdsLineFeed(mainTexts[index]);
        anySendable = anySendable || !withheld[index];
        newlyWithheld = newlyWithheld || (withheld[index] && !withheldBefore[index]);
    }
    withheldBefore = withheld;
    if (newlyWithheld) logError("A show-image whose image string holds a line feed is not sent", "net");

    if (player.sentShowImgs.empty() && anySendable) player.showImgCounter = 0;
    const bool fullSet = --player.showImgCounter < 0;
    if (fullSet) player.showImgCounter = kFullResendInterval;

    TString message;
    std::array<bool, kIndexCount> matched{};
    if (fullSet) {
        message += kFullSetMarker;
    } else {
        for (const SentShowImg& sent : player.sentShowImgs) {
            if (sent.index < 0 || sent.index >= kIndexCount) continue;
            const auto index = static_cast<size_t>(sent.index);
            TShowImg* showImg = current.byIndex[index];
            if (!showImg) {
                // Gone: attribute 0 with an empty string (its length byte alone).
                message += indexChar(sent.index);
                appendAttribute(message, TShowImg::kAttrImage, TString(static_cast<char>(kByteOffset)));
                continue;
            }
            matched[index] = true;
            if (withheld[index]) continue;
            const TString changes = changesOf(showImg, sent, mainTexts[index], player);
            if (changes.isEmpty()) continue;
            message += indexChar(sent.index);
            message += changes;
        }
    }
    for (TShowImg* showImg : current.inOrder) {
        const auto index = static_cast<size_t>(showImg->index);
        if (matched[index] || withheld[index]) continue;
        message += indexChar(showImg->index);
        message += announcementOf(showImg, mainTexts[index], player);
    }

    const bool sent = !message.isEmpty();
    if (sent) client->sendShowImg(message);

    player.sentShowImgs.clear();
    for (TShowImg* showImg : current.inOrder) {
        const auto index = static_cast<size_t>(showImg->index);
        if (!withheld[index]) player.sentShowImgs.push_back(recordOf(showImg, mainTexts[index], player));
    }
    return sent;
}
