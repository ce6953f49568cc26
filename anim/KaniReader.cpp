#include "anim/KaniReader.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "anim/TKelnoAni.h"
#include "base/FileSystem.h"
#include "base/Log.h"
#include "base/TStringList.h"
#include "script/ScriptConversions.h"

namespace {

bool isBlank(char c) {
    return c == ' ' || static_cast<unsigned char>(c) == 0xA0;
}

// The bounds of bytes[from..to) without blanks at either end.
void trimRange(const char* bytes, int& from, int& to) {
    while (from < to && isBlank(bytes[from])) ++from;
    while (to > from && isBlank(bytes[to - 1])) --to;
}

int32_t addSaturated(int32_t a, int64_t b, bool& cut) {
    const int64_t sum = int64_t(a) + b;
    if (sum > std::numeric_limits<int32_t>::max()) {
        cut = true;
        return std::numeric_limits<int32_t>::max();
    }
    if (sum < std::numeric_limits<int32_t>::min()) {
        cut = true;
        return std::numeric_limits<int32_t>::min();
    }
    return static_cast<int32_t>(sum);
}

// Whether text begins with the literal prefix (no text made for the literal: this runs for every
// placement piece).
template <int N>
bool beginsWith(const TString& text, const char (&prefix)[N]) {
    return text.length() >= N - 1 && std::memcmp(text.text(), prefix, N - 1) == 0;
}

float realOf(const TString& text) {
    return scriptNumberToFloat(text.toDouble());
}

}  // namespace

TString TKelnoAni::loadFromText(const TStringList* lines) {
    if (!lines) return TString();
    KaniReader reader(*this);
    return reader.read(*lines);
}

KaniReader::~KaniReader() {
    // A step still open when reading stopped was never handed to the animation.
    delete step_;
}

const TString& KaniReader::word(int i) const {
    static const TString& none = *new TString;
    return i >= 0 && i < wordCount_ ? words_[static_cast<size_t>(i)] : none;
}

void KaniReader::split(const char* bytes, int length) {
    wordCount_ = 0;
    int start = 0;
    while (start <= length) {
        int end = start;
        while (end < length && bytes[end] != ' ') ++end;
        int from = start, to = end;
        trimRange(bytes, from, to);
        if (to > from) {
            if (static_cast<size_t>(wordCount_) == words_.size()) words_.emplace_back();
            words_[static_cast<size_t>(wordCount_++)].assignBytes(bytes + from, to - from);
        }
        start = end + 1;
    }
}

void KaniReader::noteCut(const char* what) {
    if (!firstCut_) {
        firstCut_ = what;
        firstCutLine_ = lineNumber_;
    }
}

TString KaniReader::read(const TStringList& lines) {
    for (int i = 0; i < lines.count(); ++i) {
        const TString& line = lines.at(i);
        lineNumber_ = i + 1;
        if (line.isEmpty()) continue;
        readLine(line);
    }
    const bool openBlock = inAni_ || inScript_ || inActor_;
    if (step_) {
        delete step_;
        step_ = nullptr;
        stepPlacements_.clear();
        stepEnds_.clear();
    }
    if (openBlock) {
        logError(ani_.getLogName() + ": the file ends inside " +
                     (inAni_      ? "an ANI block; its open step is dropped"
                      : inScript_ ? "a SCRIPT block"
                                  : "an ACTOR"),
                 "anim");
    }
    if (firstCut_) {
        TString message = ani_.getLogName() + ": line ";
        message += firstCutLine_;
        message += ": ";
        message += firstCut_;
        message += " cut to its range";
        logError(message, "anim");
    }
    return script_;
}

void KaniReader::readLine(const TString& line) {
    if (inAni_) {
        readAniLine(line);
        return;
    }
    if (inScript_) {
        if (line.trim() == "SCRIPTEND") {
            inScript_ = false;
        } else {
            script_ += line;
            script_ += '\n';
        }
        return;
    }
    split(line.text(), line.length());
    if (wordCount_ == 0) return;
    if (inMovie_) {
        readMovieLine(line);
        return;
    }
    readHeader();
}

