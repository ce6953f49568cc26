#include "base/DesCipher.h"

#include <tomcrypt.h>

#include <cstring>

namespace {

enum class Direction { Encrypt, Decrypt };

void runBlocks(const uint8_t key[8], uint8_t* data, size_t length, Direction direction) {
    if (length < 8 || !data) return;
    symmetric_key schedule;
    // An 8-byte key always sets up (weak keys are accepted); should the library refuse it
    // anyway, the data stays as it is rather than being run through an unset schedule.
    if (des_setup(key, 8, 0, &schedule) != CRYPT_OK) return;
    for (size_t offset = 0; offset + 8 <= length; offset += 8) {
        uint8_t* block = data + offset;
        if (direction == Direction::Encrypt) {
            des_ecb_encrypt(block, block, &schedule);
        } else {
            des_ecb_decrypt(block, block, &schedule);
        }
    }
    // The schedule is derived from the key.
    zeromem(&schedule.des, sizeof(schedule.des));
}

}  // namespace

void desEncryptBlock(const uint8_t key[8], uint8_t block[8]) {
    runBlocks(key, block, 8, Direction::Encrypt);
}

void desDecryptBlock(const uint8_t key[8], uint8_t block[8]) {
    runBlocks(key, block, 8, Direction::Decrypt);
}

void desEncryptBlocks(const uint8_t key[8], uint8_t* data, size_t length) {
    runBlocks(key, data, length, Direction::Encrypt);
}

void desDecryptBlocks(const uint8_t key[8], uint8_t* data, size_t length) {
    runBlocks(key, data, length, Direction::Decrypt);
}
