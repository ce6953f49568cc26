/*
 * Turns the lines of an animation text into the sprites, steps, actors and settings of a TKelnoAni
 * and returns the text of its SCRIPT blocks. Each line goes to readLine, which picks the ANI,
 * SCRIPT, movie or header reading by the block that is open, and finish() ends every read by
 * dropping an open step and logging what was cut. Words are views into the current line, so they
 * hold only until the next split or line. Order matters in the input: attachments, effects and
 * placements look up sprites by number, so the SPRITE lines must come first.
 */
#include "anim/KaniReader.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "anim/TKelnoAni.h"
#include "base/FileSystem.h"
#include "base/Log.h"
#include "base/TByteBuffer.h"
#include "base/TStringList.h"
#include "script/ScriptConversions.h"

namespace {

// The cast is needed because char may be signed, which would make the byte 0xA0 negative and the
// comparison false. A tab is no blank here and stays part of a word.
bool isBlank(char c) {
    return c == ' ' || static_cast<unsigned char>(c) == 0xA0;
}

// The bounds of bytes[from..to) without blanks at either end.
inline void trimRange(const char* bytes, int& from, int& to) {
    while (from < to && isBlank(bytes[from])) ++from;
    while (to > from && isBlank(bytes[to - 1])) --to;
}

// Adds in 64 bits and clamps, so 2147483647 + 6 stays 2147483647. The flag is only ever set, not
// cleared: callers start it as false.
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

using Word = KaniReader::Word;

// The word compared with a literal, and tested for beginning with one, in place: this runs for
// every line and every placement piece.
template <int N>
bool isWord(Word w, const char (&literal)[N]) {
    // N counts the literal's closing zero, hence N - 1. The length is compared first so that
    // memcmp does not read past the word, which has no terminator of its own.
    return w.length == N - 1 && std::memcmp(w.bytes, literal, N - 1) == 0;
}

// Also true when the word is the prefix alone: "PARAM" passes, and the number read after it is
// then -1.
template <int N>
bool beginsWith(Word w, const char (&prefix)[N]) {
    return w.length >= N - 1 && std::memcmp(w.bytes, prefix, N - 1) == 0;
}

// White space as TString::toInt skips it.
bool isNumberSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// The value of a digit in bases up to 36. The 99 lies above every base used, so any other byte
// ends the digit loop, as does a letter in base 10.
int digitOf(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'z') return c - 'a' + 10;
    if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
    return 99;
}

// An integer's reading of bytes[p..end) as TString reads its text: white space, an optional
// sign, in base 16 an optional "0x", then digits up to the first other byte. The magnitude
// saturates just above 0xFFFFFFFF.
uint64_t readMagnitude(const char* p, const char* end, int base, bool& negative) {
    while (p < end && isNumberSpace(*p)) ++p;
    negative = false;
    if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';
    if (base == 16 && end - p >= 2 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) p += 2;
    uint64_t magnitude = 0;
    for (int d; p < end && (d = digitOf(*p)) < base; ++p) {
        // The magnitude is at most 0x100000000 before this step, so the product with 16 fits
        // easily in 64 bits. Once there, the next digit lifts it over the limit again and it is
        // set back to the same value.
        magnitude = magnitude * static_cast<unsigned>(base) + static_cast<unsigned>(d);
        if (magnitude > 0xFFFFFFFFull) magnitude = 0x100000000ull;  // stays saturated
    }
    return magnitude;
}