void KaniReader::readHeader() {
    const TString& keyword = word(0);
    const int args = wordCount_ - 1;
    TKelnoAni& ani = ani_;

    if (keyword == "SPRITE") {
        if (args < 6) return;
        auto* sprite = new TKelnoAniSprite(word(1).toInt());
        sprite->setImage(word(2));
        sprite->x = word(3).toInt();
        sprite->y = word(4).toInt();
        sprite->width = word(5).toInt();
        sprite->height = word(6).toInt();
        for (int i = 7; i < wordCount_; ++i) {
            if (i > 7) sprite->description += ' ';
            sprite->description += word(i);
        }
        ani.appendSprite(sprite);
    } else if (keyword == "ATTACHSPRITE" || keyword == "ATTACHSPRITE2") {
        if (args < 4) return;
        TKelnoAniSprite* parent = ani.getSprite(word(1).toInt());
        TKelnoAniSprite* child = ani.getSprite(word(2).toInt());
        if (!parent || !child) return;
        TKelnoSpriteAttachment* attachment = parent->insertAttachment(-1);
        attachment->setSprite(child);
        attachment->dx = word(3).toInt();
        attachment->dy = word(4).toInt();
        attachment->behind = keyword.length() == 13;
    } else if (keyword == "COLOREFFECT") {
        if (args < 5) return;
        if (TKelnoAniSprite* sprite = ani.getSprite(word(1).toInt())) {
            sprite->red = realOf(word(2));
            sprite->green = realOf(word(3));
            sprite->blue = realOf(word(4));
            sprite->alpha = realOf(word(5));
        }
    } else if (keyword == "ZOOMEFFECT" || keyword == "ROTATEEFFECT" || keyword == "STRETCHXEFFECT" ||
               keyword == "STRETCHYEFFECT" || keyword == "EFFECTMODE") {
        if (args < 2) return;
        TKelnoAniSprite* sprite = ani.getSprite(word(1).toInt());
        if (!sprite) return;
        const double value = word(2).toDouble();
        switch (keyword.charAt(0) == 'Z'   ? 0
                : keyword.charAt(0) == 'R' ? 1
                : keyword.charAt(0) == 'E' ? 4
                : keyword.charAt(7) == 'X' ? 2
                                           : 3) {
            case 0:
                sprite->zoom = scriptNumberToFloat(value);
                break;
            case 1:
                sprite->rotation = scriptNumberToFloat(value);
                break;
            case 2:
                sprite->stretchx = scriptNumberToFloat(value);
                break;
            case 3:
                sprite->stretchy = scriptNumberToFloat(value);
                break;
            default:
                // A byte without the range check of the script property: the low byte is kept.
                sprite->mode = static_cast<uint8_t>(static_cast<uint32_t>(scriptNumberToInt(value)) & 0xFF);
                break;
        }
    } else if (keyword == "ANI") {
        inAni_ = true;
        ani.movie = false;
    } else if (keyword == "SCRIPT") {
        inScript_ = true;
    } else if (keyword == "MOVIE") {
        ani.movie = true;
        inMovie_ = true;
        actor_ = nullptr;
        inActor_ = false;
    } else if (keyword == "LOOP") {
        ani.loop = true;
    } else if (keyword == "CONTINUOUS") {
        ani.continuous = true;
    } else if (keyword == "SINGLEDIRECTION") {
        ani.singledirection = true;
        directionCount_ = 1;
    } else if (keyword == "SETBACKTO") {
        ani.setbackto = args >= 1 ? word(1) : TString();
    } else if (keyword == "FRAMES") {
        if (args >= 1) ani.frameCount = word(1).toInt();
    } else if (keyword == "DEFAULTHEAD") {
        if (args >= 1) ani.defaultHead = getLowerFileName(word(1));
    } else if (keyword == "DEFAULTBODY") {
        if (args >= 1) ani.defaultBody = getLowerFileName(word(1));
    } else if (keyword.startsWith("DEFAULTPARAM")) {
        const int n = keyword.subString(12).toInt();
        if (args >= 1 && n >= 1 && n <= TKelnoAni::defaultParamCount) ani.defaultParams[n - 1] = word(1);
    } else if (keyword.startsWith("DEFAULTATTR")) {
        const int n = keyword.subString(11).toInt();
        if (args >= 1 && n >= 1 && n <= TKelnoAni::defaultAttrCount) ani.defaultAttrs[n - 1] = word(1);
    } else if (keyword == "LAYER") {
        if (args < 1) return;
        const int32_t n = word(1).toInt();
        bool cut = false;
        ani.layerCode = n == 3 ? 8 : n < 3 ? addSaturated(n, -1, cut) : addSaturated(n, 6, cut);
        if (cut) noteCut("LAYER");
    } else if (keyword == "ANTIALIAS") {
        ani.antialias = true;
    }
}

