// DES (FIPS 46) in ECB mode over 8-byte blocks, transformed in place: no chaining, padding or
// initialisation vector. A key is the 8 bytes at `key`; a wrong key gives garbage of the right
// length, never an error.
#pragma once

#include <cstddef>
#include <cstdint>

void desEncryptBlock(const uint8_t key[8], uint8_t block[8]);
void desDecryptBlock(const uint8_t key[8], uint8_t block[8]);
// Every whole 8-byte block of data, in order; the last length % 8 bytes stay as they are.
void desEncryptBlocks(const uint8_t key[8], uint8_t* data, size_t length);
void desDecryptBlocks(const uint8_t key[8], uint8_t* data, size_t length);
