// The ".kani" reader: the fixture files record by record, then the rules of the format as a table
// of small inputs, then hostile input.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "anim/KaniReader.h"
#include "anim/TKelnoAni.h"
#include "base/TByteBuffer.h"
#include "base/TStringList.h"
#include "testing/LogCapture.h"

// Everything below is local to this file (the tests build in unity batches).
namespace kani_reader_test {

namespace {

// Reads a fixture from the source tree through the path the build passes in. The load result is
// not looked at here, so a missing file only shows up in the checks of the test that asked for it.
TStringList fixture(const char* name) {
    TStringList lines;
    lines.loadFromFile(TString(KELNO_TEST_SOURCE_DIR "/fixtures/") + name);
    return lines;
}

TStringList linesOf(std::initializer_list<const char*> texts) {
    TStringList lines;
    for (const char* t : texts) lines.add(t);
    return lines;
}

// A missing step or direction gives null, which keeps a failed count check from turning into a
// crash inside the helper.
TKelnoAniPart* partAt(TKelnoAni& ani, int step, int dir, int index) {
    TKelnoAniStep* s = ani.stepAt(step);
    TKelnoAniDirection* d = s ? s->directionAt(dir) : nullptr;
    return d ? d->partAt(index) : nullptr;
}

TEST(KaniReader, FourDirectionFixture) {
    TKelnoAni ani("walk");
    TStringList lines = fixture("walk4.kani");
    // Catches a fixture that was not found, which would otherwise appear as a long row of
    // unrelated mismatches.
    ASSERT_GT(lines.count(), 10);
    EXPECT_EQ(ani.loadFromText(&lines), "");

    ASSERT_EQ(ani.spriteCount(), 3);
    TKelnoAniSprite* body = ani.getSprite(1);
    TKelnoAniSprite* head = ani.getSprite(2);
    TKelnoAniSprite* shadow = ani.getSprite(3);
    EXPECT_EQ(body->image, "BODY");
    // The image word BODY gets a type of its own, while the shadow's image is of the normal type.
    EXPECT_EQ(body->imagetype, kaniImageBody);
    EXPECT_EQ(body->description, "body facing up");
    EXPECT_EQ(head->x, 32);
    EXPECT_EQ(head->width, 32);
    EXPECT_EQ(shadow->imagetype, kaniImageNormal);
    EXPECT_EQ(shadow->description, "shadow");
    // Attachments keep their order and point at the sprite record itself, so the test compares
    // pointers. The shadow is attached in front of the body and the head behind it.
    ASSERT_EQ(body->attachmentCount(), 2);
    EXPECT_EQ(body->attachmentAt(0)->getSprite(), shadow);
    EXPECT_EQ(body->attachmentAt(0)->dx, 8);
    EXPECT_EQ(body->attachmentAt(0)->dy, 28);
    EXPECT_FALSE(body->attachmentAt(0)->behind);
    EXPECT_EQ(body->attachmentAt(1)->getSprite(), head);
    EXPECT_TRUE(body->attachmentAt(1)->behind);
    EXPECT_FLOAT_EQ(shadow->alpha, 0.5f);
    EXPECT_FLOAT_EQ(head->zoom, 2.0f);
    EXPECT_EQ(shadow->mode, 2);

    EXPECT_TRUE(ani.loop);
    EXPECT_EQ(ani.setbackto, "idle");
    EXPECT_EQ(ani.defaultHead, "head19.png");
    EXPECT_EQ(ani.defaultBody, "body.png");
    EXPECT_EQ(ani.defaultParams[0], "sword1.png");
    EXPECT_EQ(ani.defaultAttrs[1], "hat0.png");
    EXPECT_EQ(ani.layerCode, 1);
    EXPECT_FALSE(ani.movie);

    ASSERT_EQ(ani.stepCount(), 2);
    TKelnoAniStep* first = ani.stepAt(0);
    EXPECT_EQ(first->directionCount(), 4);
    EXPECT_EQ(first->delay, 4);
    ASSERT_EQ(first->directionAt(0)->partCount(), 2);
    TKelnoAniPart* paramPart = partAt(ani, 0, 0, 1);
    // A PARAM placement has no sprite. Its number is in param, and attr stays -1 to say that it is
    // not an ATTR placement.
    EXPECT_EQ(paramPart->getSprite(), nullptr);
    EXPECT_EQ(paramPart->param, 1);
    EXPECT_EQ(paramPart->attr, -1);
    EXPECT_EQ(paramPart->dx, -8);
    EXPECT_EQ(paramPart->dy, -12);
    EXPECT_EQ(partAt(ani, 0, 3, 0)->dx, 3);
    ASSERT_EQ(first->sounds.count(), 1);
    // The list returns its entries as a base type. The cast is unchecked and relies on a step's
    // sounds holding only TKelnoAniSound records.
    auto* step = static_cast<TKelnoAniSound*>(first->sounds.get(0));
    EXPECT_EQ(step->sound, "step.wav");
    EXPECT_EQ(step->delay, 4);
    EXPECT_DOUBLE_EQ(step->dx, 1.0);
    EXPECT_DOUBLE_EQ(step->dy, 2.5);
    TKelnoAniStep* second = ani.stepAt(1);
    EXPECT_EQ(second->delay, 1);
    ASSERT_EQ(second->sounds.count(), 1);
    auto* swing = static_cast<TKelnoAniSound*>(second->sounds.get(0));
    EXPECT_DOUBLE_EQ(swing->dx, 1.5);
    EXPECT_DOUBLE_EQ(swing->dy, 2.0);
    EXPECT_EQ(partAt(ani, 1, 2, 0)->dy, 1);

    ani.computeBounds();
    // The body at x 0..3, y 0..1 (32 × 32), its shadow at +8,+28 (16 × 16) and its head at
    // 0,-16 zoomed about its centre to 64 × 64 (-16..48 by -32..32), and the default box of the
    // PARAM placement at -8,-12: x -16..3+48, y -32..1+28+16.
    EXPECT_EQ(ani.bounds.x, -16);
    EXPECT_EQ(ani.bounds.y, -32);
    // The right edge is 3 + 48 = 51 and the lower edge 1 + 28 + 16 = 45, so the width is 51 + 16 =
    // 67 and the height 45 + 32 = 77.
    EXPECT_EQ(ani.bounds.width, 67);
    EXPECT_EQ(ani.bounds.height, 77);
}

TEST(KaniReader, SingleDirectionFixtureAndScript) {
    TKelnoAni ani("single");
    TStringList lines = fixture("single.kani");
    // The script is not stored by this call but returned, with its indentation kept and a line
    // feed after each line.
    EXPECT_EQ(ani.loadFromText(&lines), "function onPlayerEnters() {\n  echo(\"hi\");\n}\n");
    EXPECT_TRUE(ani.singledirection);
    EXPECT_TRUE(ani.continuous);
    EXPECT_TRUE(ani.antialias);
    ASSERT_EQ(ani.stepCount(), 4);
    // With a single direction each direction line is a whole step, where the other fixture needs
    // four lines for one.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(ani.stepAt(i)->directionCount(), 1);
    EXPECT_EQ(ani.stepAt(0)->delay, 2);
    // The mirror image of a PARAM placement: the number is in attr and param is -1.
    EXPECT_EQ(partAt(ani, 3, 0, 0)->attr, 3);
    EXPECT_EQ(partAt(ani, 3, 0, 0)->param, -1);
    EXPECT_EQ(ani.getSprite(5)->imagetype, kaniImageNormal);
    EXPECT_EQ(ani.getSprite(5)->height, 40);
}

TEST(KaniReader, MovieFixture) {
    TKelnoAni ani("movie");
    TStringList lines = fixture("movie.kani");
    ani.loadFromText(&lines);
    EXPECT_TRUE(ani.movie);
    EXPECT_EQ(ani.frameCount, 40);
    // The SPRITE and ANI lines after MOVIE change nothing.
    EXPECT_EQ(ani.spriteCount(), 1);
    ASSERT_EQ(ani.actorCount(), 4);
    // The fixture lists one actor of each kind in the order of the kind numbers, so the loop index
    // serves as the expected kind.
    const char* names[] = {"hero", "spark", "bang", "caption"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(ani.actorAt(i)->kind, i);
        EXPECT_EQ(ani.actorAt(i)->name, names[i]);
    }
    TKelnoAniActor* hero = ani.actorAt(0);
    ASSERT_EQ(hero->frameCount(), 2);
    EXPECT_EQ(hero->frameAt(1)->frame, 10);
    TString value;
    EXPECT_TRUE(hero->frameAt(1)->getParam("dy", value));
    EXPECT_EQ(value, "-10");
    EXPECT_EQ(hero->frameAt(0)->params.count(), 4);
    // A parameter name may contain a space and other signs; the lookup takes the whole text before
    // the equals sign.
    EXPECT_TRUE(ani.actorAt(1)->frameAt(0)->getParam("sprite #", value));
    EXPECT_EQ(value, "7");
    TKelnoAniActorFrame* caption = ani.actorAt(3)->frameAt(0);
    // Parameters are split at commas, so the middle entry here is a bare word without a name. It
    // is kept as an entry of its own and not joined to the text before it.
    ASSERT_EQ(caption->params.count(), 3);
    EXPECT_EQ(caption->params.get(0), "text=Hello");
    EXPECT_EQ(caption->params.get(1), "world");
    EXPECT_EQ(caption->params.get(2), "color=FF8000");
    ani.computeBounds();
    EXPECT_EQ(ani.bounds.width, 48);
    // Actor 1 names sprite 7 in its first key frame. Deleting that sprite takes one actor out of
    // the movie, so four become three.
    ani.deleteSprite(7);
    EXPECT_EQ(ani.actorCount(), 3);
}

// What a placement holds, for comparisons.
std::string describe(const KaniPlacement& p) {
    // Written as sprite/param/attr/dx/dy with -1 for whatever is not set. "2/-1/-1/8/-4" is sprite
    // 2 at 8,-4 and "-1/3/-1/2/2" is PARAM3 at 2,2.
    return std::to_string(p.sprite ? p.sprite->spriteindex : -1) + "/" + std::to_string(p.param) + "/" +
           std::to_string(p.attr) + "/" + std::to_string(p.dx) + "/" + std::to_string(p.dy);
}

// The placements of every entry of every step, in order.
std::vector<std::string> placementsOf(const TKelnoAni& ani) {
    // Goes only through placementCount and placementAt, which read the values without making
    // records. The lazy test depends on that, as it calls this before checking that no records
    // exist.
    std::vector<std::string> all;
    for (int s = 0; s < ani.stepCount(); ++s) {
        const TKelnoAniStep* step = ani.stepAt(s);
        for (int d = 0; d < step->directionCount(); ++d) {
            std::string entry = std::to_string(s) + "." + std::to_string(d) + ":";
            for (int p = 0; p < step->placementCount(d); ++p)
                entry += " " + describe(step->placementAt(d, p));
            all.push_back(entry);
        }
    }
    return all;
}

// Eight direction lines, four for each step, so this gives two steps. Between them they hold
// placements by sprite, by PARAM and by ATTR, and entries with one and with two placements.
const char* const kTwoSteps[] = {
    "SPRITE 1 body.png 0 0 32 32",
    "SPRITE 2 head.png 0 0 16 16",
    "ANI",
    "1 0 0, 2 8 -4",
    "1 1 0, PARAM3 2 2",
    "1 2 0",
    "ATTR4 -5 6, 2 9 9",
    "1 0 1, 2 8 -3",
    "1 1 1",
    "1 2 1",
    "2 3 3",
    "ANIEND",
};

TStringList twoSteps() {
    TStringList lines;
    for (const char* line : kTwoSteps) lines.add(line);
    return lines;
}

TEST(KaniReader, PlacementsStayPlainUntilAScriptAsksForThem) {
    TKelnoAni ani("lazy");
    TStringList lines = twoSteps();
    ani.loadFromText(&lines);
    ASSERT_EQ(ani.stepCount(), 2);
    // Kept to compare with later: the same text must come out once the records exist.
    const std::vector<std::string> read = placementsOf(ani);
    EXPECT_EQ(read, (std::vector<std::string>{"0.0: 1/-1/-1/0/0 2/-1/-1/8/-4", "0.1: 1/-1/-1/1/0 -1/3/-1/2/2",
                                              "0.2: 1/-1/-1/2/0", "0.3: -1/-1/4/-5/6 2/-1/-1/9/9",
                                              "1.0: 1/-1/-1/0/1 2/-1/-1/8/-3", "1.1: 1/-1/-1/1/1",
                                              "1.2: 1/-1/-1/2/1", "1.3: 2/-1/-1/3/3"}));
    // Bounds and the counts read the plain values: nothing is made.
    ani.computeBounds();
    // The left edge comes from ATTR4 at -5 and the upper edge from sprite 2 at 8,-4, both in the
    // first step.
    EXPECT_EQ(ani.bounds.x, -5);
    EXPECT_EQ(ani.bounds.y, -4);
    TKelnoAniStep* first = ani.stepAt(0);
    EXPECT_FALSE(first->recordsMade());
    EXPECT_FALSE(ani.stepAt(1)->recordsMade());

    // A script reading "spritepos" asks for the records: made once, from the same values, and the
    // same objects on every later read.
    TKelnoVar* spritepos = first->findVar("spritepos");
    ASSERT_NE(spritepos, nullptr);
    EXPECT_EQ(spritepos->getArraySize(), 4);
    EXPECT_TRUE(first->recordsMade());
    EXPECT_FALSE(ani.stepAt(1)->recordsMade()) << "only the step a script looked at";
    // The checked cast proves that the script sees a real direction record. The pointer
    // comparisons after it matter because a record made anew on each read would lose what a script
    // had written into it.
    auto* entry = dynamic_cast<TKelnoAniDirection*>(spritepos->getArrayCellObject(1));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(spritepos->getArrayCellObject(1), entry);
    EXPECT_EQ(first->directionAt(1), entry);
    ASSERT_EQ(entry->getArraySize(), 2);
    auto* part = dynamic_cast<TKelnoAniPart*>(entry->getArrayCellObject(1));
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(entry->getArrayCellObject(1), part);
    EXPECT_EQ(part->getSprite(), nullptr);
    EXPECT_EQ(part->param, 3);
    // The first step now has records and the second is still plain, yet both read as they did
    // before.
    EXPECT_EQ(placementsOf(ani), read);

    // What a script writes into a record is what the placements read (and the bounds take).
    part->setMemberFloat("dx", -20);
    part->setSprite(ani.getSprite(2));
    // Only the sprite and dx were written, so param 3 and dy 2 are still there. A placement can
    // hold a sprite and a parameter number at once after such a change.
    EXPECT_EQ(describe(first->placementAt(1, 1)), "2/3/-1/-20/2");
    ani.computeBounds();
    EXPECT_EQ(ani.bounds.x, -20);
}

// Outside a movie, deleting a sprite removes its placements; in a movie they stay and lose only
// the sprite. Each case runs with plain values and with records, and the two must give the same
// result.
TEST(KaniReader, DeletingASpriteReachesPlainAndMadePlacementsAlike) {
    struct Row {
        const char* name;
        bool movie;
        bool records;  // a script asked for the first step's records before the deletion
    };
    const Row rows[] = {
        {"plain", false, false},
        {"records", false, true},
        {"plain, movie", true, false},
        {"records, movie", true, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TKelnoAni ani("doomed");
        TStringList lines = twoSteps();
        ani.loadFromText(&lines);
        // Asks for the first step's records only. The second step stays plain, so these rows cover
        // both forms within one deletion.
        if (row.records) ani.stepAt(0)->findVar("spritepos")->getArrayCellObject(0);
        // The text has no MOVIE line. The flag is set after reading, only to choose how the
        // deletion behaves.
        ani.movie = row.movie;
        ani.deleteSprite(1);
        if (row.movie) {
            // The placements keep their place and read no sprite (no dangling pointer: ASan).
            EXPECT_EQ(
                placementsOf(ani),
                (std::vector<std::string>{"0.0: -1/-1/-1/0/0 2/-1/-1/8/-4", "0.1: -1/-1/-1/1/0 -1/3/-1/2/2",
                                          "0.2: -1/-1/-1/2/0", "0.3: -1/-1/4/-5/6 2/-1/-1/9/9",
                                          "1.0: -1/-1/-1/0/1 2/-1/-1/8/-3", "1.1: -1/-1/-1/1/1",
                                          "1.2: -1/-1/-1/2/1", "1.3: 2/-1/-1/3/3"}));
        } else {
            // A direction that loses its last placement remains as an empty entry, as "0.2:"
            // shows. Dropping it would shift the directions after it.
            EXPECT_EQ(placementsOf(ani),
                      (std::vector<std::string>{"0.0: 2/-1/-1/8/-4", "0.1: -1/3/-1/2/2",
                                                "0.2:", "0.3: -1/-1/4/-5/6 2/-1/-1/9/9", "1.0: 2/-1/-1/8/-3",
                                                "1.1:", "1.2:", "1.3: 2/-1/-1/3/3"}));
        }
        ani.movie = false;
        ani.computeBounds();
        // Records made after the deletion hold what the placements hold.
        TKelnoAniStep* second = ani.stepAt(1);
        // In a movie the first entry still has two placements and sprite 2 is the second of them.
        // Otherwise only sprite 2 is left and has moved to index 0.
        ASSERT_EQ(second->directionAt(0)->partCount(), row.movie ? 2 : 1);
        EXPECT_EQ(second->directionAt(0)->partAt(row.movie ? 1 : 0)->getSprite(), ani.getSprite(2));
        if (row.movie) {
            EXPECT_EQ(second->directionAt(0)->partAt(0)->getSprite(), nullptr);
        }
    }
}

TEST(KaniReader, EqualKeyFrameParametersShareTextButNotChanges) {
    TKelnoAni ani("film");
    TStringList lines =
        linesOf({"MOVIE", "ACTOR SPRITE a", "FRAME 0 dx=1, visible=1", "FRAME 2 dx=1, visible=1", "ACTOREND",
                 "ACTOR CHAR b", "FRAME 0 visible=1", "ACTOREND"});
    ani.loadFromText(&lines);
    ASSERT_EQ(ani.actorCount(), 2);
    TKelnoAniActorFrame* first = ani.actorAt(0)->frameAt(0);
    TKelnoAniActorFrame* second = ani.actorAt(0)->frameAt(1);
    ASSERT_EQ(first->params.count(), 2);
    EXPECT_EQ(second->params.get(0), "dx=1");
    EXPECT_EQ(ani.actorAt(1)->frameAt(0)->params.get(0), "visible=1");
    // The first frame loses one parameter and gains another. The second was read from the same
    // text, so a change made in shared storage would show up there.
    first->removeParam("dx");
    first->params.add("dy=2");
    EXPECT_EQ(first->params.get(0), "visible=1");
    EXPECT_EQ(second->params.count(), 2);
    EXPECT_EQ(second->params.get(0), "dx=1");
    EXPECT_EQ(second->params.get(1), "visible=1");

    // Hundreds of different texts, each repeated, read back as written (the table grows on the way).
    TKelnoAni many("many");
    TStringList more = linesOf({"MOVIE", "ACTOR TEXT t"});
    // The 600 frames use 300 "text=" values twice each and 600 "x" names once each, which makes
    // 900 different texts. A mix-up while the table grows would give some frame another frame's
    // text.
    for (int i = 0; i < 600; ++i)
        more.add(TString(("FRAME " + std::to_string(i) + " text=" + std::to_string(i % 300) + ", x" +
                          std::to_string(i) + "=1")
                             .c_str()));
    more.add("ACTOREND");
    many.loadFromText(&more);
    ASSERT_EQ(many.actorCount(), 1);
    ASSERT_EQ(many.actorAt(0)->frameCount(), 600);
    for (int i = 0; i < 600; ++i) {
        const TKelnoAniActorFrame* frame = many.actorAt(0)->frameAt(i);
        ASSERT_EQ(frame->params.count(), 2) << i;
        EXPECT_EQ(frame->params.get(0), TString(("text=" + std::to_string(i % 300)).c_str())) << i;
        EXPECT_EQ(frame->params.get(1), TString(("x" + std::to_string(i) + "=1").c_str())) << i;
    }
}

// One row: the lines and what the animation must show after reading them.
struct Case {
    // Shown in the trace when a check fails; the reader never sees it.
    const char* name;
    // An initializer_list does not own its elements. They live as long as the table because the
    // rows are built in place in a local array; rows copied into a container would be left
    // pointing at nothing.
    std::initializer_list<const char*> lines;
    std::function<void(TKelnoAni&, const TString& script)> check;
};

TEST(KaniReader, Rules) {
    // Each row gets a new animation. In the row with seven direction lines the first four make a
    // step and the other three never complete a second one. In the row without ANIEND eight lines
    // would make two steps, but the second is not kept until something closes it.
    const Case cases[] = {
        {"empty file",
         {},
         [](TKelnoAni& a, const TString& s) {
             EXPECT_EQ(a.spriteCount() + a.stepCount(), 0);
             EXPECT_EQ(s, "");
         }},
        {"blank lines",
         {"", "   ", ""},
         [](TKelnoAni& a, const TString& s) {
             EXPECT_EQ(a.spriteCount() + a.stepCount(), 0);
             EXPECT_EQ(s, "");
         }},
        {"keywords are upper case", {"loop"}, [](TKelnoAni& a, const TString&) { EXPECT_FALSE(a.loop); }},
        {"a tab joins words", {"LOOP\t"}, [](TKelnoAni& a, const TString&) { EXPECT_FALSE(a.loop); }},
        {"no-break spaces trim", {"\xA0LOOP\xA0"}, [](TKelnoAni& a, const TString&) { EXPECT_TRUE(a.loop); }},
        {"seven direction lines keep one step",
         {"SPRITE 1 a.png 0 0 1 1", "ANI", "1 0 0", "1 0 0", "1 0 0", "1 0 0", "1 0 0", "1 0 0", "1 0 0",
          "ANIEND"},
         [](TKelnoAni& a, const TString&) { EXPECT_EQ(a.stepCount(), 1); }},
        {"WAIT before the first direction is ignored, after it grows the delay",
         {"SPRITE 1 a.png 0 0 1 1", "ANI", "WAIT 9", "1 0 0", "1 0 0", "1 0 0", "1 0 0", "WAIT 3",
          "PLAYSOUND s.wav 3", "ANIEND"},
         [](TKelnoAni& a, const TString&) {
             ASSERT_EQ(a.stepCount(), 1);
             // WAIT 9 comes before any direction line and finds no step to lengthen. A step starts
             // with a delay of 1 and WAIT 3 adds to it, which gives 4.
             EXPECT_EQ(a.stepAt(0)->delay, 4);
             // The script's view of the delay is in seconds: 4 ticks of 0.05 each are 0.2.
             EXPECT_DOUBLE_EQ(a.stepAt(0)->getMemberFloat("delay"), 0.2);
             auto* sound = static_cast<TKelnoAniSound*>(a.stepAt(0)->sounds.get(0));
             // The sound takes the delay its step has when the PLAYSOUND line is read. It stands
             // after WAIT 3, so that is 4.
             EXPECT_EQ(sound->delay, 4);
             // A single number after the file name is not enough for a position, so the 3 is not
             // used and both offsets take their defaults.
             EXPECT_DOUBLE_EQ(sound->dx, 1.5);
             EXPECT_DOUBLE_EQ(sound->dy, 2.0);
         }},
        {"a sprite defined later is not found",
         {"SPRITE 12 a.png 0 0 1 1", "SINGLEDIRECTION", "ANI", "12 0 0, 13 0 0", "ANIEND",
          "SPRITE 13 b.png 0 0 1 1"},
         [](TKelnoAni& a, const TString&) {
             ASSERT_EQ(a.stepCount(), 1);
             // Sprites are looked up while the line is read. Number 13 is defined only after the
             // block, so its placement is dropped and the one of sprite 12 remains.
             EXPECT_EQ(a.stepAt(0)->directionAt(0)->partCount(), 1);
         }},
        {"pieces of the wrong size and dropped placements",
         {"SPRITE 1 a.png 0 0 1 1", "SINGLEDIRECTION", "ANI", "PARAM0 0 0, ATTR0 1 1, 9 0 0",
          "1 0, 1 0 0 0, ,", "1 5 6,PARAM2 1 2,ATTR4 3 4", "ANIEND"},
         [](TKelnoAni& a, const TString&) {
             // A line from which no placement survives starts no step. The first line has numbers
             // below 1 and an unknown sprite, the second has pieces with two, four or no words, so
             // only the third line counts.
             ASSERT_EQ(a.stepCount(), 1);
             // The third line has no space after its commas. Its three pieces are still told
             // apart.
             EXPECT_EQ(a.stepAt(0)->directionAt(0)->partCount(), 3);
         }},
        {"SETBACKTO without argument clears",
         {"SETBACKTO idle", "SETBACKTO"},
         [](TKelnoAni& a, const TString&) { EXPECT_EQ(a.setbackto, ""); }},
        {"LAYER 0", {"LAYER 0"}, [](TKelnoAni& a, const TString&) { EXPECT_EQ(a.layerCode, -1); }},
        {"LAYER 3", {"LAYER 3"}, [](TKelnoAni& a, const TString&) { EXPECT_EQ(a.layerCode, 8); }},
        {"LAYER 5", {"LAYER 5"}, [](TKelnoAni& a, const TString&) { EXPECT_EQ(a.layerCode, 11); }},
        {"LAYER at the int32 edges",
         {"LAYER 99999999999", "SPRITE 1 a.png 0 0 1 1"},
         [](TKelnoAni& a, const TString&) { EXPECT_EQ(a.layerCode, INT_MAX); }},
        {"LAYER -99999999999",
         {"LAYER -99999999999"},
         [](TKelnoAni& a, const TString&) { EXPECT_EQ(a.layerCode, INT_MIN); }},
        {"EFFECTMODE floors with a margin",
         {"SPRITE 1 a.png 0 0 1 1", "SPRITE 2 a.png 0 0 1 1", "SPRITE 3 a.png 0 0 1 1",
          "EFFECTMODE 1 1.99995", "EFFECTMODE 2 1.9998", "EFFECTMODE 3 5"},
         [](TKelnoAni& a, const TString&) {
             // The value is rounded down after a small margin is added: 1.99995 is close enough to
             // become 2, while 1.9998 falls short and becomes 1.
             EXPECT_EQ(a.getSprite(1)->mode, 2);
             EXPECT_EQ(a.getSprite(2)->mode, 1);
             EXPECT_EQ(a.getSprite(3)->mode, 5);
         }},
        {"default parameters by number",
         {"DEFAULTPARAM8 p8", "DEFAULTPARAM9 p9", "DEFAULTPARAM x", "DEFAULTPARAM99999999999 big",
          "DEFAULTATTR9 a9", "DEFAULTATTR0 a0"},
         [](TKelnoAni& a, const TString&) {
             // The keyword counts from 1 and the array from 0, so number 8 is at index 7. The
             // lines with 9, with no number and with a huge number must leave it as it is.
             EXPECT_EQ(a.defaultParams[7], "p8");
             for (int i = 0; i < 7; ++i) EXPECT_EQ(a.defaultParams[i], "");
             // Attribute numbers reach further than the parameter numbers do here: 9 is stored at
             // index 8. Number 0 would come before the first entry and must not end up in it.
             EXPECT_EQ(a.defaultAttrs[8], "a9");
             EXPECT_EQ(a.defaultAttrs[0], "");
         }},
        {"a blank line inside SCRIPT is dropped, others kept untrimmed",
         {"SCRIPT", "  a", "", "b  ", " SCRIPTEND "},
         [](TKelnoAni&, const TString& s) { EXPECT_EQ(s, "  a\nb  \n"); }},
        {"ACTOR of unknown kind keeps the open actor",
         {"MOVIE", "ACTOR CHAR a", "FRAME 0 dx=1", "ACTOR ROBOT b", "FRAME 3 dx=2"},
         [](TKelnoAni& a, const TString&) {
             ASSERT_EQ(a.actorCount(), 1);
             // The ROBOT line opens nothing and closes nothing, so the second FRAME line goes to
             // the CHAR actor that is still open.
             EXPECT_EQ(a.actorAt(0)->frameCount(), 2);
         }},
        {"FRAME outside an actor is ignored",
         {"MOVIE", "FRAME 0 dx=1", "ACTOR TEXT t", "ACTOREND", "FRAME 1 dx=1"},
         [](TKelnoAni& a, const TString&) {
             ASSERT_EQ(a.actorCount(), 1);
             // One FRAME line stands before any actor and the other after ACTOREND. Neither may
             // attach itself to the only actor there is.
             EXPECT_EQ(a.actorAt(0)->frameCount(), 0);
         }},
        {"a missing ANIEND loses the last step",
         {"SPRITE 1 a.png 0 0 1 1", "ANI", "1 0 0", "1 0 0", "1 0 0", "1 0 0", "1 0 0", "1 0 0", "1 0 0",
          "1 0 0"},
         [](TKelnoAni& a, const TString&) { EXPECT_EQ(a.stepCount(), 1); }},
        {"ANI clears the movie flag", {"MOVIE"}, [](TKelnoAni& a, const TString&) { EXPECT_TRUE(a.movie); }},
        {"non-numeric numbers read -1",
         {"SPRITE x BODY a b c d", "ZOOMEFFECT -1 zz"},
         [](TKelnoAni& a, const TString&) {
             ASSERT_EQ(a.spriteCount(), 1);
             // The sprite's own number does not parse either, so it is filed under -1 and can be
             // found there. That is also how the ZOOMEFFECT line reaches it.
             EXPECT_EQ(a.getSprite(-1)->x, -1);
             EXPECT_FLOAT_EQ(a.getSprite(-1)->zoom, -1.0f);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::LogCapture log;
        TKelnoAni ani("t");
        TStringList lines = linesOf(c.lines);
        const TString script = ani.loadFromText(&lines);
        c.check(ani, script);
    }
}

// Numbers are read in place in the line's bytes; every spelling reads as the text of its word
// reads (TString::toInt): no number is -1, then true and false, hexadecimal, signs, saturation
// and the blanks a word is trimmed of.
TEST(KaniReader, NumbersReadAsTheTextsOfTheirWordsRead) {
    // "\2403" is a no-break space and then the digit 3, written in octal because an octal escape
    // ends after three digits. A hexadecimal escape would take the 3 as part of itself.
    const char* const spellings[] = {
        "0",          "7",          "-7",          "+7",          "-0",          "00",
        "007",        "x",          "7x",          "true",        "false",       "TRUE",
        "0x0",        "0x1F",       "0X1F",        "0x-3",        "0x",          "0xffffffffff",
        "2147483647", "2147483648", "-2147483648", "-2147483649", "99999999999", "1.5",
        "-",          "\t3",        "3\xA0",       "\2403",       "123456789",   "1234567890",
        "-123456789", "3\t",
    };
    for (const char* spelling : spellings) {
        SCOPED_TRACE(spelling);
        const std::string text = spelling;
        // The word as the reader sees it: no-break spaces trimmed at its ends.
        const int32_t expected = TString(spelling).trim().toInt();
        TKelnoAni ani("n");
        TStringList lines =
            linesOf({("SPRITE 1 a.png " + text + " 0 1 1").c_str(), "SINGLEDIRECTION", "ANI",
                     ("1 " + text + " " + text + ", PARAM" + text + " 0 0").c_str(), "ANIEND"});
        ani.loadFromText(&lines);
        ASSERT_EQ(ani.spriteCount(), 1);
        EXPECT_EQ(ani.spriteAt(0)->x, expected);
        ASSERT_EQ(ani.stepCount(), 1);
        const TKelnoAniStep* step = ani.stepAt(0);
        const KaniPlacement placed = step->placementAt(0, 0);
        // Each spelling is used in several places of the text: as the sprite's x, as both offsets
        // of a placement and as the number behind PARAM.
        EXPECT_EQ(placed.dx, expected);
        EXPECT_EQ(placed.dy, expected);
        // A parameter placement is kept for an index of 1 and more.
        const int32_t index = (TString("PARAM") + spelling).trim().subString(5).toInt();
        ASSERT_EQ(step->placementCount(0), index >= 1 ? 2 : 1);
        if (index >= 1) {
            EXPECT_EQ(step->placementAt(0, 1).param, index);
        }
    }
}

// A sprite's description is its words from the eighth on, joined by one space however the line
// spaced them.
TEST(KaniReader, DescriptionsJoinTheirWordsByOneSpace) {
    struct Row {
        const char* line;
        const char* description;
    };
    // SPRITE, number, image and four measures make seven words, so the description begins at the
    // eighth. Only a plain space separates words: a no-break space at the end of a word is
    // trimmed, but one inside, as between a and b in the last row, is kept.
    const Row rows[] = {
        {"SPRITE 1 a.png 0 0 1 1", ""},
        {"SPRITE 1 a.png 0 0 1 1 body", "body"},
        {"SPRITE 1 a.png 0 0 1 1 body facing up", "body facing up"},
        {"SPRITE 1 a.png 0 0 1 1  body   facing\xA0 up ", "body facing up"},
        {"SPRITE 1 a.png 0 0 1 1 \xA0"
         "body\xA0 \xA0",
         "body"},
        {"SPRITE 1 a.png 0 0 1 1 a\xA0"
         "b c",
         "a\xA0"
         "b c"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.line);
        TKelnoAni ani("d");
        TStringList lines = linesOf({row.line});
        ani.loadFromText(&lines);
        ASSERT_EQ(ani.spriteCount(), 1);
        EXPECT_EQ(ani.spriteAt(0)->description, row.description);
    }
}

TEST(KaniReader, NoListChangesNothingAndReadingAppends) {
    TKelnoAni ani("t");
    EXPECT_EQ(ani.loadFromText(nullptr), "");
    TStringList lines = linesOf({"SPRITE 1 a.png 0 0 1 1"});
    ani.loadFromText(&lines);
    // Reading into the same animation again adds to what is there, even for a sprite number it
    // already has, so the count becomes 2.
    ani.loadFromText(&lines);
    EXPECT_EQ(ani.spriteCount(), 2);
}

TEST(KaniReader, HostileInput) {
    struct Row {
        const char* name;
        std::initializer_list<const char*> lines;
        // The number of lines the whole row may write to the "anim" log. Zero is a demand too:
        // such input is dropped or limited without a word.
        size_t logLines;
        std::function<void(TKelnoAni&)> check;
    };
    const Row rows[] = {
        {"cut inside ANI",
         {"SPRITE 1 a.png 0 0 1 1", "ANI", "1 0 0"},
         1,
         [](TKelnoAni& a) {
             EXPECT_EQ(a.spriteCount(), 1);
             // One direction line out of four is not a step. The end of the text discards it and
             // logs one line, while the sprite read before it is kept.
             EXPECT_EQ(a.stepCount(), 0);
         }},
        {"cut inside SCRIPT", {"SCRIPT", "x"}, 1, [](TKelnoAni&) {}},
        {"cut mid-line", {"SPRITE 1 a.png 0 0"}, 0, [](TKelnoAni& a) { EXPECT_EQ(a.spriteCount(), 0); }},
        {"WAIT 2147483647 twice",
         {"SPRITE 1 a.png 0 0 1 1", "SINGLEDIRECTION", "ANI", "1 0 0", "WAIT 2147483647", "WAIT 2147483647",
          "ANIEND", "LAYER 2147483647"},
         1,
         [](TKelnoAni& a) { EXPECT_EQ(a.stepAt(0)->delay, INT_MAX); }},
        {"sizes at the int32 edges",
         {"SPRITE 1 a.png -2147483648 0 2147483647 99999999999", "FRAMES 99999999999"},
         0,
         [](TKelnoAni& a) {
             // The x is exactly the smallest int32 and is kept. The height and the frame count are
             // too large and stop at INT_MAX.
             EXPECT_EQ(a.getSprite(1)->x, INT_MIN);
             EXPECT_EQ(a.getSprite(1)->height, INT_MAX);
             EXPECT_EQ(a.frameCount, INT_MAX);
         }},
        {"zoom 1e30 and 1e300",
         {"SPRITE 1 a.png 0 0 32 32", "SPRITE 2 a.png 0 0 32 32", "ZOOMEFFECT 1 1e30", "ZOOMEFFECT 2 1e300",
          "SINGLEDIRECTION", "ANI", "1 0 0, 2 0 0", "ANIEND"},
         0,
         [](TKelnoAni& a) {
             // 1e30 still fits a float, 1e300 does not. The scaled boxes are far beyond the int32
             // range, so the width has to stop at INT_MAX.
             EXPECT_FLOAT_EQ(a.getSprite(1)->zoom, 1e30f);
             a.computeBounds();
             EXPECT_EQ(a.bounds.width, INT_MAX);
         }},
        {"attachment cycles are kept",
         {"SPRITE 1 a.png 0 0 1 1", "SPRITE 2 a.png 0 0 1 1", "ATTACHSPRITE 1 1 0 0", "ATTACHSPRITE 1 2 0 0",
          "ATTACHSPRITE 2 1 0 0"},
         0,
         [](TKelnoAni& a) {
             // Sprite 1 is attached to itself and also to sprite 2, which is attached back to it.
             // The reader keeps all three links, so code that follows attachments has to expect a
             // circle.
             EXPECT_EQ(a.getSprite(1)->attachmentCount(), 2);
             EXPECT_EQ(a.getSprite(2)->attachmentCount(), 1);
         }},
        {"paths stay words",
         {"SPRITE 1 ../../x.png 0 0 1 1", "DEFAULTHEAD /etc/x"},
         0,
         [](TKelnoAni& a) {
             // A sprite's image keeps its folders as written, while DEFAULTHEAD keeps only the
             // last part of the path: "/etc/x" becomes "x".
             EXPECT_EQ(a.getSprite(1)->image, "../../x.png");
             EXPECT_EQ(a.defaultHead, "x");
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        testing_support::LogCapture log;
        TKelnoAni ani("h");
        TStringList lines = linesOf(row.lines);
        ani.loadFromText(&lines);
        row.check(ani);
        // Counted after the row's check has run, so anything that computeBounds logged there would
        // be included.
        EXPECT_EQ(log.texts("anim").size(), row.logLines);
    }
}

TEST(KaniReader, NulAndHighBytes) {
    TStringList lines;
    // The length is passed along because a plain C string would end at the zero byte inside the
    // name.
    lines.add(TString("SPRITE 1 a\0b.png 0 0 1 1", 25));
    lines.add("SPRITE 2 \xE4\xFF 0 0 1 1 \x80");
    lines.add(TString("LOOP\0", 5));
    TKelnoAni ani("n");
    ani.loadFromText(&lines);
    ASSERT_EQ(ani.spriteCount(), 2);
    // The zero byte counts as an ordinary character: a, the zero byte and b.png make seven.
    EXPECT_EQ(ani.getSprite(1)->image.length(), 7);
    EXPECT_EQ(ani.getSprite(2)->description, "\x80");
    // The word is LOOP followed by a zero byte, which is not the keyword. Comparing it as C
    // strings would wrongly match.
    EXPECT_FALSE(ani.loop);
}

// There is no time limit in here, so slow lookups would show up as a long run and not as a failed
// check.
TEST(KaniReader, ManySpritesReadInLinearTime) {
    // As many sprites as a file may define, each placed once: a walk per lookup would take 10^8
    // steps.
    TStringList lines;
    const int count = KaniReader::kMaxSprites;
    for (int i = 0; i < count; ++i) lines.add(TString("SPRITE ") + TString(i) + " a.png 0 0 1 1");
    lines.add("SINGLEDIRECTION");
    lines.add("ANI");
    // The sprites are placed from the last to the first, so the order of lookups does not follow
    // the order of definition.
    for (int i = 0; i < count; ++i) lines.add(TString(count - 1 - i) + " 0 0");
    lines.add("ANIEND");
    TKelnoAni ani("big");
    ani.loadFromText(&lines);
    EXPECT_EQ(ani.spriteCount(), count);
    EXPECT_EQ(ani.stepCount(), count);
}

TEST(KaniReader, PlacementsPastTheBoundAreRefusedOnce) {
    // More one-placement direction lines than the bound, the last line within it holding two
    // pieces of which only the first fits; the SCRIPT and MOVIE sections after the block are
    // still read.
    const int bound = KaniReader::kMaxPlacements;
    TStringList lines;
    lines.add("SPRITE 1 a.png 0 0 1 1");
    lines.add("ANI");
    for (int i = 0; i < bound - 1; ++i) lines.add("1 0 0");
    // One placement is still free when this line is read. "1 1 1" takes it and "1 2 2" is refused.
    lines.add("1 1 1, 1 2 2");
    for (int i = 0; i < 1000; ++i) lines.add("1 0 0");
    lines.add("WAIT 2");
    lines.add("ANIEND");
    lines.add("SCRIPT");
    lines.add("after");
    lines.add("SCRIPTEND");
    lines.add("MOVIE");
    lines.add("ACTOR CHAR hero");
    lines.add("ACTOREND");
    testing_support::LogCapture log;
    TKelnoAni ani("many");
    EXPECT_EQ(ani.loadFromText(&lines), "after\n");
    // The thousand lines past the bound make no steps, not even empty ones.
    ASSERT_EQ(ani.stepCount(), bound / 4);
    int placements = 0;
    for (int s = 0; s < ani.stepCount(); ++s) {
        for (int d = 0; d < 4; ++d) placements += ani.stepAt(s)->directionAt(d)->partCount();
    }
    EXPECT_EQ(placements, bound);
    TKelnoAniDirection* last = ani.stepAt(bound / 4 - 1)->directionAt(3);
    ASSERT_EQ(last->partCount(), 1);
    // The offset 1 shows that the first of the two pieces was kept and not the second.
    EXPECT_EQ(last->partAt(0)->dx, 1);
    EXPECT_EQ(ani.stepAt(bound / 4 - 1)->delay, 3);  // WAIT reaches the last step made
    EXPECT_EQ(ani.actorCount(), 1);
    const std::vector<std::string> logged = log.texts("anim");
    // One piece and a thousand whole lines were refused, yet the log gets a single line. It names
    // the animation so that the file can be found.
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_NE(logged[0].find("many"), std::string::npos) << logged[0];
}

// A file's bytes read in place give what its line list gives: line feeds with or without a
// carriage return, empty lines (counted in the line numbers the log names), a last line without a
// line feed, the SCRIPT text and an open block at the end.
TEST(KaniReader, BytesReadAsTheirLines) {
    // In order: mixed line ends with no line feed at the end, a script with blank lines inside and
    // after it, an ANI block left open that also holds an oversized number, a movie whose last
    // actor line has no name, and an empty text.
    const char* const texts[] = {
        "SPRITE 1 a.png 0 0 1 1\r\n\nSPRITE 2 b.png 0 0 1 1 two words\nANI\n1 0 0\n2 1 1\nANIEND",
        "SCRIPT\r\nfirst\r\n\r\nsecond\nSCRIPTEND\n\n\n",
        "SPRITE 1 a.png 0 0 1 1\nANI\n1 0 0, 1 99999999999 0\n\n1 0 0\nWAIT 2\n",
        "MOVIE\nACTOR CHAR hero\nFRAME 1 x=1, y=2\n\nFRAME 5 x=3\nACTOREND\nACTOR TEXT\n",
        "",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        TStringList lines;
        lines.loadText(TString(text));
        testing_support::LogCapture fromLinesLog;
        // Both animations have the same name because log lines contain it and the two logs are
        // compared word for word.
        TKelnoAni fromLines("same");
        const TString linesScript = fromLines.loadFromText(&lines);
        const std::vector<std::string> linesLogged = fromLinesLog.texts("anim");

        TByteBuffer bytes;
        bytes.data = TString(text);
        // The buffer keeps its size apart from its data, so it has to be set as well.
        bytes.size = bytes.data.length();
        testing_support::LogCapture fromBytesLog;
        TKelnoAni fromBytes("same");
        EXPECT_EQ(fromBytes.loadFromBytes(&bytes), linesScript);
        EXPECT_EQ(fromBytesLog.texts("anim"), linesLogged);
        EXPECT_EQ(fromBytes.spriteCount(), fromLines.spriteCount());
        EXPECT_EQ(fromBytes.stepCount(), fromLines.stepCount());
        EXPECT_EQ(fromBytes.actorCount(), fromLines.actorCount());
        // EXPECT does not stop the test when the counts differ, so the loop is limited by both
        // counts and never asks for a record that one side lacks.
        for (int i = 0; i < fromLines.spriteCount() && i < fromBytes.spriteCount(); ++i)
            EXPECT_EQ(fromBytes.spriteAt(i)->description, fromLines.spriteAt(i)->description);
        for (int i = 0; i < fromLines.actorCount() && i < fromBytes.actorCount(); ++i)
            EXPECT_EQ(fromBytes.actorAt(i)->frameCount(), fromLines.actorAt(i)->frameCount());
    }
}

TEST(KaniReader, SpritesAndActorsPastTheirBoundsAreRefusedOnce) {
    // Each kind past its bound, with a record of the other kind beside it: the other lines are
    // still read, a refused actor's frames go to no actor (not to the one before it), and the
    // kind logs one line.
    struct Row {
        // Also searched for in the log line, so it must be a word or phrase that the reader's
        // message contains.
        const char* name;
        int bound;
        const char* line;                   // one more than the bound of these
        // For the actor row this shows where the refused frames went: 100 actors are refused, so
        // the last one made would have 101 frames if theirs were added to it.
        int sprites, actors, framesOfLast;  // frames of the last actor made
    };
    const std::vector<Row> rows = {
        {"sprites", KaniReader::kMaxSprites, "SPRITE 7 a.png 0 0 1 1", KaniReader::kMaxSprites, 1, 1},
        {"movie actors", KaniReader::kMaxActors, "ACTOR CHAR extra", 1, KaniReader::kMaxActors, 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TStringList lines;
        // rfind with position 0 can match only at the start, so this asks whether the line begins
        // with ACTOR.
        const bool movie = std::string(row.line).rfind("ACTOR", 0) == 0;
        // A movie runs to the end of the file: the sprite comes first there.
        if (movie) {
            lines.add("SPRITE 9 b.png 0 0 1 1");
            lines.add("MOVIE");
        }
        for (int i = 0; i < row.bound + 100; ++i) {
            lines.add(row.line);
            // Each actor line is followed by a frame, so each refused actor has one frame that
            // must go nowhere.
            if (movie) lines.add("FRAME 1 x=1");
        }
        if (!movie) {
            // The sprite row gets its movie after the excess lines, which shows that refusing
            // sprites does not stop the reading.
            lines.add("MOVIE");
            lines.add("ACTOR CHAR last");
            lines.add("FRAME 1 x=1");
        }
        lines.add("ACTOREND");
        testing_support::LogCapture log;
        TKelnoAni ani("crowd");
        ani.loadFromText(&lines);
        // All sprite lines use number 7. Repeated numbers are kept as separate records, so the
        // bound limits records and not different numbers.
        EXPECT_EQ(ani.spriteCount(), row.sprites);
        EXPECT_EQ(ani.actorCount(), row.actors);
        // Needed before the next check, which takes the last actor by count - 1 and would
        // otherwise ask for index -1.
        ASSERT_GT(ani.actorCount(), 0);
        EXPECT_EQ(ani.actorAt(ani.actorCount() - 1)->frameCount(), row.framesOfLast);
        const std::vector<std::string> logged = log.texts("anim");
        // A hundred refusals leave one line in the log, which names the animation and the kind
        // that went past its bound.
        ASSERT_EQ(logged.size(), 1u);
        EXPECT_NE(logged[0].find("crowd"), std::string::npos) << logged[0];
        EXPECT_NE(logged[0].find(row.name), std::string::npos) << logged[0];
    }
}

}  // namespace

}  // namespace kani_reader_test