// The bytes of w from `from` on, read as TString::toInt reads a text of them: no bytes read
// -1, "true" 1 and "false" 0; "0x" begins a hexadecimal number (taken modulo 2^32); anything else
// a decimal one, saturated to the int32 range; a reading of zero from any text but "0" and "0x0"
// is no number and reads -1.
int32_t intOfText(Word w, int from) {
    const char* const p = w.bytes + from;
    const int n = w.length - from;
    // A keyword or sprite word without digits ends up here, so "ATTR" gives -1, which the range
    // checks of the callers refuse.
    if (n <= 0) return -1;
    if (n == 4 && std::memcmp(p, "true", 4) == 0) return 1;
    if (n == 5 && std::memcmp(p, "false", 5) == 0) return 0;
    bool negative = false;
    int32_t value;
    if (n >= 2 && p[0] == '0' && p[1] == 'x') {
        const uint64_t magnitude = readMagnitude(p + 2, p + n, 16, negative);
        // A magnitude wider than 32 bits is held at 0xFFFFFFFF, which reads as -1 after the cast;
        // "0x80000000" becomes the lowest int32.
        const uint32_t unsignedValue =
            magnitude > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<uint32_t>(magnitude);
        // Unsigned subtraction negates without overflow: "0x-1" gives 0u - 1 = 0xFFFFFFFF, that is
        // -1.
        value = static_cast<int32_t>(negative ? 0u - unsignedValue : unsignedValue);
    } else {
        const uint64_t magnitude = readMagnitude(p, p + n, 10, negative);
        // 0x80000000 has no positive int32, so it is answered before the cast and negation;
        // -2147483647 is the lowest value that takes the other branch.
        if (negative) {
            value = magnitude >= 0x80000000ull ? std::numeric_limits<int32_t>::min()
                                               : -static_cast<int32_t>(magnitude);
        } else {
            value = magnitude > 0x7FFFFFFFull ? std::numeric_limits<int32_t>::max()
                                              : static_cast<int32_t>(magnitude);
        }
    }
    // Separates a written zero from a failed reading: "abc", "00" and "-0" give -1, "0" gives 0.
    // Trailing bytes after a nonzero number are ignored, so "12abc" is 12.
    if (value == 0 && !(n == 1 && p[0] == '0') && !(n == 3 && std::memcmp(p, "0x0", 3) == 0)) return -1;
    return value;
}

// intOfText, with the numbers a file holds (up to nine decimal digits, perhaps after a minus)
// read here without a call.
inline int32_t intOf(Word w, int from = 0) {
    const char* const p = w.bytes + from;
    const int n = w.length - from;
    // Nine digits reach at most 999999999, so the sum below cannot overflow. A minus counts among
    // the nine bytes, leaving eight digits after it.
    if (n > 0 && n <= 9) {
        const int first = p[0] == '-' ? 1 : 0;
        int32_t value = 0;
        int i = first;
        // The unsigned comparison tests both ends of '0'..'9' at once, since a byte below '0'
        // wraps to a large number. Any byte that is no digit stops the loop short of n and leaves
        // the word to intOfText.
        for (; i < n && static_cast<unsigned>(p[i] - '0') < 10u; ++i) value = value * 10 + (p[i] - '0');
        // Zero only from "0" itself: "-0" and "00" read -1 there.
        if (i == n && i > first && (value != 0 || n == 1)) return first ? -value : value;
    }
    return intOfText(w, from);
}

float floatOf(double value) {
    return scriptNumberToFloat(value);
}

}  // namespace

// The result is the script text, not a status: it is empty for null lines as well as for an
// animation without a script. A reader is made for each call, so open blocks and record counts do
// not carry over.
TString TKelnoAni::loadFromText(const TStringList* lines) {
    if (!lines) return TString();
    KaniReader reader(*this);
    return reader.read(*lines);
}

// The same reading for a whole file in memory, which read() cuts into lines itself instead of
// needing a list of them.
TString TKelnoAni::loadFromBytes(const TByteBuffer* bytes) {
    if (!bytes) return TString();
    KaniReader reader(*this);
    return reader.read(*bytes);
}

// After a completed read finish() has already set step_ to null and this does nothing; it matters
// when a read is left early, as by an exception.
KaniReader::~KaniReader() {
    // A step still open when reading stopped was never handed to the animation.
    delete step_;
}

double KaniReader::numberOf(Word w) {
    if (w.length == 0) return TString().toDouble();
    numberText_.assignBytes(w.bytes, w.length);
    return numberText_.toDouble();
}

