// The show-image record parser (ShowImgRecords.h) and packet 166.
#include "display/ShowImgRecords.h"

#include <algorithm>
#include <vector>

#include "actors/TServerNPC.h"
#include "actors/TServerPlayer.h"
#include "actors/hooks.h"
#include "base/Seam.h"
#include "base/THashList.h"
#include "base/TList.h"
#include "base/TString.h"
#include "display/MapIcons.h"
#include "display/TShowImg.h"
#include "display/TShowImgValues.h"
#include "level/TServerLevel.h"
#include "net/Dispatch.h"
#include "net/TClient.h"
#include "net/Wire.h"

namespace {

constexpr int kCompleteMarker = ')';
constexpr int kIndexOffset = 42;
constexpr int kIdOffset = 32;
constexpr int kLastAttribute = 9;

// The attribute ids beyond those TShowImg encodes.
constexpr int kAttrIgnored = 9;
// Layer 9 is no draw layer (the world layers end at 8, the light layer, the screen's start at 10).
constexpr int32_t kMissingLayer = 9;
constexpr int32_t kLightLayer = 8;
// Attribute 4's value that carries a rectangle, and how many characters that takes from the id on.
constexpr int kPartRectGiven = 1;
constexpr int kPartRectCharacters = 8;
constexpr int kPartRectClear = 0;
// Attribute 5: the id and four colour characters.
constexpr int kColorCharacters = 5;
constexpr float kColorScale = 200.0f;
constexpr float kZoomScale = 10.0f;
constexpr double kZOffset = 50.0;
// Half tiles on world layers, two pixels a step on screen layers.
constexpr double kWorldStep = 0.5;
constexpr double kScreenStep = 2.0;
// An NPC id's characters in packet 166.
constexpr int kNpcIdCharacters = 3;
constexpr int32_t kFirstGlobalNpcId = 1000;
constexpr int kNpcShowImgsPacket = 166;

// A cursor over the record: a character past the end reads as code 0 and is never touched.
class Cursor {
public:
    Cursor(const char* data, int length) : data_(data), length_(data ? std::max(length, 0) : 0) {}
    bool atEnd() const { return pos_ >= length_; }
    int remaining() const { return length_ - pos_; }
    int code(int offset = 0) const {
        const int at = pos_ + offset;
        return at >= 0 && at < length_ ? static_cast<unsigned char>(data_[at]) : 0;
    }
    // The next character's code, consumed.
    int next() {
        const int value = code();
        skip(1);
        return value;
    }
    int byte() { return next() - kIdOffset; }
    int number2() {
        const int high = byte();
        return high * 128 + byte();
    }
    void skip(int count) { pos_ = count >= remaining() ? length_ : pos_ + std::max(count, 0); }
    void end() { pos_ = length_; }
    // A length character and that many characters. A length beyond the record takes the rest and
    // ends the record.
    TString text() {
        const int count = byte();
        if (count <= 0) return {};
        const int taken = std::min(count, remaining());
        TString value(data_ + pos_, taken);
        if (count > taken) {
            end();
        } else {
            skip(taken);
        }
        return value;
    }

private:
    const char* data_;
    int length_;
    int pos_ = 0;
};

TShowImg* showImgAt(TKaniObject& object, int position) {
    return dynamic_cast<TShowImg*>(object.showImgAt(position));
}

// Deletes the show-image (handing one with live particles to its level's fading list).
void deleteShowImg(TKaniObject& object, TShowImg* showImg) {
    const int position = object.showImgs.indexOf(showImg);
    if (position >= 0) object.deleteShowImg(position, true);
}

TShowImg* createShowImg(TServerPlayer& object, int32_t index) {
    auto* showImg = new TShowImg(object.level);
    showImg->index = index;
    showImg->owner = &object;
    TShowImgList(object.showImgs).add(showImg);
    showImg->setz(object.getz());
    return showImg;
}

// A coordinate character: half tiles from the object's level cell below the screen layers,
// pixels on them.
double coordinate(const TShowImg& showImg, int value, int32_t levelCell) {
    if (showImg.layer >= TShowImg::kFirstScreenLayer) return value * kScreenStep;
    return value * kWorldStep + levelCell * TLevelObject::kLevelSize;
}

class RecordParser {
public:
    RecordParser(TServerPlayer& object, const char* data, int length) : object_(object), in_(data, length) {}

    void run() {
        bool first = true;
        bool complete = false;
        while (!in_.atEnd()) {
            if (first && in_.code() == kCompleteMarker) {
                // The marker is read again as the index character of index -1, whose run
                // changes nothing.
                complete = true;
                first = false;
                continue;
            }
            first = false;
            const int32_t index = in_.next() - kIndexOffset;
            if (in_.atEnd()) break;
            TShowImg* showImg = TShowImgList(object_.showImgs).find(index);
            applyRun(index, showImg);
        }
        if (complete) deleteUndefined();
    }

private:
    void applyRun(int32_t index, TShowImg* showImg) {
        while (!in_.atEnd()) {
            const int id = in_.code() - kIdOffset;
            if (id > kLastAttribute) return;
            if (in_.remaining() < 2) {
                in_.end();
                return;
            }
            if (id == TShowImg::kAttrImage) {
                in_.skip(1);
                showImg = define(index, showImg, in_.text());
            } else if (!showImg || id < 0) {
                // An index without a show-image, or an id no attribute has: the id and one value
                // character.
                in_.skip(2);
            } else {
                apply(id, *showImg);
            }
        }
    }

