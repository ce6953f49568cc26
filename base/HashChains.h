// The rehash step of a chained table whose nodes carry the name hash (THashStrings, THashList):
// growing the table relinks the nodes it has without touching their contents. Nodes linked both
// ways (a `prev` member) get their link back set too.
#pragma once

#include <cstdint>

// 2^29 buckets is the last size reachable by steps of three that a signed count can hold.
inline constexpr int kMaxHashSizeExponent = 29;

// Moves every node of the chains that start at heads[0..headCount) to the head of its chain in
// newBuckets (chosen by hash & mask), taking the chains in order and each from head to tail, as a
// walk sees them; returns how many nodes moved.
template <typename Node>
int rehashChains(Node* const* heads, int headCount, Node** newBuckets, uint32_t mask) {
    int moved = 0;
    for (int i = 0; i < headCount; ++i) {
        Node* node = heads[i];
        while (node) {
            Node* following = node->next;
            Node*& head = newBuckets[node->hash & mask];
            node->next = head;
            if constexpr (requires { node->prev; }) {
                node->prev = nullptr;
                if (head) head->prev = node;
            }
            head = node;
            ++moved;
            node = following;
        }
    }
    return moved;
}
