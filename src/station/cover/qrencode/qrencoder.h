#pragma once
// The QR Code encoder core: one piece of data bytes and the symbol options
// in, one module matrix out. It works in fixed buffers sized for version 40
// and knows nothing of pictures or windows.
//
//   vexa::qrencode::QrEncoder encoder;
//   vexa::qrencode::SymbolOptions options;       // version 1, level L, automatic
//   if (encoder.Encode(bytes, options) == vexa::qrencode::EncodeStatus::Ok)
//       for (int r = 0; r < encoder.Modules(); ++r) ... encoder.Dark(r, c) ...

#include "cover/qrencode/qrtables.h"

#include <array>
#include <cstdint>
#include <span>

namespace vexa::qrencode {

struct SymbolOptions {
    int version = 1;  // 1..40
    int level = 0;    // 0 L, 1 M, 2 Q, 3 H
    int mode = -1;    // 0 numeric, 1 alphanumeric, 2 byte, 3 kanji, -1 automatic segments
    int mask = -1;    // 0..7, -1 chosen by the penalty score
};

// The structured-append header of one symbol of a joined sequence.
struct AppendHeader {
    int index = 0;  // this symbol's number minus 1 (0..15)
    int total = 0;  // symbols minus 1 (1..15)
    std::uint8_t parity = 0;
};

enum class EncodeStatus {
    Ok,
    BadOptions,   // version, level, mode or mask outside its range
    PieceTooLong, // more than kMaxPieceBytes bytes
    DoesNotFit,   // a segment does not fit into the data codewords
    BadData,      // a byte the fixed mode cannot carry
};

// One segment of the automatic segmentation: `length` bytes from `start`
// written in `mode` (a kanji segment counts its bytes).
struct Segment {
    int mode = ModeByte;
    int start = 0;
    int length = 0;
};

// The class of the character at pos: numeric, alphanumeric, kanji (a valid
// Shift-JIS pair of the kanji mode; two bytes) or byte (anything else).
int ByteClass(std::span<const std::uint8_t> data, int pos);

// Length in bits of a segment of the mode holding count characters (kanji:
// count bytes) in the version: mode indicator, count indicator and data.
int SegmentBits(const VersionLayout &layout, int mode, int count);

// The segment that starts at pos (pos < data.size()) by the automatic rule:
// runs of a lower class are absorbed into the current segment unless a
// segment of their own is shorter, runs of a higher class take the current
// characters with them unless that is longer.
Segment NextSegment(const VersionLayout &layout, std::span<const std::uint8_t> data, int pos);

// The value of an alphanumeric-mode character, or -1.
int AlphanumericValue(std::uint8_t byte);

class QrEncoder {
public:
    // The module flags.
    static constexpr std::uint8_t kData = 1;      // the unmasked data value
    static constexpr std::uint8_t kDark = 2;      // what is drawn
    static constexpr std::uint8_t kFunction = 4;  // not data: skipped by placement and masks

    QrEncoder();

    const QrTables &Tables() const { return tables_; }

    // Encodes one piece into the module matrix. A structured-append header,
    // when given, comes before the data.
    EncodeStatus Encode(std::span<const std::uint8_t> piece, const SymbolOptions &options,
                        const AppendHeader *header = nullptr);

    // The last symbol encoded (valid after Ok).
    int Modules() const { return modules_; }
    bool Dark(int row, int column) const { return matrix_[row * kMaxModules + column] & kDark; }
    std::uint8_t Flags(int row, int column) const { return matrix_[row * kMaxModules + column]; }
    int MaskUsed() const { return maskUsed_; }
    // The penalty score of each mask in the last automatic choice.
    const std::array<int, 8> &MaskScores() const { return maskScores_; }
    // Mode of the last segment written, -1 when the symbol has none.
    int LastMode() const { return lastMode_; }
    // The data codewords and the final (interleaved) codeword sequence.
    std::span<const std::uint8_t> DataCodewords() const { return {data_.data(), size_t(dataCount_)}; }
    std::span<const std::uint8_t> FinalCodewords() const { return {final_.data(), size_t(finalCount_)}; }

    // The penalty score of the current matrix (N1 + N2 + N3 + N4).
    int Penalty() const;

    // Exposed for tests: applies one data mask to the data modules, restoring
    // them from their unmasked value first.
    void ApplyMask(int mask);

    // The penalty score of a grid of n x n modules (1 = dark), row-major.
    static int PenaltyOf(const std::uint8_t *grid, int n);

private:
    // Bit writer over the data codewords: most significant bit first.
    void Put(int value, int bits);
    int BitsWritten() const { return byteIndex_ * 8 + (7 - bitIndex_); }
    EncodeStatus WriteSegment(const VersionLayout &layout, std::span<const std::uint8_t> bytes, int mode);
    void AddErrorCorrection(const VersionLayout &layout, int level);
    void BuildMatrix(const VersionLayout &layout);
    void SetFunction(int row, int column, bool dark);
    void PlaceFinder(int row, int column);
    void PlaceAlignment(int row, int column);
    void PlaceCodewords();
    void PlaceFormatAndVersion(int version, int level, int mask);
    // The penalty score of the modules as a mask would leave them.
    int MaskedPenalty(int mask) const;

    QrTables tables_;
    std::array<std::uint8_t, kMaxCodewords> data_{};
    std::array<std::uint8_t, kMaxCodewords> ec_{};
    std::array<std::uint8_t, kMaxCodewords> final_{};
    std::array<std::uint8_t, 123> work_{};  // Reed-Solomon remainder register
    std::array<std::uint8_t, kMaxModules * kMaxModules> matrix_{};
    // Bit m: whether mask m inverts the module (row-major, 177 wide).
    std::array<std::uint8_t, kMaxModules * kMaxModules> maskBits_{};

    int dataCount_ = 0;
    int finalCount_ = 0;
    int byteIndex_ = 0;
    int bitIndex_ = 7;
    int capacityBits_ = 0;
    int modules_ = 0;
    int maskUsed_ = -1;
    std::array<int, 8> maskScores_{};
    int lastMode_ = -1;
};

} // namespace vexa::qrencode
