/*
 * Checks two file formats byte by byte: encoded script files, which are a plain 8-byte magic
 * followed by a DES-encrypted body, and scrambled cache files, which are a size word, blocks that
 * each have their own key, and a closing sum. Local helpers build the expected bytes, which are
 * compared with what the save functions write or are handed to the loaders. The block keys come
 * from the global randomSeed, so a load must start from the seed the save started from. The last
 * test feeds truncated and random files to the loaders.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "base/Crc32.h"
#include "base/DesCipher.h"
#include "base/EncodedFile.h"
#include "base/FileIndex.h"
#include "base/FileSystem.h"
#include "base/FolderScan.h"
#include "base/MathUtil.h"
#include "base/ScrambledFile.h"
#include "base/TByteBuffer.h"
#include "base/hooks.h"
#include "testing/ScopedValue.h"
#include "testing/StringHelpers.h"
#include "testing/TempDir.h"

// Everything below is local to this file (the tests build in unity batches).
namespace encoded_file_test {

namespace {

using testing_support::bytes;
using testing_support::str;

const uint8_t kKey[8] = {0x13, 0x57, 0x9B, 0xDF, 0x02, 0x46, 0x8A, 0xCE};
const uint8_t kOtherKey[8] = {1, 2, 3, 4, 5, 6, 7, 8};
// Eight bytes stored unencrypted at the start, so the body of an encoded script file begins at
// offset 8.
const std::string kMagic = "KLESCR01";

// Encrypts whole 8-byte blocks of its own copy and leaves a shorter tail as it is, so the result
// has the same length as the input.
std::string desEncrypt(std::string data, const uint8_t* key) {
    desEncryptBlocks(key, reinterpret_cast<uint8_t*>(data.data()), data.size());
    return data;
}

// Reads the first four bytes, lowest byte first: 15 00 00 00 in hex gives 21. The cast to uint8_t
// comes first because a negative char would otherwise spread its sign over the higher bytes. The
// caller must pass at least four bytes.
uint32_t readWord(const std::string& file) {
    uint32_t w = 0;
    for (int i = 0; i < 4; ++i) w |= uint32_t(uint8_t(file[i])) << (8 * i);
    return w;
}

// The inverse of readWord: the lowest byte goes first.
std::string word(uint32_t w) {
    std::string out(4, '\0');
    for (int i = 0; i < 4; ++i) out[i] = char(w >> (8 * i));
    return out;
}

// Both data folders live in a fresh temporary folder; the index starts empty and offline.
class EncodedFileTest : public ::testing::Test {
protected:
    ScopedValue<TString> network_{currentServerName()};

    void SetUp() override {
        setDataFolders(str(dir.file("data")), str(dir.file("user")));
        // The name x only stands for some file in the folder; the call is made for the folder
        // above it.
        createFoldersForFile(str(dir.file("user/x")));
        clearFileIndex();
    }
    void TearDown() override {
        clearFileIndex();
        // The data folders are global settings, so they must not go on naming this test's
        // temporary folder.
        setDataFolders("", "");
    }

    std::string userFile(const std::string& name) const { return dir.file("user/" + name); }
    // Writes a file below the user folder and enters it into the index.
    std::string indexedFile(const std::string& name, const std::string& content) const {
        // Writing comes before registering, since the index is given a path to a file that should
        // already be there. Tests of files outside the index call dir.write directly.
        std::string path = dir.write("user/" + name, content);
        registerFileByPath(str(path));
        return path;
    }

    testing_support::TempDir dir;
};

// --- encoded script files ------------------------------------------------------------------

TEST_F(EncodedFileTest, ThirteenBytesGiveMagicOneEncryptedBlockAndAPlainTail) {
    // The 13 bytes are one whole block and a 5-byte tail, so the file has 8 + 8 + 5 = 21 bytes.
    const std::string code = "print(\"hi\");\n";
    ASSERT_EQ(code.size(), 13u);
    const std::string path = userFile("scripts/weapon.code");
    ASSERT_TRUE(saveEncodedScriptFile(str(path), str(code), kEncodedFileModeDes, kKey));

    const std::string file = dir.read("user/scripts/weapon.code");
    ASSERT_EQ(file.size(), 21u) << "the folders were created and nothing pads the body";
    EXPECT_EQ(file.substr(0, 8), kMagic);
    EXPECT_EQ(file.substr(8, 8), desEncrypt(code.substr(0, 8), kKey));
    EXPECT_EQ(file.substr(16), code.substr(8)) << "the tail is stored as it is";

    // Starts as true so that the false below must have been written by the loader. An expected CRC
    // of 0 means that no check is wanted.
    bool crcOk = true;
    EXPECT_EQ(bytes(loadEncodedScriptFile(str(path), kEncodedFileModeDes, kKey, 0, crcOk)), code);
    EXPECT_FALSE(crcOk) << "no expected CRC, no CRC verdict";
}

TEST_F(EncodedFileTest, FilesAreFoundThroughTheIndexAndCodeFilesAlsoOnDisk) {
    // Forty bytes are five whole blocks, so no plain tail is involved here.
    const std::string code(40, 'x');
    const std::string stored = kMagic + desEncrypt(code, kKey);
    const std::string indexed = indexedFile("classes/npc.kcls", stored);
    const std::string unindexedCode = dir.write("user/raw/w.code", stored);
    const std::string unindexedOther = dir.write("user/raw/w.kcls", stored);

    bool crcOk;
    EXPECT_EQ(bytes(loadEncodedScriptFile(str(indexed), 1, kKey, 0, crcOk)), code);
    EXPECT_EQ(bytes(loadEncodedScriptFile(str(unindexedCode), 1, kKey, 0, crcOk)), code);
    EXPECT_EQ(bytes(loadEncodedScriptFile(str(unindexedOther), 1, kKey, 0, crcOk)), "")
        << "a file the index lacks is read from disk only for .code paths";
    EXPECT_EQ(bytes(loadEncodedScriptFile("npc.kcls", 1, kKey, 0, crcOk)), code) << "by file name too";
}

// The CRC is taken over the bytes as stored after the magic, here 16 encrypted and 3 plain ones,
// not over the decoded text. It can therefore be checked without the key.
TEST_F(EncodedFileTest, TheExpectedCrcCoversTheStoredBody) {
    const std::string code = "0123456789abcdefXYZ";
    const std::string path = userFile("c.code");
    ASSERT_TRUE(saveEncodedScriptFile(str(path), str(code), 1, kKey));
    const std::string file = dir.read("user/c.code");
    const uint32_t crc = crc32Checksum(file.data() + 8, file.size() - 8);
    EXPECT_EQ(getEncodedFileCrc(str(path)), crc);

    bool crcOk = false;
    EXPECT_EQ(bytes(loadEncodedScriptFile(str(path), 1, kKey, crc, crcOk)), code);
    EXPECT_TRUE(crcOk);
    // Changing one bit of the expected value is enough: the text is held back and the verdict
    // turns false.
    EXPECT_EQ(bytes(loadEncodedScriptFile(str(path), 1, kKey, crc ^ 1, crcOk)), "");
    EXPECT_FALSE(crcOk);
}

TEST_F(EncodedFileTest, UnusableFilesAndArgumentsGiveNothing) {
    const std::string good = kMagic + desEncrypt("abcdefgh", kKey);
    struct Case {
        const char* name;
        std::string content;  // written to <name>.code; empty: no file
        int mode;
        const uint8_t* key;
    };
    // The cases with a wrong mode or a null key use sound content, so only the argument can be the
    // reason for the refusal. A file of just the magic has an empty body and gives empty text too.
    const std::vector<Case> cases = {
        {"magic_only", kMagic, 1, kKey}, {"seven_bytes", kMagic.substr(0, 7), 1, kKey},
        {"empty_file", "", 1, kKey},     {"wrong_magic", "KLESCR02" + desEncrypt("abcdefgh", kKey), 1, kKey},
        {"missing", "", 1, kKey},        {"mode_0", good, 0, kKey},
        {"mode_2", good, 2, kKey},       {"null_key", good, 1, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = userFile(std::string(c.name) + ".code");
        // The missing file and the empty file both have empty content in the table, so the name
        // decides whether a file is written.
        if (std::string(c.name) != "missing") dir.write(std::string("user/") + c.name + ".code", c.content);
        bool crcOk = true;
        EXPECT_EQ(bytes(loadEncodedScriptFile(str(path), c.mode, c.key, 0, crcOk)), "");
        EXPECT_FALSE(crcOk);
    }
    // A file without a usable magic has the CRC 0, the same value that the loader takes as no
    // expected CRC.
    EXPECT_EQ(getEncodedFileCrc(str(userFile("seven_bytes.code"))), 0u);
    EXPECT_EQ(getEncodedFileCrc(str(userFile("wrong_magic.code"))), 0u);
    EXPECT_EQ(getEncodedFileCrc(str(userFile("missing.code"))), 0u);
}

TEST_F(EncodedFileTest, SavingWithAnotherModeOrWithoutKeyWritesNothing) {
    EXPECT_FALSE(saveEncodedScriptFile(str(userFile("m2.code")), "code", 2, kKey));
    EXPECT_FALSE(saveEncodedScriptFile(str(userFile("nokey.code")), "code", 1, nullptr));
    EXPECT_FALSE(dir.exists("user/m2.code"));
    EXPECT_FALSE(dir.exists("user/nokey.code"));
}

TEST_F(EncodedFileTest, DecodingTextUndoesTheBlockEncryption) {
    const std::string plain = "twenty-one bytes long";
    EXPECT_EQ(bytes(decodeEncodedText(str(desEncrypt(plain, kKey)), 1, kKey)), plain);
    // A wrong key raises no error in this call; the test asks only that the text comes out
    // different.
    EXPECT_NE(bytes(decodeEncodedText(str(desEncrypt(plain, kKey)), 1, kOtherKey)), plain);
    EXPECT_EQ(bytes(decodeEncodedText(str(plain), 3, kKey)), "");
    EXPECT_EQ(bytes(decodeEncodedText(str(plain), 1, nullptr)), "");
    EXPECT_EQ(bytes(decodeEncodedText("short", 1, kKey)), "short") << "no whole block";
}

// --- scrambled cache files -----------------------------------------------------------------

// The generator and block keys as the format defines them, computed apart from the code.
struct Sequence {
    // Lives on between calls to key, so each block continues the sequence where the block before
    // left it.
    uint32_t seed;
    void key(uint8_t out[8]) {
        for (int i = 0; i < 8; ++i) {
            // Unsigned arithmetic wraps at 32 bits, which the sequence relies on. From seed 0 the
            // next values end in the bytes 01, 06 and 1F, and those are the first three key bytes.
            seed = seed * 134775813u + 1u;
            out[i] = uint8_t(seed);
        }
    }
};

// Builds the file independently of the code under test. For 13 bytes the header word is 21, the
// data is padded to 16, and the file has 4 + 16 + 8 = 28 bytes. Empty data gives the word 8 and
// eight zero bytes.
std::string expectedScrambledFile(const std::string& data, uint32_t seed) {
    std::string padded = data;
    while (padded.size() % 8) padded += '\n';
    // Uses the length before padding, which is how a loader knows how many padding bytes to drop.
    std::string out = word(uint32_t(data.size()) + 8);
    uint8_t sum[8] = {};
    Sequence sequence{seed};
    for (size_t at = 0; at < padded.size(); at += 8) {
        std::string block = padded.substr(at, 8);
        // Adds up each of the eight columns modulo 256. This has to happen before the block is
        // encrypted in place, because the sum covers the padded plain bytes.
        for (int i = 0; i < 8; ++i) sum[i] = uint8_t(sum[i] + uint8_t(block[i]));
        uint8_t key[8];
        sequence.key(key);
        desEncryptBlock(key, reinterpret_cast<uint8_t*>(block.data()));
        out += block;
    }
    return out + std::string(reinterpret_cast<char*>(sum), 8);
}

// The seed is global and moves on with every key, so it is set right before each load. A refused
// file comes back as null.
std::unique_ptr<TByteBuffer> loadWithSeed(const std::string& path, uint32_t seed) {
    randomSeed = seed;
    return std::unique_ptr<TByteBuffer>(loadScrambledFile(str(path)));
}

TEST_F(EncodedFileTest, ScrambledThirteenBytesGiveTwentyEightWithHeaderTwentyOne) {
    const std::string data = "level cache!!";
    ASSERT_EQ(data.size(), 13u);
    TByteBuffer buffer;
    buffer.data = str(data);
    buffer.size = 13;
    const std::string path = userFile("web.cache");
    randomSeed = 4242;
    ASSERT_TRUE(saveScrambledFile(&buffer, str(path)));
    // Two blocks draw 16 values; the load below must end on this same seed.
    const uint32_t seedAfterSave = randomSeed;

    const std::string file = dir.read("user/web.cache");
    ASSERT_EQ(file.size(), 28u);
    EXPECT_EQ(readWord(file), 21u);
    EXPECT_EQ(file, expectedScrambledFile(data, 4242)) << "keys are the low bytes of the next 8 values";
    EXPECT_EQ(bytes(buffer.data), data + "\n\n\n") << "the source is padded in place";
    EXPECT_EQ(buffer.size, 16);
    EXPECT_EQ(buffer.position, 16);

    std::unique_ptr<TByteBuffer> loaded = loadWithSeed(path, 4242);
    ASSERT_TRUE(loaded);
    // The loaded text is cut back to the 13 bytes given by the header, without the three padding
    // line feeds.
    EXPECT_EQ(bytes(loaded->data), data);
    EXPECT_EQ(loaded->size, 13);
    EXPECT_EQ(loaded->position, 0);
    EXPECT_EQ(randomSeed, seedAfterSave) << "save and load both draw 8 values per block";

    EXPECT_FALSE(loadWithSeed(path, 4243)) << "another sequence gives another sum";
}

TEST_F(EncodedFileTest, AnEmptyScrambledBufferIsTwelveBytesAndLoadsEmpty) {
    TByteBuffer buffer;
    const std::string path = userFile("empty.cache");
    randomSeed = 7;
    ASSERT_TRUE(saveScrambledFile(&buffer, str(path)));
    EXPECT_EQ(dir.read("user/empty.cache"), word(8) + std::string(8, '\0'));
    // The seed differs from the one used for saving on purpose: with no block to decrypt it has no
    // influence.
    std::unique_ptr<TByteBuffer> loaded = loadWithSeed(path, 99);
    ASSERT_TRUE(loaded) << "no block, so no key either";
    EXPECT_EQ(loaded->size, 0);
    EXPECT_TRUE(loaded->data.isEmpty());
    EXPECT_FALSE(saveScrambledFile(nullptr, str(path)));
}

TEST_F(EncodedFileTest, ScrambledHeadersTheFileDoesNotBackAreRefused) {
    const std::string valid = expectedScrambledFile("level cache!!", 5);  // 28 bytes, word 21
    struct Case {
        const char* name;
        std::string content;
    };
    // Words below 8 leave no room for the sum, and the two huge ones stand for sizes no such file
    // can hold. Cutting to 25 bytes satisfies the word 21 plus 4 but not the 28 bytes that padding
    // requires. The word 30 claims 22 data bytes, so the file would need 4 + 24 + 8 = 36 bytes.
    const std::vector<Case> cases = {
        {"word 0", word(0) + std::string(16, 'a')},
        {"word 7", word(7) + std::string(16, 'a')},
        {"word 0xFFFFFFFF", word(0xFFFFFFFFu) + std::string(64, 'a')},
        {"word 0x80000007", word(0x80000007u) + std::string(64, 'a')},
        {"three bytes", std::string("\x15\0\0", 3)},
        {"header only", word(21)},
        {"word + 4 bytes but blocks cut", valid.substr(0, 25)},
        {"sum cut by one byte", valid.substr(0, 27)},
        {"word larger than the blocks", word(30) + valid.substr(4)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dir.write("user/bad.cache", c.content);
        EXPECT_FALSE(loadWithSeed(userFile("bad.cache"), 5));
    }
    dir.write("user/good.cache", valid);
    EXPECT_TRUE(loadWithSeed(userFile("good.cache"), 5)) << "the fixture itself is sound";
    EXPECT_TRUE(loadWithSeed(userFile("good.cache") + "x", 5) == nullptr) << "missing file";
    EXPECT_TRUE(loadWithSeed(dir.file("user"), 5) == nullptr) << "a folder";
}

TEST_F(EncodedFileTest, ReadersSurviveRandomAndTruncatedFiles) {
    // A fixed seed makes every run see the same bytes, so a failure can be repeated.
    std::mt19937 random(20260612);
    auto randomBytes = [&](size_t n) {
        std::string out(n, '\0');
        for (char& c : out) c = char(random());
        return out;
    };
    const std::string scrambledPath = userFile("fuzz.cache");
    const std::string codePath = userFile("fuzz.code");

    // Every prefix of sound files: a scrambled file loads only whole, an encoded file never
    // gives more than its body.
    const std::string scrambled = expectedScrambledFile(randomBytes(37), 11);
    // The 37 data bytes are padded to 40, so the whole file has 52 bytes and only the last round
    // may load.
    for (size_t n = 0; n <= scrambled.size(); ++n) {
        dir.write("user/fuzz.cache", scrambled.substr(0, n));
        std::unique_ptr<TByteBuffer> loaded = loadWithSeed(scrambledPath, 11);
        EXPECT_EQ(loaded != nullptr, n == scrambled.size()) << n << " bytes";
    }
    const std::string encoded = kMagic + desEncrypt(randomBytes(29), kKey);
    for (size_t n = 0; n <= encoded.size(); ++n) {
        dir.write("user/fuzz.code", encoded.substr(0, n));
        bool crcOk;
        TString code = loadEncodedScriptFile(str(codePath), 1, kKey, 0, crcOk);
        // Checks the length alone. A prefix of 20 bytes has a 12-byte body: one block is decrypted
        // and the remaining 4 bytes pass through as they are.
        EXPECT_EQ(size_t(code.length()), n > 8 ? n - 8 : 0) << n << " bytes";
    }

    // Random contents, some with a plausible header word so the block loop runs.
    for (int round = 0; round < 400; ++round) {
        std::string content = randomBytes(random() % 80);
        // In odd rounds the planted word lies between 0 and 95, near the real content size of at
        // most 79 bytes, so some headers are believable and others claim too much. When the next
        // line also inserts the magic, the word is pushed off the start.
        if (round % 2 && content.size() >= 4) content.replace(0, 4, word(uint32_t(random() % 96)));
        if (round % 5 == 0) content.insert(0, kMagic);
        dir.write("user/fuzz.cache", content);
        dir.write("user/fuzz.code", content);

        std::unique_ptr<TByteBuffer> loaded = loadWithSeed(scrambledPath, uint32_t(random()));
        if (loaded) {
            // Any file that loads must at least hold the 4-byte word and the 8-byte sum.
            ASSERT_GE(content.size(), 12u);
            const uint32_t w = readWord(content);
            EXPECT_EQ(uint32_t(loaded->size), w - 8);
            // The claimed size must be backed by real bytes: the data plus the 12 bytes around it
            // can't exceed the file.
            EXPECT_LE(size_t(loaded->size) + 12, content.size());
        }
        bool crcOk;
        // Two rounds of three pass 0 and so skip the CRC check; the third passes a random value
        // and takes the comparing path.
        const uint32_t crc = round % 3 ? 0 : uint32_t(random());
        TString code = loadEncodedScriptFile(str(codePath), 1, kKey, crc, crcOk);
        EXPECT_LE(code.length(), int(content.size()));
        // The results are ignored here; these two calls only have to return on arbitrary input.
        getEncodedFileCrc(str(codePath));
        decodeEncodedText(str(content), 1, kKey);
    }
}

}  // namespace

}  // namespace encoded_file_test
