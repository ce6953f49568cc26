// The local player's show-image message (packet 24): which show-images take part, what a new one
// announces, what a change sends, the whole set after none and every 101st call, and a
// show-image the connection would refuse. The client has no socket and keeps what it would send.
#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "actors/TServerWeapon.h"
#include "base/hooks.h"
#include "display/TShowImg.h"
#include "display/TShowImgValues.h"
#include "net/ServerChange.h"
#include "net/tests/RecordingClient.h"
#include "net/tests/ServerControlledNetwork.h"
#include "player/TPlayer.h"
#include "testing/LogCapture.h"
#include "testing/TempDir.h"

namespace showimg_sync_test {
namespace {

constexpr int kShowImgPacket = 24;

std::string chars(std::initializer_list<int> values) {
    std::string out;
    for (int v : values) out += static_cast<char>(v);
    return out;
}

class ShowImgSync : public ::testing::Test {
protected:
    // The client makes its download folders in the user folder: one of the test's own.
    ShowImgSync()
        : savedHost_(server_change::targetHost), savedBase_(getBaseFolder()), savedUser_(getUserFolder()) {
        setDataFolders(TString(data_.path().c_str()), TString(user_.path().c_str()));
    }
    ~ShowImgSync() override {
        client_.reset();
        server_change::targetHost = savedHost_;
        setDataFolders(savedBase_, savedUser_);
    }

    // A connection that failed at once (no host) stays current and keeps its packets; the
    // log starts after its failure.
    void goOnline() {
        server_change::targetHost = TString();
        client_ = std::make_unique<net_test::RecordingClient>(&player);
        client_->udpPort = -1;
        log.clear();
    }

    // A weapon at the end of the player's list; it goes before the player.
    TServerWeapon& addWeapon(const char* name) {
        weapons_.push_back(std::make_unique<TServerWeapon>(TString(name)));
        player.weapons->insertArrayCell(-1, weapons_.back().get());
        return *weapons_.back();
    }
    // A show-image of the weapon's list, given its image string; the weapon deletes it.
    static TShowImg& addShowImg(TKaniObject& owner, int index, const char* code, double x = 30.5,
                                double y = 40) {
        auto* s = new TShowImg(nullptr);
        s->index = index;
        s->owner = &owner;
        TShowImgList(owner.showImgs).add(s);
        s->writeString(TString(code));
        s->setlocalx(x);
        s->setlocaly(y);
        return *s;
    }
    TShowImg& emoticon(const char* code) {
        auto* s = new TShowImg(nullptr);
        s->owner = &player;
        s->writeString(TString(code));
        s->setlocalx(30);
        s->setlocaly(35);
        player.emoticon = s;
        return *s;
    }

    // One call: whether it reported a send, and the packets 24 it made.
    std::vector<std::string> send(bool* reported = nullptr) {
        client_->packets.clear();
        const bool sent = player.sendShowImgChanges();
        if (reported) *reported = sent;
        return client_->sent(kShowImgPacket);
    }

