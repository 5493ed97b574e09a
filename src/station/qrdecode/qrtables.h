#pragma once
// Symbol tables of versions 1 to 6, as the QR Code standard gives them.

namespace vexa::qrtables {

constexpr int MaxVersion = 6;

// Codewords of the whole symbol (data and error correction); 0 outside 1..6.
int TotalCodewords(int version);

// Error correction levels in the order of the decoder's level index.
enum Level { L = 0, M = 1, Q = 2, H = 3 };

struct ErrorCorrection {
    int codewords = 0; // error correction codewords of the whole symbol
    int blocks = 0;
};
// Zeroes outside versions 1..6 and levels 0..3.
ErrorCorrection ErrorCorrectionOf(int version, int level);

// The 45 characters of the alphanumeric mode, by value.
extern const char Alphanumeric[46];

} // namespace vexa::qrtables