// Fills words_ with views into bytes, without copying, and replaces the words of the previous
// call. Runs of spaces make no empty words: "LAYER  3" gives two. Reading stops at maxWords, so
// wordCount_ can be less than the line holds.
void KaniReader::split(const char* bytes, int length, int maxWords) {
    wordCount_ = 0;
    int start = 0;
    while (start <= length && wordCount_ < maxWords) {
        int end = start;
        while (end < length && bytes[end] != ' ') ++end;
        // Between spaces only no-break spaces are left to trim.
        int from = start, to = end;
        while (from < to && static_cast<unsigned char>(bytes[from]) == 0xA0) ++from;
        while (to > from && static_cast<unsigned char>(bytes[to - 1]) == 0xA0) --to;
        if (to > from) {
            // words_ grows but does not shrink, so its entries are reused from line to line. Those
            // at wordCount_ and beyond are left from earlier lines.
            if (static_cast<size_t>(wordCount_) == words_.size()) words_.emplace_back();
            words_[static_cast<size_t>(wordCount_++)] = {bytes + from, to - from};
        }
        start = end + 1;
    }
}

// Grants and counts one record, so callers ask only once everything else about the record is in
// order. With a bound of 3 the fourth request is refused; the flag keeps the log to one line per
// kind and read.
bool KaniReader::allowRecord(int& made, int bound, bool& refused, const char* what) {
    if (made < bound) {
        ++made;
        return true;
    }
    if (!refused) {
        TString message = ani_.getLogName() + ": line ";
        message += lineNumber_;
        message += ": more than ";
        message += bound;
        message += " ";
        message += what;
        message += "; the others are not read";
        logError(message, "anim");
        refused = true;
    }
    return false;
}

// Keeps the first cut only; finish() logs it. The pointer is stored, not the text, so what must
// outlive the read, as the literals passed here do.
void KaniReader::noteCut(const char* what) {
    if (!firstCut_) {
        firstCut_ = what;
        firstCutLine_ = lineNumber_;
    }
}

// Line numbers start at 1 and count empty lines too, so that log messages match the text.
TString KaniReader::read(const TStringList& lines) {
    for (int i = 0; i < lines.count(); ++i) {
        const TString& line = lines.at(i);
        lineNumber_ = i + 1;
        if (line.isEmpty()) continue;
        readLine(line);
    }
    return finish();
}

TString KaniReader::read(const TByteBuffer& bytes) {
    const char* text = bytes.data.text();
    // The smaller of the two lengths bounds the read, so a size larger than the text held does not
    // lead past its end.
    const int end = bytes.size < bytes.data.length() ? bytes.size : bytes.data.length();
    // One text refilled for every line: its buffer is reused, since nothing keeps the line.
    TString line;
    int position = 0;
    int number = 0;
    while (position < end) {
        const int start = position;
        const auto* lineFeed = static_cast<const char*>(std::memchr(text + start, '\n', size_t(end - start)));
        int lineEnd = lineFeed ? static_cast<int>(lineFeed - text) : end;
        // Continues after the line feed, or at the end for a last line without one, which is still
        // read.
        position = lineFeed ? lineEnd + 1 : end;
        // Takes off one carriage return, so "LOOP\r\n" reads as "LOOP". lineEnd > start keeps this
        // from looking at the byte before the line.
        if (lineEnd > start && text[lineEnd - 1] == '\r') --lineEnd;
        lineNumber_ = ++number;
        // The number has already advanced, so empty lines count but are not read. A SCRIPT block
        // therefore returns its text without its empty lines, and line numbers within the script
        // can differ from those in the file.
        if (lineEnd == start) continue;
        line.assignBytes(text + start, lineEnd - start);
        readLine(line);
    }
    return finish();
}

