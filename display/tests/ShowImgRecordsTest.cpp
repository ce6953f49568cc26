// The server's show-image records on a player and an NPC: complete records, runs, each
// attribute, the indices that make nothing, and records cut short anywhere; packet 166 and the
// actors' route of packet 32 and the datagrams to the same parser.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "actors/TServerNPC.h"
#include "actors/TServerPlayer.h"
#include "actors/hooks.h"
#include "base/THashList.h"
#include "base/TString.h"
#include "display/ShowImgRecords.h"
#include "display/TShowImg.h"
#include "display/TShowImgValues.h"
#include "level/TServerLevel.h"
#include "net/Dispatch.h"
#include "net/ServerChange.h"
#include "net/TClient.h"

// Everything below is local to this file (the tests build in unity batches).
namespace showimg_records_test {
namespace {

// Record characters: an index, an attribute id, a value.
int idx(int index) {
    return 42 + index;
}
int attr(int id) {
    return 32 + id;
}
int val(int value) {
    return 32 + value;
}
constexpr int kComplete = ')';

std::string chars(std::initializer_list<int> codes) {
    std::string out;
    for (int c : codes) out += static_cast<char>(c);
    return out;
}

// Attribute 0 with a text.
std::string define(int index, const std::string& text) {
    return chars({idx(index), attr(0), val(static_cast<int>(text.size()))}) + text;
}

class ShowImgRecords : public ::testing::Test {
protected:
    ShowImgRecords() {
        player.level = &level;
        player.mapX = 1;
        player.mapY = 2;
        npc.level = &level;
    }

    static void apply(TServerPlayer& object, const std::string& record) {
        applyShowImgAttributes(object, record.data(), static_cast<int>(record.size()));
    }
    void apply(const std::string& record) { apply(player, record); }

    std::vector<int> indices(TServerPlayer& object) {
        std::vector<int> out;
        TShowImgList list(object.showImgs);
        for (int i = 0; i < list.count(); ++i) out.push_back(list.get(i)->index);
        return out;
    }
    std::vector<int> indices() { return indices(player); }
    TShowImg* find(int index) { return TShowImgList(player.showImgs).find(index); }

