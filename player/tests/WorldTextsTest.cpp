// World texts: blocks kept inside the view and growing upwards, texts deferred to the end of the
// world pass (or drawn at once outside it), the bottom message, and the script's chat write.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/hooks.h"
#include "client/settings/ClientOptions.h"
#include "graphics/TFont.h"
#include "player/tests/HudTestSupport.h"
#include "testing/ScopedValue.h"

// Everything below is local to this file (the tests build in unity batches).
namespace world_texts_test {

namespace {

using hud_test_support::HudScene;
using hud_test_support::kViewHeight;
using hud_test_support::kViewWidth;
using hud_test_support::kViewX;
using hud_test_support::kViewY;

int fontSize() {
    return clientOptions().defaultFontSize;
}

int textWidth(const char* text) {
    return getFontTextWidth(clientOptions().defaultFontName, fontSize(), TString("b"), text,
                            static_cast<int>(std::string(text).size()));
}

int lineHeight() {
    return getFontTextHeight(clientOptions().defaultFontName, fontSize(), TString("b"));
}

struct Line {
    std::string text;
    int x, y;
    bool operator==(const Line&) const = default;
};

void PrintTo(const Line& l, std::ostream* os) {
    *os << "\"" << l.text << "\" at (" << l.x << ", " << l.y << ")";
}

class WorldTexts : public HudScene {
protected:
    std::vector<Line> lines() const {
        std::vector<Line> result;
        for (const PanelCall& c : texts())
            result.push_back(Line{c.text.text(), int(c.values[1]), int(c.values[2])});
        return result;
    }
};

TEST_F(WorldTexts, BlocksStayInsideTheView) {
    const int w = textWidth("Hi");
    struct Row {
        const char* name;
        int x;
        std::vector<Line> expected;
    };
    const std::vector<Row> rows = {
        {"centred", kViewX + 200, {{"Hi", kViewX + 200 - w / 2, 300}}},
        {"anchored left of the view", kViewX - 1, {}},
        {"just inside the left edge", kViewX + 1, {{"Hi", kViewX, 300}}},
        {"just inside the right edge", kViewX + kViewWidth - 1, {{"Hi", kViewX + kViewWidth - w, 300}}},
        {"right of the view", kViewX + kViewWidth + 1, {}},
    };
    for (const Row& row : rows) {
        panel.calls.clear();
        const int n = player.drawTextBlock(TString("Hi"), row.x, 300, 0xffffff);
        EXPECT_EQ(n, static_cast<int>(row.expected.size())) << row.name;
        EXPECT_EQ(lines(), row.expected) << row.name;
    }
}

TEST_F(WorldTexts, ABlockGrowsUpwardsFromItsLastLine) {
    // Each word is wider than half of the view: one word a line.
    player.viewWidth = textWidth("Hello") + textWidth("W");
    ASSERT_EQ(player.drawTextBlock(TString("Hello there friend"), kViewX + 40, 200, 0xffffff), 3);
    const std::vector<Line> drawn = lines();
    ASSERT_EQ(drawn.size(), 3u);
    EXPECT_EQ(drawn[0].text, "Hello");
    EXPECT_EQ(drawn[2].text, "friend");
    EXPECT_EQ(drawn[2].y, 200);
    EXPECT_EQ(drawn[1].y, 200 - lineHeight());
    EXPECT_EQ(drawn[0].y, 200 - 2 * lineHeight());

    // The lines of a text are kept from frame to frame, but never for another width.
    player.viewWidth = kViewWidth;
    EXPECT_EQ(player.drawTextBlock(TString("Hello there friend"), kViewX + 200, 200, 0xffffff), 1);
    player.viewWidth = textWidth("Hello") + textWidth("W");
    EXPECT_EQ(player.drawTextBlock(TString("Hello there friend"), kViewX + 40, 200, 0xffffff), 3);
}

TEST_F(WorldTexts, ColoursAndTheirShadows) {
    struct Row {
        int colour;
        float r, g, b;
        float shadowR, shadowB;
    };
    // 0xBBGGRR; a bright red or green gets a black shadow, others a light one.
    const std::vector<Row> rows = {
        {0xffffff, 1, 1, 1, 0, 1},
        {0x0000ff, 1, 0, 0, 0, 0},
        {0xff0000, 0, 0, 1, 1, 1},
    };
    for (const Row& row : rows) {
        panel.calls.clear();
        player.drawTextBlock(TString("Hi"), kViewX + 100, 100, row.colour);
        ASSERT_EQ(texts().size(), 1u);
        const std::vector<double> v = texts()[0].values;
        EXPECT_FLOAT_EQ(v[4], row.r) << std::hex << row.colour;
        EXPECT_FLOAT_EQ(v[5], row.g) << std::hex << row.colour;
        EXPECT_FLOAT_EQ(v[6], row.b) << std::hex << row.colour;
        EXPECT_EQ(v[8], 1) << "shadowed";
        EXPECT_FLOAT_EQ(v[11], row.shadowR) << std::hex << row.colour;
        EXPECT_FLOAT_EQ(v[13], row.shadowB) << std::hex << row.colour;
    }
}

TEST_F(WorldTexts, WorldPositionsAndDeferredTexts) {
    // Map (15, 25) is view pixel (80, 80): screen (180, 130).
    const int w = textWidth("hi");
    const Line atAnchor{"hi", 180 - w / 2, 130};

    // Blanks alone draw nothing, deferred or not.
    EXPECT_EQ(player.drawWorldText(TString("   "), 15, 25, 0xffffff, false), 0);
    TPlayer::beginDeferredTexts();
    EXPECT_EQ(player.drawWorldText(TString("   "), 15, 25, 0xffffff, true), 0);
    player.drawDeferredTexts();
    EXPECT_TRUE(panel.calls.empty());

    // Outside the world pass a deferred text is drawn at once.
    EXPECT_EQ(player.drawWorldText(TString("hi"), 15, 25, 0xffffff, true), 1);
    EXPECT_EQ(lines(), std::vector<Line>{atAnchor});

    // During the pass it waits, keeps its blanks, and lands where it would have been drawn; the
    // records are drawn in the order they came.
    panel.calls.clear();
    TPlayer::beginDeferredTexts();
    EXPECT_EQ(player.drawWorldText(TString("  hi  "), 15, 25, 0xffffff, true), 0);
    EXPECT_EQ(player.drawWorldText(TString("second"), 15, 27, 0xffffff, true), 0);
    EXPECT_EQ(player.drawWorldText(TString("now"), 15, 26, 0xffffff, false), 1);
    ASSERT_EQ(lines().size(), 1u);
    player.drawDeferredTexts();
    const std::vector<Line> drawn = lines();
    ASSERT_EQ(drawn.size(), 3u);
    EXPECT_EQ(drawn[1], atAnchor);
    EXPECT_EQ(drawn[2].text, "second");

    // The pass is over: nothing is left to draw twice, and deferring draws at once again.
    panel.calls.clear();
    player.drawDeferredTexts();
    EXPECT_TRUE(panel.calls.empty());
    EXPECT_EQ(player.drawWorldText(TString("hi"), 15, 25, 0xffffff, true), 1);
}

TEST_F(WorldTexts, TheBottomMessageCountsItsLines) {
    player.bottomMessage = "Bob has a message";
    player.drawBottomMessage();
    EXPECT_EQ(player.bottomMessageLines, 1);
    const std::vector<Line> drawn = lines();
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].y, kViewY + kViewHeight - 88);