    TShowImg* define(int32_t index, TShowImg* showImg, const TString& text) {
        if (text.isEmpty()) {
            if (showImg) {
                std::erase(defined_, showImg);
                deleteShowImg(object_, showImg);
            }
            return nullptr;
        }
        if (!showImg) {
            // The marker's index -1 and what lies below the first index make nothing.
            if (index < 0 || index > showimg_records::kMaxRecordIndex) return nullptr;
            showImg = createShowImg(object_, index);
        }
        showImg->writeString(text);
        if (std::find(defined_.begin(), defined_.end(), showImg) == defined_.end())
            defined_.push_back(showImg);
        return showImg;
    }

    void apply(int id, TShowImg& showImg) {
        const int available = in_.remaining();
        in_.skip(1);
        switch (id) {
            case TShowImg::kAttrX:
                showImg.setlocalx(coordinate(showImg, in_.byte(), object_.mapX));
                break;
            case TShowImg::kAttrY:
                showImg.setlocaly(coordinate(showImg, in_.byte(), object_.mapY));
                break;
            case TShowImg::kAttrLayer: {
                int32_t layer = in_.byte() - 1;
                if (layer == kMissingLayer) layer = kLightLayer;
                showImg.layer = layer;
                if (auto* animation = showImg.valuesAs<TShowImg_Kani>()) animation->syncPosition();
                break;
            }
            case TShowImg::kAttrPartRect: {
                const int kind = in_.byte();
                if (kind == kPartRectClear) {
                    showImg.setPartRect(0, 0, 0, 0);
                } else if (kind == kPartRectGiven) {
                    const int x = in_.number2();
                    const int y = in_.number2();
                    const int width = in_.byte();
                    const int height = in_.byte();
                    if (available >= kPartRectCharacters) showImg.setPartRect(x, y, width, height);
                }
                break;
            }
            case TShowImg::kAttrColor: {
                float color[4];
                for (float& part : color) part = static_cast<float>(in_.byte()) / kColorScale;
                if (available >= kColorCharacters) {
                    TShowImg_Values& values = *showImg.values;
                    values.red = color[0];
                    values.green = color[1];
                    values.blue = color[2];
                    values.alpha = color[3];
                }
                break;
            }
            case TShowImg::kAttrZoom:
                showImg.values->zoom = static_cast<float>(in_.byte()) / kZoomScale;
                break;
            case TShowImg::kAttrZ:
                showImg.setz(in_.byte() - kZOffset);
                showImg.zGiven = true;
                showImg.zAbsolute = true;
                break;
            case TShowImg::kAttrMode:
                showImg.values->mode = static_cast<uint8_t>(in_.byte());
                break;
            case kAttrIgnored:
            default:
                in_.skip(1);
                break;
        }
    }

    // From the last to the first, so positions not yet visited stay where they are.
    void deleteUndefined() {
        for (int position = object_.showImgs.count() - 1; position >= 0; --position) {
            TShowImg* showImg = showImgAt(object_, position);
            if (!showImg) continue;
            if (std::find(defined_.begin(), defined_.end(), showImg) == defined_.end()) {
                object_.deleteShowImg(position, true);
            }
        }
    }

    TServerPlayer& object_;
    Cursor in_;
    // The show-images an attribute 0 (re)defined, still alive.
    std::vector<TShowImg*> defined_;
};

TServerNPC* npcOfPacket(TServerLevel* level, int32_t id) {
    if (id < 1) return nullptr;
    if (id < kFirstGlobalNpcId)
        return dynamic_cast<TServerNPC*>(level->npcsById.findByHash(static_cast<uint32_t>(id)));
    return dynamic_cast<TServerNPC*>(npcTable().findByHash(static_cast<uint32_t>(id)));
}

class DisplayForActors final : public ActorsDisplay {
public:
    void applyShowImgAttributes(TServerPlayer* object, const char* data, int length) override {
        if (object) ::applyShowImgAttributes(*object, data, length);
    }
    MapIconState mapIconState(TServerPlayer* player) override { return mapIconStateOf(player); }
    void drawMapIcon(TServerPlayer* player, double x, double y, double zoom) override {
        drawMapIconOf(player, x, y, zoom);
    }
};

}  // namespace

void applyShowImgAttributes(TServerPlayer& object, const char* data, int length) {
    RecordParser(object, data, length).run();
}

void applyShowImgAttributes(TServerPlayer& object, const TString& record) {
    applyShowImgAttributes(object, record.text(), record.length());
}

void onNpcShowImgs(TClient& client, const TString& data) {
    if (!client.packetLevel || data.length() < kNpcIdCharacters) return;
    const auto id = static_cast<int32_t>(wire::readNumber(data.text(), kNpcIdCharacters));
    TServerNPC* npc = npcOfPacket(client.packetLevel, id);
    if (npc) applyShowImgAttributes(*npc, data.text() + kNpcIdCharacters, data.length() - kNpcIdCharacters);
}

void installShowImgRecords() {
    static DisplayForActors actors;
    Seam<ActorsDisplay>::install(&actors);
    setPacketHandler(kNpcShowImgsPacket, onNpcShowImgs);
}
