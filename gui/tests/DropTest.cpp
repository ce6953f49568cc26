// Files dropped on a canvas: which control takes them (the first one accepting drops from the
// control hit up to the canvas), the event's [x, y, [names]] with each name one element, and the
// names that are left out (empty, too long, holding a control byte) with one "gui" line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/TStringList.h"
#include "client/hooks.h"
#include "gui/tests/GuiTestSupport.h"
#include "testing/LogCapture.h"

namespace drop_test {
namespace {

// What one "onDropFiles" carried.
struct Drop {
    // The owner name given to the catcher that got the event, so it shows who was asked and is not
    // read from the parameters.
    std::string target;
    // Size of the outer parameter array. It stays 3 (x, y, names) however many files are dropped,
    // because the names sit in an array of their own.
    int elements = 0;
    double x = 0;
    double y = 0;
    std::vector<std::string> names;
};

// One list shared by all catchers. It outlives a single test, so the fixture's constructor empties
// it, and tests that drop in a loop empty it again for each case.
std::vector<Drop>& drops() {
    static std::vector<Drop> all;
    return all;
}

// Stands in as a control's event object and copies each file drop into drops(). All catchers write
// to the same list, so the owner name is what tells them apart.
class DropCatcher : public TEventObject {
public:
    explicit DropCatcher(std::string owner) : owner_(std::move(owner)) {}
    void dispatchEvent(const TString& eventName, TKelnoVar* params) override {
        if (gui_test::str(eventName) != "onDropFiles" || !params) return;
        Drop d;
        d.target = owner_;
        d.elements = params->getArraySize();
        d.x = params->getArrayCellFloat(0);
        d.y = params->getArrayCellFloat(1);
        // When the third element is not an object, the drop is still recorded, with no names.
        if (TKelnoVar* names = params->getArrayCellObject(2)) {
            for (int i = 0; i < names->getArraySize(); ++i)
                d.names.push_back(gui_test::str(names->getArrayCellString(i)));
        }
        drops().push_back(d);
    }
    // Answers yes for every event name; the choice of event is made in dispatchEvent.
    bool hasCatchersFor(const TString&) const override { return true; }

private:
    std::string owner_;
};

// Child positions are relative to the parent: panel covers 10 to 109 on both axes and button
// starts at 20, while other lies beside panel from x 150. Only panel is set to accept drops here;
// a test may switch on more.
class Drops : public gui_test::GuiFixture {
protected:
    Drops() {
        drops().clear();
        canvas->resize({0, 0}, {300, 200});
        GuiControlProfile* profile = addProfile("Plain");
        content = addControl(nullptr, "content", 0, 0, 300, 200, profile);
        canvas->setContentControl(content);
        panel = addControl(content, "panel", 10, 10, 100, 100, profile);
        panel->acceptdropfiles = true;
        button = addControl(panel, "button", 10, 10, 30, 20, profile);
        inner = addControl(button, "inner", 2, 2, 10, 10, profile);
        other = addControl(content, "other", 150, 10, 100, 100, profile);
        // Controls that should not take a drop get a catcher too, so a drop sent to the wrong one
        // appears under its name instead of going unseen.
        for (GuiControl* c : {content, panel, button, inner, other}) catchDrops(c);
    }

    void catchDrops(GuiControl* c) {
        // The pointer is about to be overwritten, so the old object has to be deleted first. The
        // fixture keeps no pointer to the new catcher and does not delete it.
        delete c->scriptState->eventObject;
        c->scriptState->eventObject = new DropCatcher(gui_test::str(c->name));
    }

    // The byte count is passed along with the characters, so the length of a name comes from the
    // std::string and not from a search for its end.
    static TStringList list(std::initializer_list<std::string> names) {
        TStringList l;
        for (const std::string& n : names) l.add(TString(n.c_str(), int(n.size())));
        return l;
    }