    player.bottomMessage = TString();
    player.drawBottomMessage();
    EXPECT_EQ(player.bottomMessageLines, 0);
}

// A local player that notes the events it raises.
class ChatPlayer : public TPlayer {
public:
    ChatPlayer() : TPlayer(1) {}
    void receiveEvent(const TString&, script_event event, TKelnoVar*) override {
        events.push_back(static_cast<int>(event));
    }
    using TKaniObject::receiveEvent;
    std::vector<int> events;
};

TEST(ChatWrite, OnlyANewTextRaisesTheChatEvent) {
    ScopedValue<HostState> platform(hostState());
    hostState().hostedMode = false;
    ChatPlayer player;
    player.chat = "hello";
    player.chatCountdown = 5;

    player.setMemberString(TString("chat"), TString("hello"));
    EXPECT_TRUE(player.events.empty());
    EXPECT_EQ(player.chatCountdown, 5);
    EXPECT_FALSE(player.isChanged(12));

    player.setMemberString(TString("chat"), TString("hi there"));
    EXPECT_EQ(player.chat, TString("hi there"));
    EXPECT_EQ(player.events, std::vector<int>{3});
    EXPECT_EQ(player.chatCountdown, 60);
    EXPECT_TRUE(player.isChanged(12));

    player.events.clear();
    player.chatCountdown = 5;
    player.setMemberString(TString("chat"), TString());
    EXPECT_TRUE(player.chat.isEmpty());
    EXPECT_TRUE(player.events.empty());
    EXPECT_EQ(player.chatCountdown, 5);

    // Hosted, the text stays a frame longer.
    hostState().hostedMode = true;
    player.writeChat(TString("again"));
    EXPECT_EQ(player.chatCountdown, 61);
}

}  // namespace

}  // namespace world_texts_test