    testing_support::LogCapture log;
    TPlayer player{1};
    std::vector<std::unique_ptr<TServerWeapon>> weapons_;

private:
    testing_support::TempDir data_;
    testing_support::TempDir user_;
    TString savedHost_;
    TString savedBase_;
    TString savedUser_;
    std::unique_ptr<net_test::RecordingClient> client_;
};

using Messages = std::vector<std::string>;

TEST_F(ShowImgSync, ANewShowImageAnnouncesWhatDiffersFromANewOne) {
    struct Row {
        const char* name;
        const char* code;
        std::function<void(TShowImg&)> prepare;
        std::string expected;
    };
    const auto none = [](TShowImg&) {};
    const Row rows[] = {
        {"plain image", "a.png", none, ")* %a.png!]\"p"},
        {"layer 8", "a.png", [](TShowImg& s) { s.layer = 8; }, ")* %a.png#*!]\"p"},
        {"screen layer", "a.png", [](TShowImg& s) { s.layer = 10; }, ")* %a.png#+!/\"4"},
        {"height", "a.png", [](TShowImg& s) { s.z = 2.4; }, ")* %a.png!]\"p'T"},
        {"part", "a.png", [](TShowImg& s) { s.setPartRect(300, 5, 40, 250); },
         ")* %a.png!]\"p$" + chars({33, 34, 76, 32, 37, 72, 252})},
        {"empty part", "a.png", [](TShowImg& s) { s.setPartRect(3, 4, 0, 9); }, ")* %a.png!]\"p"},
        {"colour", "a.png", [](TShowImg& s) { s.values->alpha = 0.5f; },
         ")* %a.png!]\"p%" + chars({232, 232, 232, 132})},
        {"zoom", "a.png", [](TShowImg& s) { s.values->zoom = 2; }, ")* %a.png!]\"p&4"},
        // The mode is announced when it is not the default, and never after.
        {"mode", "a.png", [](TShowImg& s) { s.values->mode = 2; }, ")* %a.png!]\"p(\""},
        {"text", "@Arial@Hi", none, ")* )@Arial@Hi!]\"p"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        player.sentShowImgs.clear();
        player.showImgCounter = 0;
        weapons_.clear();
        goOnline();
        TServerWeapon& weapon = addWeapon("bow");
        row.prepare(addShowImg(weapon, 0, row.code));
        bool reported = false;
        EXPECT_EQ(send(&reported), Messages{row.expected});
        EXPECT_TRUE(reported);
        ASSERT_EQ(player.sentShowImgs.size(), 1u);
        EXPECT_EQ(player.sentShowImgs[0].index, 0);
        // Nothing changed: nothing goes.
        EXPECT_EQ(send(&reported), Messages{});
        EXPECT_FALSE(reported);
    }
}

TEST_F(ShowImgSync, ChangesSendOnlyWhatReceiversWouldSee) {
    struct Row {
        const char* name;
        std::function<void(TServerWeapon&, TShowImg&)> change;
        Messages expected;
    };
    const Row rows[] = {
        {"a quarter tile right", [](TServerWeapon&, TShowImg& s) { s.setlocalx(30.7); }, {}},
        {"a quarter tile up", [](TServerWeapon&, TShowImg& s) { s.setlocaly(39.8); }, {}},
        {"across a half-tile in x", [](TServerWeapon&, TShowImg& s) { s.setlocalx(30.76); }, {"*!^"}},
        {"across a half-tile in y", [](TServerWeapon&, TShowImg& s) { s.setlocaly(39.7); }, {"*\"o"}},
        {"higher", [](TServerWeapon&, TShowImg& s) { s.z = 3; }, {"*'U"}},
        {"another image", [](TServerWeapon&, TShowImg& s) { s.writeString(TString("b.png")); }, {"* %b.png"}},
        {"another layer", [](TServerWeapon&, TShowImg& s) { s.layer = 0; }, {"*#!"}},
        {"a part", [](TServerWeapon&, TShowImg& s) { s.setPartRect(0, 16, 16, 16); }, {"*$!   000"}},
        {"red", [](TServerWeapon&, TShowImg& s) { s.values->red = 0; }, {"*%" + chars({32, 232, 232, 232})}},
        {"zoom", [](TServerWeapon&, TShowImg& s) { s.values->zoom = 0.5f; }, {"*&%"}},
        // The mode is told once, with the announcement.
        {"mode", [](TServerWeapon&, TShowImg& s) { s.values->mode = 3; }, {}},
        {"deleted", [](TServerWeapon& w, TShowImg&) { w.deleteShowImg(0, true); }, {"*  "}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        player.sentShowImgs.clear();
        player.showImgCounter = 0;
        weapons_.clear();
        goOnline();
        TServerWeapon& weapon = addWeapon("bow");
        TShowImg& s = addShowImg(weapon, 0, "a.png");
        ASSERT_EQ(send().size(), 1u);
        row.change(weapon, s);
        EXPECT_EQ(send(), row.expected);
    }
}

TEST_F(ShowImgSync, WhichShowImagesTakePart) {
    goOnline();
    TServerWeapon& first = addWeapon("first");
    TServerWeapon& second = addWeapon("second");
    addShowImg(first, 5, "first.png");
    addShowImg(second, 5, "second.png");
    addShowImg(second, 200, "never.png");
    addShowImg(second, 0, "weapon0.png");
    emoticon("smile.png");

    // The selected weapon's index 5 wins over the list's first; the emoticon holds index 0.
    player.selectedWeapon = 1;
    EXPECT_EQ(send(), Messages{")* )smile.png!\\\"f/ *second.png!]\"p"});
    std::vector<int> recorded;
    for (const SentShowImg& sent : player.sentShowImgs) recorded.push_back(sent.index);
    EXPECT_EQ(recorded, (std::vector<int>{0, 5}));

    // Without a selection the list's order decides.
    player.sentShowImgs.clear();
    player.selectedWeapon = -1;
    EXPECT_EQ(send(), Messages{")* )smile.png!\\\"f/ )first.png!]\"p"});

    // A server-controlled player's sword comes right after the selected weapon.
    net_test::ServerControlledNetwork serverControlled;
    TServerWeapon& third = addWeapon("third");
    addShowImg(third, 5, "third.png");
    player.selectedSword = 2;
    player.sentShowImgs.clear();
    EXPECT_EQ(send(), Messages{")* )smile.png!\\\"f/ )third.png!]\"p"});
}

TEST_F(ShowImgSync, TheWholeSetAfterNoneAndEvery101stCall) {
    goOnline();
    // Without show-images a lone ")" on the first call and on every 101st after it.
    std::vector<int> calls;
    for (int call = 1; call <= 203; ++call) {
        const Messages sent = send();
        if (!sent.empty()) {
            EXPECT_EQ(sent, Messages{")"});
            calls.push_back(call);
        }
    }
    EXPECT_EQ(calls, (std::vector<int>{1, 102, 203}));

    // The first show-image after a call that recorded none brings the whole set at once; then
    // 100 partial messages at most before the next.
    TServerWeapon& weapon = addWeapon("bow");
    TShowImg& s = addShowImg(weapon, 3, "a.png");
    EXPECT_EQ(send(), Messages{")- %a.png!]\"p"});
    for (int call = 1; call <= 100; ++call) {
        s.setlocalx(call % 2 ? 31 : 30.5);
        const Messages sent = send();
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_NE(sent[0][0], ')') << call;
    }
    EXPECT_EQ(send(), Messages{")- %a.png!]\"p"});
}

TEST_F(ShowImgSync, OfflineNothingIsSent) {
    TServerWeapon& weapon = addWeapon("bow");
    addShowImg(weapon, 0, "a.png");
    EXPECT_FALSE(player.sendShowImgChanges());
    EXPECT_TRUE(player.sentShowImgs.empty());
    EXPECT_EQ(player.showImgCounter, 0);
}

// The connection refuses a whole packet holding a line feed: the show-image that holds one stays
// out of the message and of the records, so it is announced once it can be.
TEST_F(ShowImgSync, AShowImageWithALineFeedStaysOutOfMessageAndRecords) {
    goOnline();
    TServerWeapon& weapon = addWeapon("bow");
    addShowImg(weapon, 1, "a.png");
    TShowImg& words = addShowImg(weapon, 2, "@a\nb");
    EXPECT_EQ(send(), Messages{")+ %a.png!]\"p"});
    ASSERT_EQ(player.sentShowImgs.size(), 1u);
    EXPECT_EQ(player.sentShowImgs[0].index, 1);
    EXPECT_EQ(log.texts("net").size(), 1u);
    for (const std::string& line : log.texts()) EXPECT_EQ(line.find("a\nb"), std::string::npos);

    // Still so: no other line, and no whole set on every call (the records hold one that went).
    EXPECT_EQ(send(), Messages{});
    EXPECT_EQ(log.texts("net").size(), 1u);

    // Mended, it is new to the receivers.
    words.writeString(TString("@ab"));
    EXPECT_EQ(send(), Messages{", #@ab!]\"p"});

    // Broken again: its changes stay home, and the record goes.
    log.clear();
    words.writeString(TString("@x\ny"));
    EXPECT_EQ(send(), Messages{});
    EXPECT_EQ(log.texts("net").size(), 1u);
    ASSERT_EQ(player.sentShowImgs.size(), 1u);
    EXPECT_EQ(player.sentShowImgs[0].index, 1);

    // Alone with its line feed, it brings no whole set on every call either.
    weapon.deleteShowImg(0, true);
    EXPECT_EQ(send(), Messages{"+  "});
    EXPECT_EQ(send(), Messages{});
    EXPECT_TRUE(player.sentShowImgs.empty());
}

}  // namespace
}  // namespace showimg_sync_test
