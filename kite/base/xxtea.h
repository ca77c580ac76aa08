#pragma once
// XXTEA (Corrected Block TEA) over 32-bit little-endian words, with the
// framing enciphered scripts use: the plain bytes as words, then one word
// holding the plain length, enciphered together. Keys shorter than 16 bytes
// are padded with zero bytes; longer ones are cut to 16.
//
// Both functions return a new malloc buffer (free it) holding the result and
// one extra NUL byte that *outLength does not count. Pure; safe on any thread.

namespace kite {

// Always succeeds; *outLength is 4 * (ceil(length / 4) + 1).
unsigned char* xxtea_encrypt(const unsigned char* data, unsigned int length, const unsigned char* key,
                             unsigned int keyLength, unsigned int* outLength);

// Null with *outLength 0 when the input is empty, shorter than two words, or
// its deciphered length word does not fit the ciphertext (a wrong key, a
// damaged or truncated ciphertext).
unsigned char* xxtea_decrypt(const unsigned char* data, unsigned int length, const unsigned char* key,
                             unsigned int keyLength, unsigned int* outLength);

} // namespace kite
