#pragma once
// Base64 decoding (standard alphabet) for data embedded in resources.

namespace kite {

// Decodes input into output, which must hold at least
// inputLength * 3 / 4 + 1 bytes. Bytes outside the alphabet are skipped and a
// "=" ends the input; a final group cut after one character is an error.
// Stores the number of bytes written in *outputLength and returns the error
// count (0 or 1).
int _base64Decode(const unsigned char* input, unsigned int inputLength,
                  unsigned char* output, unsigned int* outputLength);

// Decodes into a new malloc'ed buffer stored in *output, which the caller
// frees, and returns the decoded length. On a decoding error or a failed
// allocation it returns 0 and *output is null.
int base64Decode(const unsigned char* input, unsigned int inputLength, unsigned char** output);

} // namespace kite
