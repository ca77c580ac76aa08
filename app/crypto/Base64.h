#pragma once
// Base64 with the standard alphabet and "=" padding, over zero-terminated
// outputs. Decoding takes the leading characters of the text that belong to
// the alphabet and stops at the first one that does not (the padding, white
// space and line breaks included). Pure; safe on any thread.

namespace kite {
namespace extra {

// Room for the text of length bytes and its terminating zero:
// ((length + 2) / 3) * 4 + 1 (1 for a negative length, 0 when the text would
// be longer than an int counts).
int Base64encode_len(int length);

// Writes the text of input's length bytes and a zero; returns the number of
// characters written, the zero included. output needs Base64encode_len(length).
int Base64encode(char* output, const char* input, int length);

// Room for the bytes of the text and a zero: ((n + 3) / 4) * 3 + 1, where n
// counts the leading characters of the text that belong to the alphabet.
int Base64decode_len(const char* text);

// Writes the bytes of the text's leading alphabet characters and a zero;
// returns the number of bytes decoded (a final lone character gives none).
// output needs Base64decode_len(text).
int Base64decode(char* output, const char* text);

} // namespace extra
} // namespace kite