    // Declared first: the objects leave it when they go.
    TServerLevel level{TString("records.kelno")};
    TServerPlayer player{7};
    TServerNPC npc{12};
};

TEST_F(ShowImgRecords, CompleteRecordsKeepOnlyWhatTheyDefine) {
    apply(define(0, "a.png") + define(1, "b.png") + define(2, "c.png") + define(3, "d.png"));
    ASSERT_EQ(indices(), (std::vector<int>{0, 1, 2, 3}));
    TShowImg* zero = find(0);

    // Without ")": only an empty definition deletes.
    apply(chars({idx(1), attr(1), val(4)}) + define(2, ""));
    EXPECT_EQ(indices(), (std::vector<int>{0, 1, 3}));

    // A complete record that only moves 3 deletes it with the others it does not define.
    apply(std::string(1, kComplete) + define(0, "a.png") + chars({idx(3), attr(1), val(4)}));
    EXPECT_EQ(indices(), (std::vector<int>{0}));
    EXPECT_EQ(find(0), zero) << "redefined, not made again";
    EXPECT_EQ(TString(zero->getImageName()), TString("a.png"));

    // Defined, then deleted within the same complete record: gone.
    apply(std::string(1, kComplete) + define(0, "a.png") + define(0, ""));
    EXPECT_TRUE(indices().empty());
}

TEST_F(ShowImgRecords, NewShowImagesTakeTheObjectsLevelHeightAndIndexOrder) {
    player.z = 2.5;
    apply(define(5, "e.png") + define(1, "b.png") + define(3, "d.png"));
    EXPECT_EQ(indices(), (std::vector<int>{1, 3, 5}));
    TShowImg* three = find(3);
    ASSERT_NE(three, nullptr);
    EXPECT_EQ(three->level, &level);
    EXPECT_EQ(three->owner.get(), &player);
    EXPECT_DOUBLE_EQ(three->z, player.getz());

    // The NPC gets its own.
    apply(npc, define(0, "n.png"));
    EXPECT_EQ(indices(npc), (std::vector<int>{0}));
    EXPECT_EQ(TShowImgList(npc.showImgs).get(0)->owner.get(), &npc);
}

TEST_F(ShowImgRecords, AttributesSetWhatTheTableSays) {
    struct Row {
        const char* name;
        std::string attributes;  // after a definition of index 0 with "a.png"
        double x, y;
        int layer;
    };
    const Row rows[] = {
        // Layer code v - 1; 9 is no draw layer.
        {"layer 10", chars({attr(3), val(10)}), 0, 0, 8},
        {"layer 11", chars({attr(3), val(11)}), 0, 0, 10},
        {"layer 3", chars({attr(3), val(3)}), 0, 0, 2},
        // Half tiles plus the level's column (1) and row (2) below the screen layers.
        {"x on layer 2", chars({attr(3), val(3), attr(1), val(20)}), 74, 0, 2},
        {"y on layer 2", chars({attr(3), val(3), attr(2), val(20)}), 0, 138, 2},
        // Two pixels a step on them.
        {"x on layer 12", chars({attr(3), val(13), attr(1), val(20)}), 40, 0, 12},
        {"y on layer 12", chars({attr(3), val(13), attr(2), val(21)}), 0, 42, 12},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        apply(std::string(1, kComplete) + define(0, "") + define(0, "a.png") + row.attributes);
        TShowImg* s = find(0);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->layer, row.layer);
        EXPECT_DOUBLE_EQ(s->localx, row.x);
        EXPECT_DOUBLE_EQ(s->localy, row.y);
    }
}

TEST_F(ShowImgRecords, ColourZoomHeightModeAndPart) {
    apply(define(0, "a.png") + chars({attr(5), 232,     232,     232,    232,     attr(6), val(25),
                                      attr(7), val(60), attr(8), val(2), attr(9), val(99), attr(4),
                                      val(1),  val(0),  val(3),  val(0), val(4),  val(16), val(8)}));
    TShowImg* s = find(0);
    ASSERT_NE(s, nullptr);
    const TShowImg_Values& v = *s->values;
    EXPECT_FLOAT_EQ(v.red, 1.0f);
    EXPECT_FLOAT_EQ(v.green, 1.0f);
    EXPECT_FLOAT_EQ(v.blue, 1.0f);
    EXPECT_FLOAT_EQ(v.alpha, 1.0f);
    EXPECT_FLOAT_EQ(v.zoom, 2.5f);
    EXPECT_DOUBLE_EQ(s->z, 10.0);
    EXPECT_TRUE(s->zGiven);
    EXPECT_TRUE(s->zAbsolute);
    EXPECT_EQ(v.mode, 2);
    const ShowImgPartRect& part = s->image().part;
    EXPECT_EQ((std::vector<int>{part.partx, part.party, part.partw, part.parth}),
              (std::vector<int>{3, 4, 16, 8}));

    // Part 0 clears the rectangle.
    apply(chars({idx(0), attr(4), val(0)}));
    EXPECT_FALSE(s->image().part.isSet());
}

TEST_F(ShowImgRecords, ValuesCutShortSetNothing) {
    apply(define(0, "a.png") + chars({attr(6), val(20)}));
    TShowImg* s = find(0);
    ASSERT_NE(s, nullptr);
    // A rectangle needs 8 characters from the id on, a colour 5.
    apply(chars({idx(0), attr(4), val(1), val(0), val(3), val(0), val(4), val(16)}));
    EXPECT_FALSE(s->image().part.isSet());
    apply(chars({idx(0), attr(5), val(100), val(100), val(100), val(100)}));
    EXPECT_FLOAT_EQ(s->values->red, 0.5f);
    apply(chars({idx(0), attr(5), 232, 232, 232}));
    EXPECT_FLOAT_EQ(s->values->red, 0.5f);
    EXPECT_FLOAT_EQ(s->values->zoom, 2.0f);
    // A lone id at the end is dropped.
    apply(chars({idx(0), attr(6)}));
    EXPECT_FLOAT_EQ(s->values->zoom, 2.0f);
}

TEST_F(ShowImgRecords, IndicesWithoutAShowImageConsumeTwoCharactersAnAttribute) {
    apply(define(0, "a.png"));
    // Index 5 has none: its colour takes the id and one character, so index 0's run follows.
    apply(chars({idx(5), attr(5), val(40), attr(4), val(1), idx(0), attr(1), val(52)}));
    EXPECT_EQ(indices(), (std::vector<int>{0}));
    EXPECT_DOUBLE_EQ(find(0)->localx, 26.0 + 64.0);
}

TEST_F(ShowImgRecords, OnlyIndicesZeroTo213MakeShowImages) {
    struct Row {
        const char* name;
        std::string record;
        std::vector<int> made;
    };
    const Row rows[] = {
        // The complete marker read as index -1.
        {"marker", chars({kComplete, attr(0), val(1), 'a'}), {}},
        // Index characters below 42.
        {"index -9", chars({'!', attr(0), val(1), 'a'}), {}},
        {"index -42", chars({0, attr(0), val(1), 'a'}), {}},
        {"index 213", chars({255, attr(0), val(1), 'a'}), {213}},
        {"index 0 after the marker", chars({kComplete, idx(0), attr(0), val(1), 'a'}), {0}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        apply(std::string(1, kComplete));
        ASSERT_TRUE(indices().empty());
        apply(row.record);
        EXPECT_EQ(indices(), row.made);
    }
}

TEST_F(ShowImgRecords, RecordsCutShortAnywhereStayWithinTheirBytes) {
    // A text that promises more than remains takes the rest and ends the record.
    apply(chars({idx(0), attr(0), val(40)}) + "ab" + chars({idx(1), attr(0), val(1), 'c'}));
    EXPECT_EQ(indices(), (std::vector<int>{0}));

    // Every prefix of a record with every attribute: nothing is read past the end (the fuzz
    // target runs this under the sanitizers), and a prefix never deletes outside ")".
    const std::string full =
        define(2, "b.png") +
        chars({attr(1), val(9),  attr(2), val(9),  attr(3), val(3),  attr(4), val(1),  val(0),
               val(1),  val(0),  val(2),  val(3),  val(4),  attr(5), 232,     232,     232,
               232,     attr(6), val(5),  attr(7), val(60), attr(8), val(1),  attr(9), val(0)});
    for (size_t cut = 0; cut <= full.size(); ++cut) {
        const std::string prefix = full.substr(0, cut);
        applyShowImgAttributes(player, prefix.data(), static_cast<int>(prefix.size()));
    }
    EXPECT_NE(find(2), nullptr);
    EXPECT_NE(find(0), nullptr);
    // Null and negative lengths read nothing.
    applyShowImgAttributes(player, nullptr, 5);
    applyShowImgAttributes(player, "*", -1);
    EXPECT_EQ(indices(), (std::vector<int>{0, 2}));
}

// --- packet 166 and the route of packet 32 ----------------------------------------------------

// Clears the target host while a client is made, so its connect cannot start.
struct NoTargetHost {
    NoTargetHost() { server_change::targetHost = TString(); }
    ~NoTargetHost() { server_change::targetHost = saved; }
    NoTargetHost(const NoTargetHost&) = delete;
    NoTargetHost& operator=(const NoTargetHost&) = delete;
    TString saved = server_change::targetHost;
};

// A client that dispatches nothing by itself and sends nothing.
class QuietClient : private NoTargetHost, public TClient {
public:
    QuietClient() : TClient(nullptr, nullptr) {}
    void sendPacket(int, const TString&) override {}
};

std::string npcId(int id) {
    return chars({32 + (id >> 14), 32 + ((id >> 7) & 127), 32 + (id & 127)});
}

TEST_F(ShowImgRecords, Packet166HandsTheBytesAfterTheIdToTheParser) {
    EXPECT_EQ(dispatchEntry(166).handler, &onNpcShowImgs);
    TServerNPC global{1000};
    level.npcsById.addHashed(&npc, static_cast<uint32_t>(npc.id));
    npcTable().addHashed(&global, static_cast<uint32_t>(global.id));
    QuietClient client;
    const auto packet = [](int id, const std::string& record) {
        const std::string bytes = npcId(id) + record;
        return TString(bytes.data(), static_cast<int>(bytes.size()));
    };

    // No packet level: nothing, for level and global NPCs alike.
    onNpcShowImgs(client, packet(12, define(1, "a.png")));
    onNpcShowImgs(client, packet(1000, define(1, "a.png")));
    EXPECT_TRUE(indices(npc).empty());
    EXPECT_TRUE(indices(global).empty());

    client.packetLevel = &level;
    onNpcShowImgs(client, packet(12, define(1, "a.png")));
    onNpcShowImgs(client, packet(1000, define(2, "a.png")));
    EXPECT_EQ(indices(npc), (std::vector<int>{1}));
    EXPECT_EQ(indices(global), (std::vector<int>{2}));

    // Short data, id 0, unknown ids: nothing.
    onNpcShowImgs(client, TString("  "));
    onNpcShowImgs(client, packet(0, define(3, "a.png")));
    onNpcShowImgs(client, packet(13, define(3, "a.png")));
    onNpcShowImgs(client, packet(1001, define(3, "a.png")));
    EXPECT_EQ(indices(npc), (std::vector<int>{1}));
    EXPECT_EQ(indices(global), (std::vector<int>{2}));
    // The id alone is an empty record.
    onNpcShowImgs(client, packet(12, ""));
    EXPECT_EQ(indices(npc), (std::vector<int>{1}));
    npcTable().removeHashed(&global, static_cast<uint32_t>(global.id));
    level.npcsById.removeHashed(&npc, static_cast<uint32_t>(npc.id));
}

// Packet 32's handler and the show-image datagram's (actors/) both call the actors' seam; the
// datagram's takes the sender as it is, so it shows the whole route.
TEST_F(ShowImgRecords, PlayerRecordsReachTheSameParserThroughTheActorsSeam) {
    constexpr int kShowImgDatagram = 15;
    const std::string record = define(4, "a.png");
    actorsDisplay().applyShowImgAttributes(&player, record.data(), static_cast<int>(record.size()));
    EXPECT_EQ(indices(), (std::vector<int>{4}));
    actorsDisplay().applyShowImgAttributes(nullptr, record.data(), static_cast<int>(record.size()));

    DatagramHandler handler = datagramHandler(kShowImgDatagram);
    ASSERT_NE(handler, nullptr);
    QuietClient client;
    handler(client, &player, TString(")") + TString(define(6, "b.png").c_str()));
    EXPECT_EQ(indices(), (std::vector<int>{6}));
}

}  // namespace
}  // namespace showimg_records_test
