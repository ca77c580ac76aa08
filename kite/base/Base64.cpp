/*
 * Turns base64 text back into bytes in two layers: the inner decoder writes into a buffer its
 * caller has sized, and the outer one allocates that buffer, runs the inner one and frees the
 * buffer again if it reports an error. Characters are looked up in a reverse table derived from
 * the alphabet.
 */
#include "kite/base/Base64.h"

#include <cstdio>
#include <cstdlib>

namespace kite {

namespace {

const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Value of each byte in the alphabet, or -1.
struct DecodeTable
{
    signed char values[256];

    DecodeTable()
    {
        for (int i = 0; i < 256; ++i)
            values[i] = -1;
        for (int i = 0; i < 64; ++i)
            values[static_cast<unsigned char>(alphabet[i])] = static_cast<signed char>(i);
    }
};

const DecodeTable& decodeTable()
{
    // Built by the first call and shared by later ones; the language runs the constructor once
    // even if threads arrive together.
    static const DecodeTable table;
    return table;
}

} // namespace

int _base64Decode(const unsigned char* input, unsigned int inputLength,
                  unsigned char* output, unsigned int* outputLength)
{
    if (input == nullptr || inputLength == 0) {
        *outputLength = 0;
        return 0;
    }

    const DecodeTable& table = decodeTable();
    int errors = 0;
    unsigned int written = 0;
    unsigned int bits = 0;
    int pending = 0;
    bool padded = false;

    for (unsigned int i = 0; i < inputLength; ++i) {
        unsigned char c = input[i];
        if (c == '=') {
            padded = true;
            break;
        }
        int value = table.values[c];
        if (value < 0)
            continue;

        // Each character adds six bits at the low end, so four make three bytes: "TWFu" gives 19,
        // 22, 5, 46, which leave as 77, 97, 110.
        bits = (bits << 6) | static_cast<unsigned int>(value);
        if (++pending == 4) {
            output[written++] = static_cast<unsigned char>(bits >> 16);
            output[written++] = static_cast<unsigned char>(bits >> 8);
            output[written++] = static_cast<unsigned char>(bits);
            bits = 0;
            pending = 0;
        }
    }

    // Without a "=" a partial group is dropped silently.
    if (padded) {
        switch (pending) {
        case 1:
            fprintf(stderr, "base64Decode: encoding incomplete: at least 2 bits missing");
            ++errors;
            break;
        case 2:
            // Two characters carry 12 bits, the last 4 of them filler: "TQ==" gives 1232, and 1232
            // >> 4 is 77.
            output[written++] = static_cast<unsigned char>(bits >> 4);
            break;
        case 3:
            // Three characters carry 18 bits, the last 2 of them filler: "TWE=" yields 77 and 97.
            output[written++] = static_cast<unsigned char>(bits >> 10);
            output[written++] = static_cast<unsigned char>(bits >> 2);
            break;
        default:
            break;
        }
    }

    *outputLength = written;
    return errors;
}

int base64Decode(const unsigned char* input, unsigned int inputLength, unsigned char** output)
{
    if (output == nullptr)
        return 0;

    // Sized in 64 bits: the product overflows 32 bits for large inputs.
    size_t capacity = static_cast<size_t>(inputLength) * 3 / 4 + 1;
    *output = static_cast<unsigned char*>(malloc(capacity));
    if (*output == nullptr)
        return 0;

    unsigned int length = 0;
    int errors = _base64Decode(input, inputLength, *output, &length);
    if (errors > 0) {
        printf("Base64Utils: error decoding");
        free(*output);
        *output = nullptr;
        return 0;
    }
    // Empty input also ends here, with length 0 and a non-null buffer that the caller must still
    // free.
    return static_cast<int>(length);
}

} // namespace kite