void KaniReader::readAniLine(const TString& line) {
    const char* bytes = line.text();
    int from = 0, to = line.length();
    trimRange(bytes, from, to);
    const int length = to - from;
    const char* trimmed = bytes + from;
    auto startsWith = [&](const char* prefix, int n) {
        return length >= n && std::memcmp(trimmed, prefix, n) == 0;
    };

    if (length == 6 && startsWith("ANIEND", 6)) {
        closeStep(true);
        inAni_ = false;
        return;
    }
    if (startsWith("WAIT", 4)) {
        if (!step_) return;
        split(trimmed, length);
        if (wordCount_ < 2) return;
        bool cut = false;
        step_->delay = addSaturated(step_->delay, word(1).toInt(), cut);
        if (cut) noteCut("WAIT");
        return;
    }
    if (startsWith("PLAYSOUND", 9)) {
        if (!step_) return;
        split(trimmed, length);
        if (wordCount_ < 2) return;
        auto* sound = new TKelnoAniSound;
        sound->sound = word(1);
        sound->delay = step_->delay;
        sound->dx = 1.5;
        sound->dy = 2.0;
        if (wordCount_ >= 4) {
            sound->dx = word(2).toDouble();
            sound->dy = word(3).toDouble();
        }
        step_->addSound(sound);
        return;
    }
    readDirectionLine(line);
}

void KaniReader::readDirectionLine(const TString& line) {
    const char* bytes = line.text();
    const int length = line.length();
    bool direction = false;
    int start = 0;
    while (start <= length) {
        int end = start;
        while (end < length && bytes[end] != ',') ++end;
        split(bytes + start, end - start);
        start = end + 1;
        if (wordCount_ != 3) continue;

        const TString& spriteWord = word(0);
        int32_t param = -1, attr = -1;
        TKelnoAniSprite* sprite = nullptr;
        if (beginsWith(spriteWord, "PARAM")) {
            param = spriteWord.subString(5).toInt();
        } else if (beginsWith(spriteWord, "ATTR")) {
            attr = spriteWord.subString(4).toInt();
        } else {
            sprite = ani_.getSprite(spriteWord.toInt());
        }
        if (param < 1 && attr < 1 && !sprite) continue;
        if (placements_ >= kMaxPlacements) {
            if (!placementsRefused_) {
                TString message = ani_.getLogName() + ": line ";
                message += lineNumber_;
                message += ": more than ";
                message += kMaxPlacements;
                message += " sprite placements; the others are not read";
                logError(message, "anim");
                placementsRefused_ = true;
            }
            continue;
        }
        ++placements_;

        if (!direction) {
            // The first kept placement makes the line a direction: a full step is handed over
            // and a new one begins.
            if (step_ && openDirections() >= directionCount_) closeStep(false);
            if (!step_) step_ = new TKelnoAniStep;
            stepEnds_.push_back(static_cast<int32_t>(stepPlacements_.size()));
            direction = true;
        }
        stepPlacements_.push_back({sprite, param, attr, word(1).toInt(), word(2).toInt()});
        stepEnds_.back() = static_cast<int32_t>(stepPlacements_.size());
    }
}