TString KaniReader::finish() {
    // A movie is not among the open blocks because it has no end line and runs to the end of the
    // text; only an ACTOR within it needs closing.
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

// The open block is tested before any keyword, so a header word inside SCRIPT is script text and
// one inside ANI is not read as a header. ANI lines are left unsplit here because directions are
// divided at commas first.
void KaniReader::readLine(const TString& line) {
    if (inAni_) {
        readAniLine(line);
        return;
    }
    if (inScript_) {
        if (line.trim() == "SCRIPTEND") {
            inScript_ = false;
        } else {
            // The line is kept with its indentation; trimming serves only to recognise SCRIPTEND.
            // A second SCRIPT block is appended to the first.
            script_ += line;
            script_ += '\n';
        }
        return;
    }
    // A movie line needs its first three words at most.
    split(line.text(), line.length(), inMovie_ ? 3 : std::numeric_limits<int>::max());
    if (wordCount_ == 0) return;
    if (inMovie_) {
        readMovieLine(line);
        return;
    }
    readHeader();
}

// Reads one setting or sprite line. Unknown keywords are passed over without a message, and so are
// lines with too few words after the keyword.
void KaniReader::readHeader() {
    const Word keyword = word(0);
    const int args = wordCount_ - 1;
    TKelnoAni& ani = ani_;

    if (isWord(keyword, "SPRITE")) {
        // The word count is tested first, so an incomplete line does not use up one of the
        // kMaxSprites.
        if (args < 6 || !allowRecord(sprites_, kMaxSprites, spritesRefused_, "sprites")) return;
        auto* sprite = new TKelnoAniSprite(intOf(word(1)));
        sprite->setImage(textOf(word(2)));
        sprite->x = intOf(word(3));
        sprite->y = intOf(word(4));
        sprite->width = intOf(word(5));
        sprite->height = intOf(word(6));
        if (wordCount_ > 7) {
            // The words joined by one space: where the line holds them so, one copy of its bytes.
            const Word first = word(7);
            const Word last = word(wordCount_ - 1);
            int joined = first.length;
            for (int i = 8; i < wordCount_; ++i) joined += 1 + word(i).length;
            // Between two words lies at least one byte, so equal lengths mean that every gap is
            // exactly one space. "a b" spans 3 bytes and joined is 3; "a  b" spans 4 and is put
            // together word by word.
            if (last.bytes + last.length - first.bytes == joined) {
                sprite->description = TString(first.bytes, joined);
            } else {
                for (int i = 7; i < wordCount_; ++i) {
                    if (i > 7) sprite->description += ' ';
                    sprite->description.append(word(i).bytes, word(i).length);
                }
            }
        }
        ani.appendSprite(sprite);
    } else if (isWord(keyword, "ATTACHSPRITE") || isWord(keyword, "ATTACHSPRITE2")) {
        if (args < 4) return;
        // Both sprites must stand on earlier lines; if either is not found the attachment is
        // dropped.
        TKelnoAniSprite* parent = ani.getSprite(intOf(word(1)));
        TKelnoAniSprite* child = ani.getSprite(intOf(word(2)));
        if (!parent || !child) return;
        TKelnoSpriteAttachment* attachment = parent->insertAttachment(-1);
        attachment->setSprite(child);
        attachment->dx = intOf(word(3));
        attachment->dy = intOf(word(4));
        // Only the two keywords reach this line, and the one with the 2 at its end has 13 letters.
        attachment->behind = keyword.length == 13;
    } else if (isWord(keyword, "COLOREFFECT")) {
        if (args < 5) return;
        if (TKelnoAniSprite* sprite = ani.getSprite(intOf(word(1)))) {
            sprite->red = floatOf(numberOf(word(2)));
            sprite->green = floatOf(numberOf(word(3)));
            sprite->blue = floatOf(numberOf(word(4)));
            sprite->alpha = floatOf(numberOf(word(5)));
        }
    } else if (isWord(keyword, "ZOOMEFFECT") || isWord(keyword, "ROTATEEFFECT") ||
               isWord(keyword, "STRETCHXEFFECT") || isWord(keyword, "STRETCHYEFFECT") ||
               isWord(keyword, "EFFECTMODE")) {
        if (args < 2) return;
        TKelnoAniSprite* sprite = ani.getSprite(intOf(word(1)));
        if (!sprite) return;
        const double value = numberOf(word(2));
        // The five keywords accepted above differ in their first letter, except the two STRETCH
        // ones, which differ at index 7 (X or Y). A keyword added to the condition needs its own
        // case here.
        switch (keyword.bytes[0] == 'Z'   ? 0
                : keyword.bytes[0] == 'R' ? 1
                : keyword.bytes[0] == 'E' ? 4
                : keyword.bytes[7] == 'X' ? 2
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
    } else if (isWord(keyword, "ANI")) {
        inAni_ = true;
        ani.movie = false;
    } else if (isWord(keyword, "SCRIPT")) {
        inScript_ = true;
    } else if (isWord(keyword, "MOVIE")) {
        // inMovie_ is not cleared again in this reading, so headers such as LOOP or FRAMES must
        // come before the MOVIE line; after it they are taken as movie lines and ignored.
        ani.movie = true;
        inMovie_ = true;
        actor_ = nullptr;
        inActor_ = false;
    } else if (isWord(keyword, "LOOP")) {
        ani.loop = true;
    } else if (isWord(keyword, "CONTINUOUS")) {
        ani.continuous = true;
    } else if (isWord(keyword, "SINGLEDIRECTION")) {
        ani.singledirection = true;
        // Steps are measured against this count as they are read, so the line has to come before
        // the ANI block it is meant for.
        directionCount_ = 1;
    } else if (isWord(keyword, "SETBACKTO")) {
        // Without a name this empties the setting, unlike the DEFAULT lines, which then leave
        // theirs as it was.
        ani.setbackto = args >= 1 ? textOf(word(1)) : TString();
    } else if (isWord(keyword, "FRAMES")) {
        if (args >= 1) ani.frameCount = intOf(word(1));
    } else if (isWord(keyword, "DEFAULTHEAD")) {
        if (args >= 1) ani.defaultHead = getLowerFileName(textOf(word(1)));
    } else if (isWord(keyword, "DEFAULTBODY")) {
        if (args >= 1) ani.defaultBody = getLowerFileName(textOf(word(1)));
    } else if (beginsWith(keyword, "DEFAULTPARAM")) {
        // The number starts after the 12 letters of the prefix: "DEFAULTPARAM3" gives 3 and fills
        // defaultParams[2]. No number reads as -1 and fails the range test.
        const int n = intOf(keyword, 12);
        if (args >= 1 && n >= 1 && n <= TKelnoAni::defaultParamCount)
            ani.defaultParams[n - 1] = textOf(word(1));
    } else if (beginsWith(keyword, "DEFAULTATTR")) {
        const int n = intOf(keyword, 11);
        if (args >= 1 && n >= 1 && n <= TKelnoAni::defaultAttrCount)
            ani.defaultAttrs[n - 1] = textOf(word(1));
    } else if (isWord(keyword, "LAYER")) {
        if (args < 1) return;
        const int32_t n = intOf(word(1));
        bool cut = false;
        // Layers 0, 1, 2 become -1, 0, 1, layer 3 becomes 8, and 4, 5 become 10, 11. Saturation
        // matters only near the ends of the int32 range and is then reported.
        ani.layerCode = n == 3 ? 8 : n < 3 ? addSaturated(n, -1, cut) : addSaturated(n, 6, cut);
        if (cut) noteCut("LAYER");
    } else if (isWord(keyword, "ANTIALIAS")) {
        ani.antialias = true;
    }
}

// Keywords are looked for in the trimmed line, so they may be indented. Whatever is neither
// ANIEND, WAIT nor PLAYSOUND is tried as a direction.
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
        // No later line can complete the step, so one with too few directions is dropped here.
        closeStep(true);
        inAni_ = false;
        return;
    }
    if (startsWith("WAIT", 4)) {
        // WAIT and PLAYSOUND belong to the step begun by the direction lines above them; before
        // the first of these there is nothing to change.
        if (!step_) return;
        split(trimmed, length);
        if (wordCount_ < 2) return;
        bool cut = false;
        // Waits add up: two lines "WAIT 2" and "WAIT 3" lengthen the step by 5 ticks.
        step_->delay = addSaturated(step_->delay, intOf(word(1)), cut);
        if (cut) noteCut("WAIT");
        return;
    }
    if (startsWith("PLAYSOUND", 9)) {
        if (!step_) return;
        split(trimmed, length);
        if (wordCount_ < 2) return;
        auto* sound = new TKelnoAniSound;
        sound->sound = textOf(word(1));
        // The sound starts at the delay gathered so far, which playAnimation compares with
        // stepTicks. A PLAYSOUND after "WAIT 4" therefore comes 4 ticks later than one before it,
        // and the order of these lines counts.
        sound->delay = step_->delay;
        sound->dx = 1.5;
        sound->dy = 2.0;
        // Both offsets are needed; with only one given, the defaults 1.5 and 2 stay.
        if (wordCount_ >= 4) {
            sound->dx = numberOf(word(2));
            sound->dy = numberOf(word(3));
        }
        step_->addSound(sound);
        return;
    }
    readDirectionLine(line);
}

