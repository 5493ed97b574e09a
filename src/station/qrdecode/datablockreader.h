#pragma once
// The data bit stream of a symbol: mode segments (numeric, alphanumeric,
// 8-bit byte, kanji) parsed into the symbol's bytes. The bytes are text in
// the system code page; byte-mode content passes through unchanged.

#include "qrdecode/qrtypes.h"

#include <QByteArray>

namespace vexa {

class TDataBlockReader {
public:
    enum Mode { Terminator = 0, Numeric = 1, Alphanumeric = 2, Byte = 4, Kanji = 8 };

    TDataBlockReader(const TIntegers &data, int version);

    // Every segment up to the terminator, or up to the first mode indicator
    // that runs past the end of the data.
    QByteArray Parse();

    // The next bits (at most 16), most significant first. A read that would
    // run past the end returns 0 and leaves the position where it was.
    int Read(int bits);

    // Mode indicators other than the four modes are read as a neighbouring
    // mode: 3 alphanumeric, 5 and 6 byte, 7 and 9 to 15 kanji.
    static Mode ModeOf(int indicator);
    static int CountBits(Mode mode, int version);

private:
    void NumericChars(int count, QByteArray &out);
    void AlphanumericChars(int count, QByteArray &out);
    void Bytes(int count, QByteArray &out);
    void KanjiChars(int count, QByteArray &out);

    TIntegers data_;
    int version_;
    int index_ = 0; // current codeword
    int bit_ = 7;   // current bit of it, 7 = most significant
};

} // namespace vexa
