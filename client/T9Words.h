// Phone-style word prediction: a word list loaded by a script (loadT9Words) and the words whose
// keys on a nine-key pad match the digits typed so far (getT9Words).
//
// The words sit in a tree with nine branches per node, one per key 1 to 9. A node keeps up to
// 100 words; the next word that still has letters to place splits it, and its words move on
// into the branches of their next letter (a word whose letters are all placed stays). Lookups
// split the nodes they pass, so they change the tree. Word lists of more than 4 words are kept
// zlib-compressed (every 1000 loaded words, and as a lookup leaves them unpacked), so most of a
// large list stays compressed until a lookup reaches it.
//
// The word file: one word a line (a CR before the LF is dropped, nothing is trimmed), ISO 8859-1
// bytes, the order of the lines the order in which words of the same keys are returned. Lines
// over kMaxT9WordLength bytes are skipped: a word is placed one letter per tree level, so its
// length is the depth of the placing. Only lower-case letters (and "-", "'", ".") have keys; a
// word is dropped, and logged, when a split makes it pass a byte without a key.
//
// One tree for the run; a load replaces it whole. Game thread only.
#pragma once

#include "base/TString.h"

class TStringList;

// Longer lines of a word file are skipped (one log line per file gives their count).
constexpr int kMaxT9WordLength = 255;
// Words dropped for a byte without a key are logged one line each up to this many per load, then
// counted in one line at the end of the load.
constexpr int kMaxT9UnknownCharacterLines = 10;

// The key digit (1 to 9) of a byte; 0 for a byte without a key.
int t9KeyOf(char byte);

// The script function loadT9Words: an empty name does nothing; a file the index does not know is
// requested from the server (and loaded when it arrives); a file that cannot be read leaves the
// tree as it was; otherwise the tree is built anew from the file.
void loadT9WordFile(const TString& name);
// The words for the keys (the script's text as it is): those whose keys are exactly these
// digits, in file order; when there are none, the words found by following the lowest existing
// digit from where the keys lead (a key that is not a digit 1 to 9, or has no branch, drops
// the rest of the keys); null when that ends without words or nothing is loaded. The list
// belongs to the tree and stays valid until the next lookup or load.
const TStringList* findT9Words(const TString& keys);
// A file was written or received (its lower-case name, a URL unchanged): the word file last
// asked for is loaded again.
void onT9WordFileUpdated(const TString& lowerName);

// loadT9Words, getT9Words and the word file's refresher. Called by installClient once.
void registerT9Functions();

// Tests: the empty tree, no word file asked for.
void resetT9Words();