void KaniReader::closeStep(bool dropIncomplete) {
    if (!step_) return;
    if (dropIncomplete && openDirections() < directionCount_) {
        delete step_;
    } else {
        step_->setPlacements(stepPlacements_, stepEnds_);
        ani_.appendStep(step_);
    }
    step_ = nullptr;
    stepPlacements_.clear();
    stepEnds_.clear();
}

void KaniReader::readMovieLine(const TString& line) {
    const TString& keyword = word(0);
    if (keyword == "ACTOR") {
        if (wordCount_ >= 3) {
            const int32_t kind = kaniActorKindOf(word(1));
            if (kind >= 0) {
                auto* actor = new TKelnoAniActor(kind);
                actor->name = word(2);
                ani_.addActor(actor);
                actor_ = actor;
            }
        }
        inActor_ = true;
    } else if (keyword == "ACTOREND") {
        actor_ = nullptr;
        inActor_ = false;
    } else if (keyword == "FRAME") {
        if (!inActor_ || !actor_ || wordCount_ < 3) return;
        auto* frame = new TKelnoAniActorFrame(word(1).toInt());
        frameParams_.clear();
        const int at = line.indexOf(word(1));
        const char* bytes = line.text();
        const int length = line.length();
        int start = at < 0 ? length : at + word(1).length();
        while (start <= length) {
            int end = start;
            while (end < length && bytes[end] != ',') ++end;
            int from = start, to = end;
            trimRange(bytes, from, to);
            if (to > from) frameParams_.add(frameParam(bytes + from, to - from));
            start = end + 1;
        }
        frame->params = frameParams_;
        frameParams_.clear();
        actor_->addFrame(frame);
    }
}

TString KaniReader::frameParam(const char* bytes, int length) {
    // FNV-1a: short texts, and only this read's own table depends on it. A file can make texts
    // whose hashes meet, so a search looks at kMaxProbes slots at most: a text not found there
    // gets a buffer of its own (it is only not shared), and a read stays linear.
    constexpr size_t kMaxProbes = 32;
    uint32_t hash = 2166136261u;
    for (int i = 0; i < length; ++i) hash = (hash ^ static_cast<unsigned char>(bytes[i])) * 16777619u;
    if (static_cast<size_t>(frameParamCount_ + 1) * 2 > frameParamSlots_.size()) {
        std::vector<FrameParamSlot> old(std::max<size_t>(frameParamSlots_.size() * 2, 64));
        old.swap(frameParamSlots_);
        frameParamCount_ = 0;
        const size_t mask = frameParamSlots_.size() - 1;
        for (FrameParamSlot& slot : old) {
            if (slot.text.isEmpty()) continue;
            size_t at = slot.hash & mask;
            for (size_t probe = 0; probe < kMaxProbes; ++probe, at = (at + 1) & mask) {
                if (!frameParamSlots_[at].text.isEmpty()) continue;
                frameParamSlots_[at] = std::move(slot);
                ++frameParamCount_;
                break;
            }
        }
    }
    const size_t mask = frameParamSlots_.size() - 1;
    size_t at = hash & mask;
    for (size_t probe = 0; probe < kMaxProbes; ++probe, at = (at + 1) & mask) {
        FrameParamSlot& slot = frameParamSlots_[at];
        if (slot.text.isEmpty()) {
            slot.hash = hash;
            slot.text = TString(bytes, length);
            ++frameParamCount_;
            return slot.text;
        }
        if (slot.hash == hash && slot.text.length() == length &&
            std::memcmp(slot.text.text(), bytes, static_cast<size_t>(length)) == 0)
            return slot.text;
    }
    return TString(bytes, length);
}