// Reads one direction of a step as pieces between commas, each a sprite word and two numbers: "12
// -8 0, PARAM1 4 4" gives two placements. A line from which no placement is kept leaves the step
// as it is.
void KaniReader::readDirectionLine(const TString& line) {
    const char* bytes = line.text();
    const int length = line.length();
    bool direction = false;
    int start = 0;
    while (start <= length) {
        int end = start;
        while (end < length && bytes[end] != ',') ++end;
        // Three words make a placement: a fourth is only counted.
        split(bytes + start, end - start, 4);
        start = end + 1;
        // The limit of 4 above lets a piece with too many words be told from a proper one; both
        // longer and shorter pieces are skipped.
        if (wordCount_ != 3) continue;

        const Word spriteWord = word(0);
        int32_t param = -1, attr = -1;
        TKelnoAniSprite* sprite = nullptr;
        if (beginsWith(spriteWord, "PARAM")) {
            param = intOf(spriteWord, 5);
        } else if (beginsWith(spriteWord, "ATTR")) {
            attr = intOf(spriteWord, 4);
        } else {
            sprite = ani_.getSprite(intOf(spriteWord));
        }
        // Drops "PARAM0", a PARAM or ATTR without a number, and sprites not yet declared. This
        // comes before the count, so such pieces do not use up the bound.
        if (param < 1 && attr < 1 && !sprite) continue;
        if (!allowRecord(placements_, kMaxPlacements, placementsRefused_, "sprite placements")) continue;

        // A full step is closed only when the next direction arrives, not as soon as it is full,
        // so that WAIT and PLAYSOUND lines after its last direction still reach it.
        if (!direction) {
            // The first kept placement makes the line a direction: a full step is handed over
            // and a new one begins.
            if (step_ && openDirections() >= directionCount_) closeStep(false);
            if (!step_) step_ = new TKelnoAniStep;
            // Each entry is the index just past a direction's last placement in the one shared
            // list. Directions with 2 and 3 placements give the ends 2 and 5; the entry starts at
            // the current size and moves with each placement added.
            stepEnds_.push_back(static_cast<int32_t>(stepPlacements_.size()));
            direction = true;
        }
        stepPlacements_.push_back({sprite, param, attr, intOf(word(1)), intOf(word(2))});
        stepEnds_.back() = static_cast<int32_t>(stepPlacements_.size());
    }
}

