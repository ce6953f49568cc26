// The position index: where items are stored, what point and area queries return, moves that
// keep an item in place, removal of repeated entries, and hostile rectangles. A brute-force
// model (each item's rectangle tested tile by tile) checks random moves and queries.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <vector>

#include "anim/TBSPTree.h"
#include "base/TList.h"

// Everything below is local to this file (the tests build in unity batches).
namespace bsp_tree_test {

namespace {

struct Rect {
    int32_t x, y, width, height;
};

// Items are the addresses of these tokens.
int tokens[64];
void* item(int i) {
    return &tokens[i];
}

TBSPTree makeLevelTree() {
    return TBSPTree(nullptr, 0, 0, 64, 64, true);
}

std::vector<void*> query(TBSPTree& tree, Rect r) {
    std::vector<void*> out;
    TBSPTreeIterator it;
    it.start(&tree, r.x, r.y, r.width, r.height);
    while (it.hasMore()) out.push_back(it.next());
    return out;
}

int occurrences(const std::vector<void*>& items, void* wanted) {
    return static_cast<int>(std::count(items.begin(), items.end(), wanted));
}

// Every node of the tree, depth first.
void forEachNode(TBSPTree* node, const std::function<void(TBSPTree*)>& visit) {
    if (!node) return;
    visit(node);
    forEachNode(node->low, visit);
    forEachNode(node->high, visit);
}

std::vector<void*> itemsOf(const TBSPTree* node) {
    std::vector<void*> out;
    for (int i = 0; i < node->items.count(); ++i) out.push_back(node->items.get(i));
    return out;
}

int storedCount(TBSPTree& tree, void* wanted) {
    int count = 0;
    forEachNode(&tree, [&](TBSPTree* node) { count += occurrences(itemsOf(node), wanted); });
    return count;
}

// Whether every node's itemsBelow is the number of entries in it and below it.
int checkedItemsBelow(TBSPTree* node, bool& right) {
    if (!node) return 0;
    const int below =
        node->items.count() + checkedItemsBelow(node->low, right) + checkedItemsBelow(node->high, right);
    if (node->itemsBelow != below) right = false;
    return below;
}
bool itemsBelowRight(TBSPTree& tree) {
    bool right = true;
    checkedItemsBelow(&tree, right);
    return right;
}

int nodeCount(TBSPTree& tree) {
    int count = 0;
    forEachNode(&tree, [&](TBSPTree*) { ++count; });
    return count;
}

TEST(BSPTree, ChildrenHalveTheirParentAndAlternateTheSplit) {
    TBSPTree tree = makeLevelTree();
    EXPECT_EQ(tree.split, 32);
    tree.insert(item(0), 0, 0, 1, 1);
    ASSERT_NE(tree.low, nullptr);
    EXPECT_EQ(tree.high, nullptr);  // made only when needed
    const TBSPTree* low = tree.low;
    EXPECT_EQ(low->parent, &tree);
    EXPECT_FALSE(low->splitOnX);
    EXPECT_EQ(low->width, 32);
    EXPECT_EQ(low->height, 64);
    EXPECT_EQ(low->split, 32);
    ASSERT_NE(low->low, nullptr);
    EXPECT_TRUE(low->low->splitOnX);
    EXPECT_EQ(low->low->height, 32);
    tree.insert(item(1), 40, 0, 1, 1);
    ASSERT_NE(tree.high, nullptr);
    EXPECT_EQ(tree.high->x, 32);
    EXPECT_EQ(tree.high->width, 32);
}

TEST(BSPTree, WholeLevelRectangleSitsOnceInTheRoot) {
    TBSPTree tree = makeLevelTree();
    tree.insert(item(0), 0, 0, 64, 64);
    tree.insert(item(1), 5, 5, 1, 1);
    EXPECT_EQ(itemsOf(&tree), std::vector<void*>{item(0)});
    EXPECT_EQ(storedCount(tree, item(0)), 1);
    for (Rect point : {Rect{0, 0, 1, 1}, Rect{5, 5, 1, 1}, Rect{63, 63, 1, 1}, Rect{31, 40, 1, 1}}) {
        std::vector<void*> found = query(tree, point);
        ASSERT_FALSE(found.empty());
        EXPECT_EQ(found.front(), item(0)) << point.x << "," << point.y;
        EXPECT_EQ(occurrences(found, item(0)), 1);
    }
}

TEST(BSPTree, SmallRectangleInSeveralNodesComesOnceFromEachQuery) {
    TBSPTree tree = makeLevelTree();
    tree.insert(item(0), 30, 10, 4, 1);
    EXPECT_GT(storedCount(tree, item(0)), 1);
    struct Case {
        const char* name;
        Rect query;
        int expected;
    };
    const Case cases[] = {
        {"whole level", {0, 0, 64, 64}, 1},
        {"first tile", {30, 10, 1, 1}, 1},
        {"inside", {31, 10, 1, 1}, 1},
        {"last tile", {33, 10, 1, 1}, 1},
        {"just past the end", {34, 10, 1, 1}, 0},
        {"just before", {29, 10, 1, 1}, 0},
        {"row below", {31, 11, 1, 1}, 0},
        {"area over the split", {28, 8, 8, 4}, 1},
        {"area beside", {34, 0, 30, 64}, 0},
        {"zero size counts as a point", {31, 10, 0, -5}, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(occurrences(query(tree, c.query), item(0)), c.expected) << c.name;
    }
}

TEST(BSPTree, MoveLeavesTheOldPlaceEmpty) {
    TBSPTree tree = makeLevelTree();
    tree.insert(item(0), 10, 10, 3, 3);
    tree.move(item(0), 10, 10, 3, 3, 11, 10, 3, 3);
    EXPECT_TRUE(query(tree, {10, 10, 1, 1}).empty());
    EXPECT_EQ(query(tree, {13, 11, 1, 1}), std::vector<void*>{item(0)});
    EXPECT_EQ(query(tree, {0, 0, 64, 64}), std::vector<void*>{item(0)});
    // Onto the same tiles, also when only the part outside the root differs.
    tree.move(item(0), 11, 10, 3, 3, 11, 10, 3, 3);
    tree.move(item(0), 11, 10, 3, 3, 60, 60, 10, 10);
    tree.move(item(0), 60, 60, 10, 10, 60, 60, 20, 20);
    EXPECT_EQ(query(tree, {0, 0, 64, 64}), std::vector<void*>{item(0)});
    EXPECT_EQ(query(tree, {63, 63, 1, 1}), std::vector<void*>{item(0)});
    tree.remove(item(0), 60, 60, 4, 4);
    EXPECT_EQ(storedCount(tree, item(0)), 0);
}

TEST(BSPTree, MoveKeepsTheItemWhereBothRectanglesCoverANode) {
    TBSPTree tree = makeLevelTree();
    // (0,0,32,32) is one node; both rectangles cover it.
    tree.insert(item(1), 0, 0, 32, 32);
    tree.insert(item(0), 0, 0, 32, 32);
    tree.insert(item(2), 0, 0, 32, 32);
    tree.move(item(0), 0, 0, 32, 32, 0, 0, 32, 40);
    // Still between the others: the list was not touched.
    EXPECT_EQ(query(tree, {5, 5, 1, 1}), (std::vector<void*>{item(1), item(0), item(2)}));
    EXPECT_EQ(occurrences(query(tree, {5, 35, 1, 1}), item(0)), 1);
    EXPECT_TRUE(query(tree, {5, 40, 1, 1}).empty());
}

TEST(BSPTree, RemovingTakesOutEveryEntryOfTheRectangle) {
    TBSPTree tree = makeLevelTree();
    tree.insert(item(0), 30, 10, 4, 1);
    tree.insert(item(0), 30, 10, 4, 1);
    tree.insert(item(1), 30, 10, 4, 1);
    EXPECT_EQ(occurrences(query(tree, {31, 10, 1, 1}), item(0)), 2);  // a point query does not filter
    const int nodes = nodeCount(tree);
    tree.remove(item(0), 30, 10, 4, 1);
    EXPECT_EQ(storedCount(tree, item(0)), 0);
    EXPECT_EQ(nodeCount(tree), nodes);  // kept for the next item
    EXPECT_EQ(query(tree, {0, 0, 64, 64}), std::vector<void*>{item(1)});
}

TEST(BSPTree, QueriesOutsideTheRootYieldNothing) {
    TBSPTree tree = makeLevelTree();
    tree.insert(item(0), 0, 0, 64, 64);
    const Rect outside[] = {{-1, 5, 1, 1},
                            {64, 5, 1, 1},
                            {5, -1, 1, 1},
                            {5, 64, 1, 1},
                            {-10, 0, 10, 64},
                            {INT32_MIN, INT32_MIN, 1, 1},
                            {INT32_MAX, 0, INT32_MAX, 1}};
    for (Rect r : outside) {
        EXPECT_TRUE(query(tree, r).empty()) << r.x << "," << r.y << " " << r.width << "x" << r.height;
        TList list;
        tree.collect(&list, r.x, r.y, r.width, r.height);
        EXPECT_EQ(list.count(), 0);
    }
    // Reaching in from outside finds it.
    EXPECT_EQ(query(tree, {-10, -10, 11, 11}), std::vector<void*>{item(0)});
    EXPECT_EQ(query(tree, {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}).size(), 0u);
    EXPECT_EQ(query(tree, {-5, -5, INT32_MAX, INT32_MAX}), std::vector<void*>{item(0)});
}

TEST(BSPTree, HostileRectanglesStoreSafelyAndComeOutAgain) {
    struct Case {
        const char* name;
        Rect r;
        bool stored;
    };
    const Case cases[] = {
        {"left of the root", {-20, 5, 10, 3}, false},
        {"touching the left edge only", {-3, 5, 3, 3}, false},
        {"past the far corner", {64, 64, 5, 5}, false},
        {"negative width", {10, 10, -3, 3}, false},
        {"negative height", {10, 10, 3, INT32_MIN}, false},
        {"zero width", {10, 10, 0, 3}, false},
        {"huge from far left", {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}, false},
        {"huge reaching in", {-5, -5, INT32_MAX, INT32_MAX}, true},
        {"overflowing end", {INT32_MAX - 2, 10, INT32_MAX, 1}, false},
        {"sticking out", {60, 60, 10, 10}, true},
        {"long strip", {-1000000, 7, INT32_MAX, 1}, true},
    };
    for (const Case& c : cases) {
        TBSPTree tree = makeLevelTree();
        tree.insert(item(0), c.r.x, c.r.y, c.r.width, c.r.height);
        EXPECT_EQ(storedCount(tree, item(0)) > 0, c.stored) << c.name;
        tree.move(item(0), c.r.x, c.r.y, c.r.width, c.r.height, 20, 20, 2, 2);
        EXPECT_EQ(query(tree, {0, 0, 64, 64}), std::vector<void*>{item(0)}) << c.name;
        tree.move(item(0), 20, 20, 2, 2, c.r.x, c.r.y, c.r.width, c.r.height);
        tree.remove(item(0), c.r.x, c.r.y, c.r.width, c.r.height);
        EXPECT_EQ(storedCount(tree, item(0)), 0) << c.name;
        EXPECT_TRUE(itemsBelowRight(tree)) << c.name;
        EXPECT_EQ(tree.itemsBelow, 0) << c.name;
    }
}

TEST(BSPTree, StripOverAHugeRootNeedsFewNodes) {
    TBSPTree tree(nullptr, 0, 0, 1 << 30, 1 << 30, true);
    tree.insert(item(0), 0, 12345, INT32_MAX, 1);
    // Widened to a coarse grid before storing, so its edges need few nodes.
    EXPECT_LT(nodeCount(tree), 20000);
    EXPECT_EQ(query(tree, {(1 << 30) - 1, 12345, 1, 1}), std::vector<void*>{item(0)});
    EXPECT_EQ(query(tree, {777777, 12345, 1, 1}), std::vector<void*>{item(0)});
    tree.remove(item(0), 0, 12345, INT32_MAX, 1);
    EXPECT_EQ(storedCount(tree, item(0)), 0);
}

TEST(BSPTree, OddSizedRootsEndTheDescent) {
    // Halves round down, so the last column of a 3-wide node belongs to no child.
    TBSPTree tree(nullptr, 0, 0, 3, 5, true);
    tree.insert(item(0), 2, 0, 1, 1);
    tree.insert(item(1), 0, 4, 3, 1);
    tree.remove(item(0), 2, 0, 1, 1);
    tree.move(item(1), 0, 4, 3, 1, 2, 2, 1, 3);
    EXPECT_EQ(storedCount(tree, item(0)), 0);
    query(tree, {0, 0, 3, 5});
    query(tree, {2, 4, 1, 1});
}

TEST(BSPTree, NullItemsAreIgnored) {
    TBSPTree tree = makeLevelTree();
    tree.insert(nullptr, 0, 0, 64, 64);
    tree.insert(item(0), 0, 0, 64, 64);
    EXPECT_EQ(query(tree, {1, 1, 1, 1}), std::vector<void*>{item(0)});
}

TEST(BSPTree, CollectAppendsOnlyWhatTheListLacks) {
    TBSPTree tree = makeLevelTree();
    tree.insert(item(0), 30, 10, 4, 1);
    tree.insert(item(1), 0, 0, 64, 64);
    tree.insert(item(2), 50, 50, 2, 2);
    TList list;
    list.add(item(1));
    tree.collect(&list, 28, 8, 8, 4);
    ASSERT_EQ(list.count(), 2);
    EXPECT_EQ(list.get(0), item(1));
    EXPECT_EQ(list.get(1), item(0));
    tree.collect(nullptr, 0, 0, 64, 64);  // nothing to append to
}

TEST(BSPTree, AreaQueryManyItemsEachOnce) {
    // More items than the duplicate memory keeps inline, each in several nodes.
    TBSPTree tree = makeLevelTree();
    for (int i = 0; i < 64; ++i) tree.insert(item(i), i % 61, i / 2, 3, 2);
    std::vector<void*> found = query(tree, {0, 0, 64, 64});
    EXPECT_EQ(found.size(), 64u);
    for (int i = 0; i < 64; ++i) EXPECT_EQ(occurrences(found, item(i)), 1) << i;
    // Started again, the same iterator forgets what it returned.
    TBSPTreeIterator it;
    for (int round = 0; round < 2; ++round) {
        int count = 0;
        for (it.start(&tree, 0, 0, 64, 64); it.hasMore(); it.next()) ++count;
        EXPECT_EQ(count, 64);
    }
    EXPECT_EQ(it.next(), nullptr);
}

// Random moves, removals and queries against each item's rectangle tested directly.
TEST(BSPTree, AgreesWithABruteForceModel) {
    constexpr int side = 128;
    constexpr int itemCount = 40;
    TBSPTree tree(nullptr, 0, 0, side, side, true);
    std::mt19937 random(7);
    auto uniform = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    auto randomRect = [&]() {
        return Rect{uniform(-4, side), uniform(-4, side), uniform(1, 9), uniform(1, 9)};
    };
    std::vector<Rect> rects(itemCount);
    std::vector<bool> present(itemCount, true);
    for (int i = 0; i < itemCount; ++i) {
        rects[i] = randomRect();
        tree.insert(item(i), rects[i].x, rects[i].y, rects[i].width, rects[i].height);
    }
    auto overlaps = [](Rect a, Rect b) {
        return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
    };
    for (int step = 0; step < 3000; ++step) {
        const int i = uniform(0, itemCount - 1);
        const int action = uniform(0, 9);
        if (action == 0 && present[i]) {
            tree.remove(item(i), rects[i].x, rects[i].y, rects[i].width, rects[i].height);
            present[i] = false;
        } else if (action == 1 && !present[i]) {
            rects[i] = randomRect();
            tree.insert(item(i), rects[i].x, rects[i].y, rects[i].width, rects[i].height);
            present[i] = true;
        } else if (present[i]) {
            // Mostly short steps, as walking objects make.
            Rect next = action < 8 ? Rect{rects[i].x + uniform(-1, 1), rects[i].y + uniform(-1, 1),
                                          rects[i].width, rects[i].height}
                                   : randomRect();
            tree.move(item(i), rects[i].x, rects[i].y, rects[i].width, rects[i].height, next.x, next.y,
                      next.width, next.height);
            rects[i] = next;
        }
        if (step % 100 == 0) {
            ASSERT_TRUE(itemsBelowRight(tree)) << "step " << step;
        }
        const Rect q = uniform(0, 1)
                           ? Rect{uniform(0, side - 1), uniform(0, side - 1), 1, 1}
                           : Rect{uniform(-4, side), uniform(-4, side), uniform(1, 20), uniform(1, 20)};
        const Rect root{0, 0, side, side};
        std::vector<void*> found = query(tree, q);
        for (int k = 0; k < itemCount; ++k) {
            const bool expected =
                present[k] && overlaps(rects[k], q) && overlaps(rects[k], root) && overlaps(q, root);
            ASSERT_EQ(occurrences(found, item(k)), expected ? 1 : 0)
                << "step " << step << " item " << k << " query " << q.x << "," << q.y << " " << q.width << "x"
                << q.height;
        }
    }
    for (int i = 0; i < itemCount; ++i) {
        if (present[i]) tree.remove(item(i), rects[i].x, rects[i].y, rects[i].width, rects[i].height);
        EXPECT_EQ(storedCount(tree, item(i)), 0) << i;
    }
    EXPECT_TRUE(itemsBelowRight(tree));
    EXPECT_EQ(tree.itemsBelow, 0);
}

// What a query returns, in order, by walking the nodes from the root: a node's items, then the
// low half, then the high half, each item once.
void walkFromRoot(const TBSPTree* node, Rect q, std::vector<void*>& out) {
    if (!node) return;
    for (void* held : itemsOf(node)) {
        if (occurrences(out, held) == 0) out.push_back(held);
    }
    const int64_t start = node->splitOnX ? q.x : q.y;
    const int64_t end = start + (node->splitOnX ? q.width : q.height);
    if (node->low && node->low->itemsBelow > 0 && start < node->split) walkFromRoot(node->low, q, out);
    if (node->high && node->high->itemsBelow > 0 && end > node->split) walkFromRoot(node->high, q, out);
}

// Objects of every size move about a 256-tile root, small ones inside a block and large ones
// over several (their entries then lie above the blocks): every query keeps the walk's answers
// and order, and the counts stay right after moves that start below the root.
TEST(BSPTree, QueriesKeepTheWalkOrderWithObjectsAboveAndInsideBlocks) {
    constexpr int side = 256;
    constexpr int itemCount = 48;
    TBSPTree tree(nullptr, 0, 0, side, side, true);
    std::mt19937 random(11);
    auto uniform = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    auto randomRect = [&](int i) {
        // A sixth are large; a few span the whole root.
        const int most = i % 6 == 0 ? 80 : i % 16 == 1 ? side : 4;
        return Rect{uniform(-8, side), uniform(-8, side), uniform(1, most), uniform(1, most)};
    };
    std::vector<Rect> rects(itemCount);
    for (int i = 0; i < itemCount; ++i) {
        rects[i] = randomRect(i);
        tree.insert(item(i), rects[i].x, rects[i].y, rects[i].width, rects[i].height);
    }
    for (int step = 0; step < 3000; ++step) {
        const int i = uniform(0, itemCount - 1);
        Rect next = uniform(0, 9) < 8 ? Rect{rects[i].x + uniform(-1, 1), rects[i].y + uniform(-1, 1),
                                             rects[i].width, rects[i].height}
                                      : randomRect(i);
        if (uniform(0, 19) == 0) {
            tree.remove(item(i), rects[i].x, rects[i].y, rects[i].width, rects[i].height);
            tree.insert(item(i), next.x, next.y, next.width, next.height);
        } else {
            tree.move(item(i), rects[i].x, rects[i].y, rects[i].width, rects[i].height, next.x, next.y,
                      next.width, next.height);
        }
        rects[i] = next;
        if (step % 50 == 0) {
            ASSERT_TRUE(itemsBelowRight(tree)) << "step " << step;
        }
        const int size = uniform(0, 2) == 0 ? 1 : uniform(2, 40);
        const Rect q{uniform(0, side - size), uniform(0, side - size), size, uniform(0, 1) ? size : 1};
        std::vector<void*> expected;
        walkFromRoot(&tree, q, expected);
        ASSERT_EQ(query(tree, q), expected)
            << "step " << step << " query " << q.x << "," << q.y << " " << q.width << "x" << q.height;
    }
    for (int i = 0; i < itemCount; ++i)
        tree.remove(item(i), rects[i].x, rects[i].y, rects[i].width, rects[i].height);
    EXPECT_TRUE(itemsBelowRight(tree));
    EXPECT_EQ(tree.itemsBelow, 0);
}

// The stored form written out plainly, one recursive descent per operation as the tree defines
// them (insert, remove, move keeping the item where both rectangles cover a node), with nodes made
// on demand: what the tree's faster walks must leave in every node, in order.
class PlainTree {
public:
    PlainTree(int32_t side, bool splitOnX) : root_{0, 0, side, side, splitOnX, {}, nullptr, nullptr} {}

    void insert(void* it, Rect r) { insertAt(root_, it, clip(r)); }
    void remove(void* it, Rect r) { removeAt(root_, it, clip(r)); }
    void move(void* it, Rect from, Rect to) { moveAt(root_, it, clip(from), clip(to)); }

    // Every node's area and items, depth first (low before high).
    struct Seen {
        int32_t x, y, width, height;
        std::vector<void*> items;
        bool operator==(const Seen&) const = default;
    };
    void list(std::vector<Seen>& out) const { listFrom(&root_, out); }

private:
    struct Node {
        int32_t x, y, width, height;
        bool onX;
        std::vector<void*> items = {};
        std::unique_ptr<Node> low = nullptr;
        std::unique_ptr<Node> high = nullptr;
        int32_t split() const { return onX ? x + width / 2 : y + height / 2; }
    };
    // The rectangle cut to the root, as the tree stores it (these stay far below the size at
    // which the tree widens huge ones).
    Rect clip(Rect r) const {
        const int32_t x0 = std::max(r.x, 0), y0 = std::max(r.y, 0);
        const int32_t x1 = std::min(r.x + r.width, root_.width), y1 = std::min(r.y + r.height, root_.height);
        return Rect{x0, y0, x1 - x0, y1 - y0};
    }
    static bool covers(const Node& n, Rect r) {
        return r.x <= n.x && n.x + n.width <= r.x + r.width && r.y <= n.y && n.y + n.height <= r.y + r.height;
    }
    static bool touches(const Node& n, Rect r) {
        return r.width > 0 && r.height > 0 && r.x <= n.x + n.width && n.x <= r.x + r.width &&
               r.y <= n.y + n.height && n.y <= r.y + r.height;
    }
    static bool reachesLow(const Node& n, Rect r) { return (n.onX ? r.x : r.y) < n.split(); }
    static bool reachesHigh(const Node& n, Rect r) {
        return (n.onX ? r.x + r.width : r.y + r.height) > n.split();
    }
    static Node& lowOf(Node& n) {
        if (!n.low) {
            n.low.reset(n.onX ? new Node{n.x, n.y, n.width / 2, n.height, false, {}, nullptr, nullptr}
                              : new Node{n.x, n.y, n.width, n.height / 2, true, {}, nullptr, nullptr});
        }
        return *n.low;
    }
    static Node& highOf(Node& n) {
        if (!n.high) {
            n.high.reset(n.onX ? new Node{n.split(), n.y, n.width / 2, n.height, false, {}, nullptr, nullptr}
                               : new Node{n.x, n.split(), n.width, n.height / 2, true, {}, nullptr, nullptr});
        }
        return *n.high;
    }
    static void insertAt(Node& n, void* it, Rect r) {
        if (!touches(n, r)) return;
        if (covers(n, r)) {
            n.items.push_back(it);
            return;
        }
        if (reachesLow(n, r)) insertAt(lowOf(n), it, r);
        if (reachesHigh(n, r)) insertAt(highOf(n), it, r);
    }
    static void removeAt(Node* n, void* it, Rect r) {
        if (!n || !touches(*n, r)) return;
        if (covers(*n, r)) {
            n->items.erase(std::remove(n->items.begin(), n->items.end(), it), n->items.end());
            return;
        }
        if (reachesLow(*n, r)) removeAt(n->low.get(), it, r);
        if (reachesHigh(*n, r)) removeAt(n->high.get(), it, r);
    }
    static void removeAt(Node& n, void* it, Rect r) { removeAt(&n, it, r); }
    static void moveAt(Node& n, void* it, Rect o, Rect nr) {
        const bool oldHere = touches(n, o) && covers(n, o);
        const bool newHere = touches(n, nr) && covers(n, nr);
        if (oldHere && newHere) return;
        if (oldHere) {
            removeAt(n, it, o);
            if (reachesLow(n, nr)) insertAt(lowOf(n), it, nr);
            if (reachesHigh(n, nr)) insertAt(highOf(n), it, nr);
            return;
        }
        if (newHere) {
            if (reachesLow(n, o)) removeAt(n.low.get(), it, o);
            if (reachesHigh(n, o)) removeAt(n.high.get(), it, o);
            n.items.push_back(it);
            return;
        }
        const bool lowOld = touches(n, o) && reachesLow(n, o), lowNew = touches(n, nr) && reachesLow(n, nr);
        const bool highOld = touches(n, o) && reachesHigh(n, o),
                   highNew = touches(n, nr) && reachesHigh(n, nr);
        if (lowOld && lowNew)
            moveAt(lowOf(n), it, o, nr);
        else if (lowNew)
            insertAt(lowOf(n), it, nr);
        else if (lowOld)
            removeAt(n.low.get(), it, o);
        if (highOld && highNew)
            moveAt(highOf(n), it, o, nr);
        else if (highNew)
            insertAt(highOf(n), it, nr);
        else if (highOld)
            removeAt(n.high.get(), it, o);
    }
    static void listFrom(const Node* n, std::vector<Seen>& out) {
        if (!n) return;
        out.push_back(Seen{n->x, n->y, n->width, n->height, n->items});
        listFrom(n->low.get(), out);
        listFrom(n->high.get(), out);
    }

    Node root_;
};

std::vector<PlainTree::Seen> listOf(TBSPTree& tree) {
    std::vector<PlainTree::Seen> out;
    forEachNode(&tree, [&](TBSPTree* node) {
        out.push_back(PlainTree::Seen{node->x, node->y, node->width, node->height, itemsOf(node)});
    });
    return out;
}

// Small objects stepping about inside and across blocks, larger ones over whole blocks, items
// entered twice, removals and inserts: after every step each node holds what the plain descent
// leaves there, in the same order, the same nodes exist and every count is right.
TEST(BSPTree, EveryNodeHoldsWhatThePlainDescentLeaves) {
    struct Case {
        const char* name;
        int32_t side;
        bool splitOnX;
    };
    const Case cases[] = {{"level", 64, true}, {"map", 256, true}, {"first split on y", 64, false}};
    for (const Case& c : cases) {
        TBSPTree tree(nullptr, 0, 0, c.side, c.side, c.splitOnX);
        PlainTree plain(c.side, c.splitOnX);
        std::mt19937 random(21);
        auto uniform = [&](int low, int high) {
            return std::uniform_int_distribution<int>(low, high)(random);
        };
        auto randomRect = [&](int i) {
            const int most = i % 5 == 0 ? 24 : 5;
            return Rect{uniform(-3, c.side - 2), uniform(-3, c.side - 2), uniform(1, most), uniform(1, most)};
        };
        constexpr int itemCount = 24;
        std::vector<Rect> rects(itemCount);
        std::vector<bool> present(itemCount, false);
        for (int step = 0; step < 2400; ++step) {
            const int i = uniform(0, itemCount - 1);
            const int action = uniform(0, 19);
            if (!present[i]) {
                rects[i] = randomRect(i);
                tree.insert(item(i), rects[i].x, rects[i].y, rects[i].width, rects[i].height);
                plain.insert(item(i), rects[i]);
                present[i] = true;
            } else if (action == 0) {
                tree.remove(item(i), rects[i].x, rects[i].y, rects[i].width, rects[i].height);
                plain.remove(item(i), rects[i]);
                present[i] = false;
            } else if (action == 1) {
                // Entered a second time with the same rectangle: a removal takes out both.
                tree.insert(item(i), rects[i].x, rects[i].y, rects[i].width, rects[i].height);
                plain.insert(item(i), rects[i]);
            } else {
                const Rect next = action < 17 ? Rect{rects[i].x + uniform(-1, 1), rects[i].y + uniform(-1, 1),
                                                     rects[i].width, rects[i].height}
                                              : randomRect(i);
                tree.move(item(i), rects[i].x, rects[i].y, rects[i].width, rects[i].height, next.x, next.y,
                          next.width, next.height);
                plain.move(item(i), rects[i], next);
                rects[i] = next;
            }
            // A list gone wrong stays wrong until its node changes again, so a look every few
            // steps still sees it (and keeps the test quick under the address checker).
            if (step % 48 == 47) {
                std::vector<PlainTree::Seen> expected;
                plain.list(expected);
                ASSERT_EQ(listOf(tree), expected) << c.name << " step " << step;
                ASSERT_TRUE(itemsBelowRight(tree)) << c.name << " step " << step;
            }
        }
    }
}

// The block walk keeps, per block, a table of its nodes. A tree deleted and made again (a map's
// size set anew) starts from nothing: under the address checker, no walk of the new tree reads
// the old one's nodes.
TEST(BSPTree, ATreeMadeAgainKeepsNothingOfTheOld) {
    auto tree = std::make_unique<TBSPTree>(nullptr, 0, 0, 64, 64, true);
    tree->insert(item(0), 10, 10, 3, 3);
    tree->move(item(0), 10, 10, 3, 3, 11, 10, 3, 3);
    tree->insert(item(1), 6, 6, 4, 4);
    tree = std::make_unique<TBSPTree>(nullptr, 0, 0, 64, 64, true);
    EXPECT_TRUE(query(*tree, {0, 0, 64, 64}).empty());
    tree->insert(item(2), 11, 10, 3, 3);
    tree->move(item(2), 11, 10, 3, 3, 12, 11, 3, 3);
    tree->remove(item(0), 11, 10, 3, 3);  // never in this tree
    EXPECT_EQ(query(*tree, {0, 0, 64, 64}), std::vector<void*>{item(2)});
    EXPECT_EQ(query(*tree, {14, 13, 1, 1}), std::vector<void*>{item(2)});
    EXPECT_TRUE(itemsBelowRight(*tree));
}

}  // namespace

}  // namespace bsp_tree_test