    GuiControl* content = nullptr;
    GuiControl* panel = nullptr;
    GuiControl* button = nullptr;
    GuiControl* inner = nullptr;
    GuiControl* other = nullptr;
};

TEST_F(Drops, TheFirstAcceptingControlFromTheHitUpTakesTheFiles) {
    const struct {
        const char* name;
        Point2I at;
        bool accepted;
        const char* target;
    } cases[] = {
        {"on the accepting panel", {50, 80}, true, "panel"},
        {"on a child of it", {25, 25}, true, "panel"},
        {"on a grandchild of it", {23, 23}, true, "panel"},
        {"on a control without an accepting parent", {200, 50}, false, nullptr},
        {"on the bare content", {280, 180}, false, nullptr},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        drops().clear();
        // The query and the drop are checked at the same point, so the two must agree on whether
        // there is a taker.
        EXPECT_EQ(canvas->canDropFilesAt(k.at), k.accepted);
        canvas->dropFiles(k.at, list({"/home/u/a.png"}));
        if (!k.accepted) {
            EXPECT_TRUE(drops().empty());
            continue;
        }
        // Stops the test here when the count is wrong, since the lines below read element 0.
        ASSERT_EQ(drops().size(), 1u);
        EXPECT_EQ(drops()[0].target, k.target);
        EXPECT_EQ(drops()[0].elements, 3);
        // The event carries the canvas point unchanged: (50, 80) is expected as such, not as (40,
        // 70) relative to panel.
        EXPECT_EQ(drops()[0].x, k.at.x);
        EXPECT_EQ(drops()[0].y, k.at.y);
        EXPECT_EQ(drops()[0].names, std::vector<std::string>{"/home/u/a.png"});
    }
    // An accepting child is found before its accepting parent.
    button->acceptdropfiles = true;
    drops().clear();
    // The point lies in inner, which starts at 10 + 10 + 2 = 22 on both axes. The search goes up
    // from there and stops at button before it gets to panel.
    canvas->dropFiles({23, 23}, list({"x"}));
    ASSERT_EQ(drops().size(), 1u);
    EXPECT_EQ(drops()[0].target, "button");
}

TEST_F(Drops, EachNameIsOneElementAndBadNamesAreLeftOut) {
    const std::string longest(4096, 'n');
    const std::string tooLong(4097, 'n');
    const struct {
        const char* name;
        std::vector<std::string> given;
        std::vector<std::string> taken;
        // Expected "gui" lines for the whole drop, not for each bad name: the case with an empty
        // name, a tab and a carriage return loses three names and still expects 1.
        int gui_lines;
    } cases[] = {
        {"plain names in order", {"/b/one.txt", "/a/two.txt"}, {"/b/one.txt", "/a/two.txt"}, 0},
        {"commas, quotes and spaces stay in one name", {"/x/a, b \"c\".png"}, {"/x/a, b \"c\".png"}, 0},
        {"a line feed would make two paths", {"/x/a\n/etc/passwd", "/x/ok"}, {"/x/ok"}, 1},
        {"empty, tab and carriage return", {"", "a\tb", "c\r", "/ok"}, {"/ok"}, 1},
        {"4096 bytes are taken, 4097 are not", {longest, tooLong}, {longest}, 1},
        {"high bytes and DEL are taken", {"/x/\xe9t\xe9\x7f"}, {"/x/\xe9t\xe9\x7f"}, 0},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        drops().clear();
        // Made anew for each case, so the count below covers this drop alone.
        testing_support::LogCapture log;
        TStringList names;
        for (const std::string& n : k.given) names.add(TString(n.c_str(), int(n.size())));
        canvas->dropFiles({50, 80}, names);
        // Each case has at least one good name, so one event is due even when others are left out.
        ASSERT_EQ(drops().size(), 1u);
        EXPECT_EQ(drops()[0].names, k.taken);
        EXPECT_EQ(int(log.texts("gui").size()), k.gui_lines);
    }
}

TEST_F(Drops, NothingHappensForAnEmptyListOrWithoutTarget) {
    testing_support::LogCapture log;
    canvas->dropFiles({50, 80}, TStringList());
    // No control accepts at this point. The list holds an empty name, yet no log line is expected:
    // bad names are reported only when there is a target.
    canvas->dropFiles({200, 50}, list({"a", ""}));
    EXPECT_TRUE(drops().empty());
    EXPECT_TRUE(log.texts("gui").empty());
    // Every name left out: a drop of nothing, as an empty list.
    canvas->dropFiles({50, 80}, list({"", "\x01"}));
    EXPECT_TRUE(drops().empty());
    // The capture runs from the start of the test, so this 1 is the total of all three drops and
    // belongs to the last.
    EXPECT_EQ(log.texts("gui").size(), 1u);
}

TEST_F(Drops, TheCanvasAsksAndHandsOverAtAPoint) {
    EXPECT_TRUE(canvas->canDropFilesAt({50, 80}));
    EXPECT_FALSE(canvas->canDropFilesAt({200, 50}));
    canvas->dropFiles({50, 80}, list({"/a"}));
    // One event after two queries and one drop: asking does not send anything.
    ASSERT_EQ(drops().size(), 1u);
    EXPECT_EQ(drops()[0].names, std::vector<std::string>{"/a"});
}

}  // namespace
}  // namespace drop_test