// Hands the open step to the animation, or deletes it when it is incomplete and dropIncomplete is
// set. The call from readDirectionLine passes false because it has already found the step full.
void KaniReader::closeStep(bool dropIncomplete) {
    if (!step_) return;
    if (dropIncomplete && openDirections() < directionCount_) {
        delete step_;
    } else {
        step_->setPlacements(stepPlacements_, stepEnds_);
        ani_.appendStep(step_);
    }
    // The step now belongs to the animation or is deleted, so the pointer must be cleared: the
    // destructor and finish() delete whatever it still holds.
    step_ = nullptr;
    stepPlacements_.clear();
    stepEnds_.clear();
}

void KaniReader::readMovieLine(const TString& line) {
    const Word keyword = word(0);
    if (isWord(keyword, "ACTOR")) {
        if (wordCount_ >= 3) {
            const int32_t kind = kaniActorKindOf(textOf(word(1)));
            // An unknown kind is sorted out first and so does not count towards kMaxActors.
            if (kind >= 0 && !allowRecord(actors_, kMaxActors, actorsRefused_, "movie actors")) {
                actor_ = nullptr;  // its frames go to no actor
            } else if (kind >= 0) {
                auto* actor = new TKelnoAniActor(kind);
                actor->name = textOf(word(2));
                ani_.addActor(actor);
                // Only a pointer for the FRAME lines that follow; the reader does not delete the
                // actor.
                actor_ = actor;
            }
        }
        // Set even if no actor was made, so that ACTOREND is still expected and finish() reports a
        // block left open.
        inActor_ = true;
    } else if (isWord(keyword, "ACTOREND")) {
        actor_ = nullptr;
        inActor_ = false;
    } else if (isWord(keyword, "FRAME")) {
        if (!inActor_ || !actor_ || wordCount_ < 3) return;
        const Word number = word(1);
        auto* frame = new TKelnoAniActorFrame(intOf(number));
        frameParams_.clear();
        const char* bytes = line.text();
        const int length = line.length();
        // The parameters follow the first place the line holds the number's bytes: the number
        // itself, unless they begin earlier (inside the keyword: "FRAME R" reads on from its R).
        int at = static_cast<int>(number.bytes - bytes);
        for (int i = 0; i < at; ++i) {
            if (bytes[i] == number.bytes[0] &&
                std::memcmp(bytes + i, number.bytes, static_cast<size_t>(number.length)) == 0) {
                at = i;
                break;
            }
        }
        // For "FRAME 5 walk, 3" the number is found at 6, so reading goes on at 7 and gives "walk"
        // and "3". Empty pieces are left out, so "a,,b" gives two parameters, not three.
        int start = at + number.length;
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

// Returns one shared TString for equal parameter texts, found by hash with linear probing. The
// reference holds only until the next call, which may move the slots or refill unsharedParam_, so
// the caller adds it to its list at once. The text must not be empty, since an empty one marks a
// free slot.
const TString& KaniReader::frameParam(const char* bytes, int length) {
    // FNV-1a: short texts, and only this read's own table depends on it. A file can make texts
    // whose hashes meet, so a search looks at kMaxProbes slots at most: a text not found there
    // gets a buffer of its own (it is only not shared), and a read stays linear.
    constexpr size_t kMaxProbes = 32;
    uint32_t hash = 2166136261u;
    for (int i = 0; i < length; ++i) hash = (hash ^ static_cast<unsigned char>(bytes[i])) * 16777619u;
    // Keeps the table at most half full. It starts with 64 slots and doubles, so the 33rd text (33
    // * 2 > 64) takes it to 128; sizes stay powers of two, which the masks below rely on.
    if (static_cast<size_t>(frameParamCount_ + 1) * 2 > frameParamSlots_.size()) {
        std::vector<FrameParamSlot> old(std::max<size_t>(frameParamSlots_.size() * 2, 64));
        old.swap(frameParamSlots_);
        frameParamCount_ = 0;
        const size_t mask = frameParamSlots_.size() - 1;
        for (FrameParamSlot& slot : old) {
            if (slot.text.isEmpty()) continue;
            // The stored hash is used again, so growing does not read the texts. A text that finds
            // no free slot within kMaxProbes leaves the table and is entered anew when it next
            // occurs.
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
        // Texts enter at the first free slot of their probe path and are not removed singly, so a
        // free slot proves that this one is not in the table.
        if (slot.text.isEmpty()) {
            slot.hash = hash;
            slot.text = TString(bytes, length);
            ++frameParamCount_;
            return slot.text;
        }
        // The hash only rules out most slots cheaply; length and bytes decide, since different
        // texts can have the same hash.
        if (slot.hash == hash && slot.text.length() == length &&
            std::memcmp(slot.text.text(), bytes, static_cast<size_t>(length)) == 0)
            return slot.text;
    }
    unsharedParam_ = TString(bytes, length);
    return unsharedParam_;
}
