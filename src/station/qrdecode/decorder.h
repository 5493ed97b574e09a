#pragma once
// The symbol decoder: runs the image reader on a binary plane, then turns
// its module matrix into the symbol's bytes (format, unmasking, codewords,
// error correction blocks, data segments). Holds the error code and the
// message of the last decode.

#include "qrdecode/imagereader.h"
#include "qrdecode/reedsolomon.h"
#include "qrdecode/symbol.h"

#include <QByteArray>
#include <QString>

namespace vexa {

class TDecorder {
public:
    // The image side, then the symbol, at the version the finders give and
    // then at its neighbours. Success with the bytes in text, or the
    // failure at the version the finders give, with its message (none for
    // InternalFault).
    QrDecodeStatus Decode(const TPlaneBoolean &plane, QByteArray &text);

    // The symbol side alone, from a module matrix. UnsupportedVersion for a
    // matrix that is not a symbol of version 1 to 6; UncorrectableData when
    // a block is still inconsistent after correction.
    QrDecodeStatus DecodeMatrix(const TPlaneBoolean &matrix, QByteArray &text);

    // 0..10; other values leave the code unchanged.
    void SetErrorCode(int code);
    int ErrorCode() const { return errorCode_; }
    const QString &Message() const { return message_; }
    // The message table: codes 1 to 5 have texts, the others none.
    static QString MessageOf(int code);

    TImageReader &ImageReader() { return reader_; }
    const TImageReader &ImageReader() const { return reader_; }

    // Blocks of n codewords de-interleaved from the codeword list: blocks
    // of two lengths when the list does not divide evenly, the short ones
    // first. ecPerBlock tells where each block's data ends.
    static std::vector<TIntegers> SplitBlocks(const TIntegers &codewords, int blocks, int ecPerBlock);

    // Results of the last decode.
    TSymbol symbol;
    TIntegers codewords;
    TIntegers dataCodewords;
    int dataCodewordCount = 0;
    std::vector<TIntegers> blocks;

private:
    void Fail(QrDecodeStatus code);

    TImageReader reader_;
    TReedSolomon reedSolomon_;
    int errorCode_ = 0;
    QString message_;
};

} // namespace vexa
