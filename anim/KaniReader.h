// The ".kani" text reader: fills a TKelnoAni from the lines of a kani file and returns the text
// of its SCRIPT section.
//
// The format is read forgivingly, line by line: unknown keywords, short lines, references to
// sprites not defined on an earlier line and misshapen placement pieces are skipped. The reader
// appends to the animation (a caller that re-reads a file clears it first). Numbers saturate;
// image words are kept as words (the drawing code finds files by name through the file index,
// never as paths). One "anim" line is logged per read when the input ends inside a block (the
// open step is dropped) or a value had to be cut to its range.
//
// Words are read in place in the line's bytes (numbers parsed, keywords compared), so a line costs
// no allocation and no copy beyond the records it makes; placements are kept as plain values in
// their step (anim/KaniRecords.h).
// Game thread only.
#pragma once

#include <limits>
#include <vector>

#include "anim/KaniRecords.h"
#include "base/TString.h"
#include "base/TStringList.h"

class TByteBuffer;
class TKelnoAni;
class TKelnoAniActor;
class TKelnoAniStep;

class KaniReader {
public:
    // The placements one read makes. Real animations place a few dozen sprites in each of a
    // few hundred direction entries (100 steps x 4 directions x 20 is 8,000); a placement with
    // its share of a direction entry and step takes about 700 bytes, so a file of a million
    // one-placement lines took 700 MB. Direction lines past the bound make nothing (no
    // direction, so no step) and are told in one "anim" line; every other line is read as
    // before.
    static constexpr int kMaxPlacements = 20000;
    // The sprites one read defines (SPRITE lines) and the movie actors it makes (ACTOR lines).
    // Real animations define a few dozen sprites and a movie a few actors; a sprite costs about
    // 900 bytes and an actor about 750, and every actor becomes a kani object of its own when the
    // movie plays. Lines past a bound make nothing (an actor's FRAME lines then have no actor) and
    // are told in one "anim" line each; every other line is read as before.
    static constexpr int kMaxSprites = 10000;
    static constexpr int kMaxActors = 1000;

    // A word: bytes of the line being read, trimmed of blanks; empty only outside a line's words.
    // Words are read in place (numbers parsed, keywords compared) and copied into a text only
    // where a record keeps one.
    struct Word {
        const char* bytes = nullptr;
        int length = 0;
    };

    explicit KaniReader(TKelnoAni& ani) : ani_(ani) {}
    ~KaniReader();
    KaniReader(const KaniReader&) = delete;
    KaniReader& operator=(const KaniReader&) = delete;

    // Reads every line; returns the collected SCRIPT text (each line followed by a line feed).
    TString read(const TStringList& lines);
    // The same from a file's bytes (up to the buffer's size), split into lines as
    // TStringList::loadLines splits them, without a list of them: a file of millions of lines
    // costs no more than its bytes and what the bounds let it make.
    TString read(const TByteBuffer& bytes);

private:
    // After the last line: drops an open step and logs what the read left.
    TString finish();
    void readLine(const TString& line);
    void readAniLine(const TString& line);
    void readDirectionLine(const TString& line);
    void readHeader();
    void readMovieLine(const TString& line);
    // Splits into words_ (count in wordCount_), the first maxWords words at most.
    void split(const char* bytes, int length, int maxWords = std::numeric_limits<int>::max());
    // Word i; an empty word outside 0..count-1.
    Word word(int i) const { return i >= 0 && i < wordCount_ ? words_[static_cast<size_t>(i)] : Word(); }
    // The word as a text of its own.
    static TString textOf(Word w) { return w.length > 0 ? TString(w.bytes, w.length) : TString(); }
    // The word read as its text reads as a number (TString::toDouble).
    double numberOf(Word w);
    // Whether one more record of a bounded kind may be made (counting it); the first refusal
    // logs "more than <bound> <what>; the others are not read".
    bool allowRecord(int& made, int bound, bool& refused, const char* what);
    // A value that had to be cut: remembered for the one log line.
    void noteCut(const char* what);
    // The open step's direction entries (placements kept by the reader until the step is handed
    // over, so that a step takes its placements in one block).
    int openDirections() const { return static_cast<int>(stepEnds_.size()); }
    // The key frame parameter of these bytes, sharing the buffer of an equal one read before.
    const TString& frameParam(const char* bytes, int length);
    // Hands the open step to the animation, or drops it when it has fewer entries than a step
    // needs (dropIncomplete); no open step does nothing.
    void closeStep(bool dropIncomplete);

    TKelnoAni& ani_;
    bool inAni_ = false;
    bool inScript_ = false;
    bool inMovie_ = false;
    bool inActor_ = false;
    TKelnoAniStep* step_ = nullptr;
    std::vector<KaniPlacement> stepPlacements_;
    std::vector<int32_t> stepEnds_;
    TKelnoAniActor* actor_ = nullptr;
    int directionCount_ = 4;
    TString script_;
    std::vector<Word> words_;
    int wordCount_ = 0;
    // The bytes of a word whose number is read as a text reads it (numberOf), reused.
    TString numberText_;
    // The key frame parameters read so far, by the hash of their bytes (open addressing, a power
    // of two of slots, at most half full): a movie's frames repeat the same few "key=value" texts,
    // which then share one buffer instead of an allocation apiece.
    struct FrameParamSlot {
        uint32_t hash = 0;
        TString text;  // empty: a free slot
    };
    std::vector<FrameParamSlot> frameParamSlots_;
    int frameParamCount_ = 0;
    // A parameter the table had no room for (its own buffer), held while the frame takes it.
    TString unsharedParam_;
    // The parameters of the frame being read, reused from frame to frame: a frame takes them in
    // one copy of the right size.
    TStringList frameParams_;
    int placements_ = 0;
    bool placementsRefused_ = false;
    int sprites_ = 0;
    bool spritesRefused_ = false;
    int actors_ = 0;
    bool actorsRefused_ = false;
    const char* firstCut_ = nullptr;
    int lineNumber_ = 0;
    int firstCutLine_ = 0;
};
