/*
 * Encodes one piece of bytes into a QR symbol matrix. Encode checks the options, then writes the
 * bit stream into data_ through Put: an optional structured-append header, then segments in a
 * fixed mode or in modes chosen by NextSegment, then the terminator and pad codewords.
 * AddErrorCorrection appends Reed-Solomon codewords per block and interleaves everything into
 * final_. BuildMatrix marks the function modules so that PlaceCodewords and ApplyMask skip them.
 * The mask is given or is the lowest MaskedPenalty score, and the format and version bits are
 * written last because they carry the mask number.
 */
#include "cover/qrencode/qrencoder.h"

#include <algorithm>
#include <cstdlib>

namespace vexa::qrencode {

namespace {

// The 4-bit indicator written before each segment, indexed by the mode number 0..3 that
// WriteSegment receives.
constexpr int kModeIndicator[4] = {0x1, 0x2, 0x4, 0x8};
// The pad codewords that fill the unused data capacity, alternating and starting with 0xEC.
constexpr std::uint8_t kPads[2] = {0xEC, 0x11};

// Lead bytes of double-byte Shift JIS characters in the two ranges the kanji mode covers.
bool isKanjiLead(std::uint8_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xEB); }

// A pair the kanji mode can carry. The mode's 13 bits end at 0xEBBF: a
// higher second byte after 0xEB would not survive the encoding.
bool isKanjiPair(std::uint8_t lead, std::uint8_t second)
{
    if (!isKanjiLead(lead))
        return false;
    // The second byte must be 0x40..0x7E or 0x80..0xFC; 0x7F is never a valid second byte.
    if (!((second >= 0x40 && second <= 0x7E) || (second >= 0x80 && second <= 0xFC)))
        return false;
    return lead != 0xEB || second <= 0xBF;
}

// Folds the two lead ranges into contiguous rows of 0xC0 values: 0x9F is row 30 and 0xE0 is row
// 31. For example, 0x93 0x5F gives 18 * 192 + 31 = 3487. The highest pair, 0xEB 0xBF, gives 42 *
// 192 + 127 = 8191, the 13-bit maximum.
int kanjiValue(std::uint8_t lead, std::uint8_t second)
{
    const int row = lead <= 0x9F ? lead - 0x81 : lead - 0xC1;
    return row * 0xC0 + (second - 0x40);
}

// The eight QR mask conditions with i as the row and j as the column; true means that mask inverts
// the data module.
bool maskCondition(int mask, int i, int j)
{
    switch (mask) {
    case 0: return (i + j) % 2 == 0;
    case 1: return i % 2 == 0;
    case 2: return j % 3 == 0;
    case 3: return (i + j) % 3 == 0;
    case 4: return (i / 2 + j / 3) % 2 == 0;
    case 5: return (i * j) % 2 + (i * j) % 3 == 0;
    case 6: return ((i * j) % 2 + (i * j) % 3) % 2 == 0;
    default: return ((i + j) % 2 + (i * j) % 3) % 2 == 0;
    }
}

// Steps over the characters of one class from pos; returns the bytes
// stepped over (two per kanji character).
int runOf(std::span<const std::uint8_t> data, int cls, int &pos)
{
    // Stops at the end of data or at the first byte of another class. A kanji step is always two
    // bytes because ByteClass only reports kanji when a valid pair starts at pos.
    int bytes = 0;
    const int end = int(data.size());
    while (pos < end && ByteClass(data, pos) == cls) {
        const int width = cls == ModeKanji ? 2 : 1;
        pos += width;
        bytes += width;
    }
    return bytes;
}

} // namespace

// Maps the 45-character alphanumeric set to 0..44 (digits, capitals, then the nine symbols) and
// returns -1 for anything else, lower-case letters included.
int AlphanumericValue(std::uint8_t b)
{
    if (b >= '0' && b <= '9')
        return b - '0';
    if (b >= 'A' && b <= 'Z')
        return b - 'A' + 10;
    switch (b) {
    case ' ': return 36;
    case '$': return 37;
    case '%': return 38;
    case '*': return 39;
    case '+': return 40;
    case '-': return 41;
    case '.': return 42;
    case '/': return 43;
    case ':': return 44;
    default: return -1;
    }
}

// Digits are alphanumeric too but are tested first, so they classify as numeric. A lead byte in
// the last position has no second byte and becomes ModeByte.
int ByteClass(std::span<const std::uint8_t> data, int pos)
{
    const std::uint8_t b = data[pos];
    if (b >= '0' && b <= '9')
        return ModeNumeric;
    if (AlphanumericValue(b) >= 0)
        return ModeAlphanumeric;
    if (pos + 1 < int(data.size()) && isKanjiPair(b, data[pos + 1]))
        return ModeKanji;
    return ModeByte;
}

// Bit length of a whole segment: the 4-bit indicator, the count field, then the payload. For
// example, 8 digits take 2 * 10 + 7 = 27 payload bits. For kanji, count is in bytes, so it is
// halved before the 13 bits per character are applied.
int SegmentBits(const VersionLayout &layout, int mode, int count)
{
    int bits = 4 + layout.countBits[mode];
    switch (mode) {
    case ModeNumeric:
        bits += count / 3 * 10 + (count % 3 == 2 ? 7 : count % 3 == 1 ? 4 : 0);
        break;
    case ModeAlphanumeric:
        bits += count / 2 * 11 + (count % 2) * 6;
        break;
    case ModeByte:
        bits += count * 8;
        break;
    default:
        bits += count / 2 * 13;
        break;
    }
    return bits;
}

// Picks the mode and length of the segment starting at pos by comparing bit costs greedily. For
// example, "AB12" at a version with 9-bit alphanumeric and 10-bit numeric count fields costs 24 +
// 21 = 45 bits as two segments but 35 bits as one. So the digits are absorbed, and one
// alphanumeric segment of 4 bytes is returned.
Segment NextSegment(const VersionLayout &layout, std::span<const std::uint8_t> data, int pos)
{
    const int end = int(data.size());
    const int start = pos;
    const int c = ByteClass(data, pos);
    int n = 0;
    auto bits = [&layout](int mode, int count) { return SegmentBits(layout, mode, count); };
    for (;;) {
        n += runOf(data, c, pos);
        if (pos >= end)
            return {c, start, n};
        const int d = ByteClass(data, pos);
        // Kanji runs are never merged with their neighbours, in either direction.
        if (c == ModeKanji || d == ModeKanji)
            return {c, start, n};
        int after = pos;
        const int k = runOf(data, d, after);
        // A next class with a lower mode number can be absorbed into c. If c resumes after that
        // run, splitting also costs a new c header, which bits(c, 0) adds.
        if (d < c) {
            const bool backToC = after < end && ByteClass(data, after) == c;
            const bool split = backToC ? bits(c, n) + bits(d, k) + bits(c, 0) < bits(c, n + k)
                                       : bits(c, n) + bits(d, k) < bits(c, n + k);
            if (split)
                return {c, start, n};
            n += k;
            pos = after;
            continue;
        }
        // A class with a higher mode number cannot be absorbed into c. Either c ends here, or both
        // runs become one segment of class d, and that segment ends without looking further.
        if (bits(c, n) + bits(d, k) < bits(d, n + k))
            return {c, start, n};
        return {d, start, n + k};
    }
}

// Precomputes, for every module position, a byte whose bit m says whether mask m inverts it.
// ApplyMask and MaskedPenalty then look the mask up instead of evaluating the conditions.
QrEncoder::QrEncoder()
{
    for (int r = 0; r < kMaxModules; ++r)
        for (int c = 0; c < kMaxModules; ++c) {
            std::uint8_t bits = 0;
            for (int m = 0; m < 8; ++m)
                bits = static_cast<std::uint8_t>(bits | (maskCondition(m, r, c) << m));
            maskBits_[r * kMaxModules + c] = bits;
        }
}

// Writes value most significant bit first, filling each byte from bit 7 down. Bits are OR-ed in,
// so the bytes must already be zero; Encode clears them first. Bits beyond kMaxCodewords are
// dropped.
void QrEncoder::Put(int value, int bits)
{
    for (int i = bits - 1; i >= 0; --i) {
        if (byteIndex_ >= kMaxCodewords)
            return;
        if ((value >> i) & 1)
            data_[byteIndex_] = static_cast<std::uint8_t>(data_[byteIndex_] | (1 << bitIndex_));
        if (--bitIndex_ < 0) {
            bitIndex_ = 7;
            ++byteIndex_;
        }
    }
}

// Checks before writing anything. The bytes must suit the mode (otherwise BadData), and the count
// must fit the version's count field (for example, at most 255 with an 8-bit field). The whole
// segment, header included, must also fit the remaining capacity; both size failures return
// DoesNotFit.
EncodeStatus QrEncoder::WriteSegment(const VersionLayout &layout, std::span<const std::uint8_t> bytes, int mode)
{
    const int size = int(bytes.size());
    // The data must suit the mode.
    switch (mode) {
    case ModeNumeric:
        for (std::uint8_t b : bytes)
            if (b < '0' || b > '9')
                return EncodeStatus::BadData;
        break;
    case ModeAlphanumeric:
        for (std::uint8_t b : bytes)
            if (AlphanumericValue(b) < 0)
                return EncodeStatus::BadData;
        break;
    case ModeKanji:
        if (size % 2 != 0)
            return EncodeStatus::BadData;
        for (int i = 0; i < size; i += 2)
            if (!isKanjiPair(bytes[i], bytes[i + 1]))
                return EncodeStatus::BadData;
        break;
    default:
        break;
    }
    // The count field holds characters, and for kanji these are byte pairs.
    const int count = mode == ModeKanji ? size / 2 : size;
    if (count >= (1 << layout.countBits[mode]))
        return EncodeStatus::DoesNotFit;
    if (SegmentBits(layout, mode, size) > capacityBits_ - BitsWritten())
        return EncodeStatus::DoesNotFit;

    Put(kModeIndicator[mode], 4);
    Put(count, layout.countBits[mode]);
    switch (mode) {
    // Digits go in groups of three as 10 bits, and a tail of two or one as 7 or 4 bits. For
    // example, "12345" is written as 123, then 45.
    case ModeNumeric: {
        int i = 0;
        for (; i + 3 <= size; i += 3)
            Put((bytes[i] - '0') * 100 + (bytes[i + 1] - '0') * 10 + (bytes[i + 2] - '0'), 10);
        if (size - i == 2)
            Put((bytes[i] - '0') * 10 + (bytes[i + 1] - '0'), 7);
        else if (size - i == 1)
            Put(bytes[i] - '0', 4);
        break;
    }
    // Characters go in pairs as first * 45 + second in 11 bits, and a lone last one in 6 bits. For
    // example, "AC" gives 10 * 45 + 12 = 462.
    case ModeAlphanumeric: {
        int i = 0;
        for (; i + 2 <= size; i += 2)
            Put(AlphanumericValue(bytes[i]) * 45 + AlphanumericValue(bytes[i + 1]), 11);
        if (i < size)
            Put(AlphanumericValue(bytes[i]), 6);
        break;
    }
    case ModeByte:
        for (std::uint8_t b : bytes)
            Put(b, 8);
        break;
    default:
        for (int i = 0; i < size; i += 2)
            Put(kanjiValue(bytes[i], bytes[i + 1]), 13);
        break;
    }
    // Records the mode of the last segment written.
    lastMode_ = mode;
    return EncodeStatus::Ok;
}

EncodeStatus QrEncoder::Encode(std::span<const std::uint8_t> piece, const SymbolOptions &options,
                               const AppendHeader *header)
{
    // Mode -1 and mask -1 request automatic choice; level is an index from 0 to 3 into the
    // version's level layouts.
    if (options.version < kMinVersion || options.version > kMaxVersion || options.level < 0 || options.level > 3
        || options.mode < -1 || options.mode > 3 || options.mask < -1 || options.mask > 7)
        return EncodeStatus::BadOptions;
    if (piece.size() > size_t(kMaxPieceBytes))
        return EncodeStatus::PieceTooLong;
    // Index and total are written as 4-bit fields, hence the limit of 0..15.
    if (header && (header->index < 0 || header->index > 15 || header->total < 0 || header->total > 15))
        return EncodeStatus::BadOptions;

    const VersionLayout &layout = tables_.Version(options.version);
    const LevelLayout &level = layout.levels[options.level];
    // Resets the bit writer for this encoding. Only the version's data codewords are cleared
    // because Put never writes past them once the capacity checks pass.
    dataCount_ = level.dataCodewords;
    std::fill_n(data_.begin(), dataCount_, std::uint8_t(0));
    byteIndex_ = 0;
    bitIndex_ = 7;
    capacityBits_ = dataCount_ * 8;
    lastMode_ = -1;

    // The structured-append header: indicator 0011, index, total and the 8-bit parity, 20 bits in
    // all, ahead of the data segments.
    if (header) {
        Put(0x3, 4);
        Put(header->index, 4);
        Put(header->total, 4);
        Put(header->parity, 8);
    }
    // A fixed mode writes the whole piece as one segment, so any byte unfit for that mode fails
    // the encoding.
    if (options.mode >= 0) {
        const EncodeStatus status = WriteSegment(layout, piece, options.mode);
        if (status != EncodeStatus::Ok)
            return status;
    } else {
        int pos = 0;
        while (pos < int(piece.size())) {
            const Segment segment = NextSegment(layout, piece, pos);
            const EncodeStatus status =
                WriteSegment(layout, piece.subspan(segment.start, segment.length), segment.mode);
            if (status != EncodeStatus::Ok)
                return status;
            pos = segment.start + segment.length;
        }
    }
    // Terminator, zero bits to the byte boundary, pad codewords.
    Put(0, std::min(4, capacityBits_ - BitsWritten()));
    if (bitIndex_ != 7) {
        bitIndex_ = 7;
        ++byteIndex_;
    }
    // Fills the rest with alternating pads. For example, three free codewords become 0xEC 0x11
    // 0xEC; a full stream gets none.
    for (int i = 0; byteIndex_ < dataCount_; ++i)
        data_[byteIndex_++] = kPads[i % 2];

    AddErrorCorrection(layout, options.level);
    BuildMatrix(layout);
    PlaceCodewords();

    // Each mask is scored without changing the matrix. The strict < keeps the lower mask number on
    // a tie. maskScores_ is only refreshed when the mask is chosen here.
    int mask = options.mask;
    if (mask < 0) {
        int best = 0;
        for (int m = 0; m < 8; ++m) {
            const int score = MaskedPenalty(m);
            maskScores_[m] = score;
            if (m == 0 || score < best) {
                best = score;
                mask = m;
            }
        }
    }
    ApplyMask(mask);
    maskUsed_ = mask;
    // Written after masking: function modules are never masked, and the format bits carry the
    // chosen mask.
    PlaceFormatAndVersion(options.version, options.level, mask);
    return EncodeStatus::Ok;
}

// Computes each block's error correction by polynomial long division in work_, a shift register of
// ecLength bytes. The generator's coefficients after the leading one are added to the factor's log
// and passed through Exp, which multiplies them in GF(256).
void QrEncoder::AddErrorCorrection(const VersionLayout &layout, int levelIndex)
{
    const LevelLayout &level = layout.levels[levelIndex];
    const int ecLength = level.ecPerBlock;
    const std::uint8_t *generator = tables_.Generator(ecLength);
    std::array<int, 128> start{};
    std::array<int, 128> length{};
    int blocks = 0;
    int offset = 0;
    for (int g = 0; g < level.groupCount; ++g) {
        for (int b = 0; b < level.groups[g].blocks; ++b) {
            start[blocks] = offset;
            length[blocks] = level.groups[g].data;
            // Remainder of the block's data times x^ecLength divided by the generator.
            std::fill_n(work_.begin(), ecLength, std::uint8_t(0));
            for (int i = 0; i < length[blocks]; ++i) {
                const std::uint8_t factor = data_[offset + i] ^ work_[0];
                std::copy(work_.begin() + 1, work_.begin() + ecLength, work_.begin());
                work_[ecLength - 1] = 0;
                if (factor != 0) {
                    const int logFactor = tables_.Log(factor);
                    for (int j = 0; j < ecLength; ++j)
                        work_[j] ^= tables_.Exp(generator[j + 1] + logFactor);
                }
            }
            std::copy_n(work_.begin(), ecLength, ec_.begin() + blocks * ecLength);
            offset += length[blocks];
            ++blocks;
        }
    }
    // Interleave: data codewords column by column, then the error correction.
    finalCount_ = 0;
    // Takes the last group's block length as the longest. For example, with blocks of 15, 15, 16
    // and 16, row i = 15 takes bytes only from the two blocks of 16.
    const int longest = level.groups[level.groupCount - 1].data;
    for (int i = 0; i < longest; ++i)
        for (int b = 0; b < blocks; ++b)
            if (i < length[b])
                final_[finalCount_++] = data_[start[b] + i];
    for (int i = 0; i < ecLength; ++i)
        for (int b = 0; b < blocks; ++b)
            final_[finalCount_++] = ec_[b * ecLength + i];
}

// The function flag makes PlaceCodewords and ApplyMask skip the module.
void QrEncoder::SetFunction(int row, int column, bool dark)
{
    matrix_[row * kMaxModules + column] = static_cast<std::uint8_t>(kFunction | (dark ? kDark : 0));
}

// Draws the 7 x 7 finder and its light separator as a 9 x 9 square. Distances 0, 1 and 3 are dark,
// 2 and 4 light. Cells outside the symbol are skipped, so at centre (3, 3) only rows and columns
// up to 7 are drawn.
void QrEncoder::PlaceFinder(int centreRow, int centreColumn)
{
    for (int dy = -4; dy <= 4; ++dy) {
        for (int dx = -4; dx <= 4; ++dx) {
            const int r = centreRow + dy;
            const int c = centreColumn + dx;
            if (r < 0 || r >= modules_ || c < 0 || c >= modules_)
                continue;
            const int distance = std::max(std::abs(dx), std::abs(dy));
            SetFunction(r, c, distance != 2 && distance != 4);
        }
    }
}

// A 5 x 5 pattern: a dark centre, a light ring at distance 1 and a dark ring at distance 2.
void QrEncoder::PlaceAlignment(int centreRow, int centreColumn)
{
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx)
            SetFunction(centreRow + dy, centreColumn + dx, std::max(std::abs(dx), std::abs(dy)) != 1);
}

// Marks every function module of the version. The matrix rows have a stride of kMaxModules, so
// only the first n cells of each row are cleared.
void QrEncoder::BuildMatrix(const VersionLayout &layout)
{
    modules_ = layout.modules;
    const int n = modules_;
    for (int r = 0; r < n; ++r)
        std::fill_n(matrix_.begin() + r * kMaxModules, n, std::uint8_t(0));
    // Timing patterns, then the finders and alignment patterns over them.
    for (int i = 0; i < n; ++i) {
        // The timing lines run across the whole row and column 6; the finders drawn next overwrite
        // their ends.
        SetFunction(6, i, i % 2 == 0);
        SetFunction(i, 6, i % 2 == 0);
    }
    PlaceFinder(3, 3);
    PlaceFinder(3, n - 4);
    PlaceFinder(n - 4, 3);
    const int count = layout.alignCount;
    // Alignment patterns stand at every pair of the layout's positions except the three corners
    // the finders occupy; with no positions, nothing is drawn.
    for (int i = 0; i < count; ++i) {
        for (int j = 0; j < count; ++j) {
            const bool overlapsFinder =
                (i == 0 && j == 0) || (i == 0 && j == count - 1) || (i == count - 1 && j == 0);
            if (!overlapsFinder)
                PlaceAlignment(layout.align[i], layout.align[j]);
        }
    }
    // Format areas (with the dark module) and version areas, light until written.
    for (int i = 0; i < 9; ++i) {
        if (i != 6) {
            SetFunction(8, i, false);
            SetFunction(i, 8, false);
        }
    }
    // Reserves the second format copy: the last 8 cells of row 8 and of column 8. The latter
    // includes (n - 8, 8), which PlaceFormatAndVersion later makes dark.
    for (int i = 0; i < 8; ++i) {
        SetFunction(8, n - 1 - i, false);
        SetFunction(n - 1 - i, 8, false);
    }
    // 45 modules is version 7, the first with version areas: two 6 x 3 blocks beside the top-right
    // and bottom-left finders.
    if (layout.modules >= 45) {
        for (int i = 0; i < 18; ++i) {
            SetFunction(i / 3, n - 11 + i % 3, false);
            SetFunction(n - 11 + i % 3, i / 3, false);
        }
    }
}

// Places the interleaved bits, most significant first, in two-column strips from the right edge,
// zigzagging up and down and skipping function modules. Column 6 is jumped over because it holds
// the vertical timing pattern.
void QrEncoder::PlaceCodewords()
{
    const int n = modules_;
    const int totalBits = finalCount_ * 8;
    int bit = 0;
    for (int right = n - 1; right >= 1; right -= 2) {
        if (right == 6)
            right = 5;
        // Strips alternate direction. For n = 21, strip 20 goes up, 18 down and 8 up; after the
        // jump, strip 5 goes down, 3 up and 1 down.
        const bool upward = ((right + 1) & 2) == 0;
        for (int vert = 0; vert < n; ++vert) {
            const int row = upward ? n - 1 - vert : vert;
            for (int j = 0; j < 2; ++j) {
                const int column = right - j;
                std::uint8_t &module = matrix_[row * kMaxModules + column];
                if (module & kFunction)
                    continue;
                // Remainder bits after the last codeword stay light.
                if (bit < totalBits && ((final_[bit >> 3] >> (7 - (bit & 7))) & 1))
                    module = kData;
                else
                    module = 0;
                ++bit;
            }
        }
    }
}

// Each call recomputes a data module's colour from its data bit and the mask, so applying another
// mask replaces the previous one rather than adding to it.
void QrEncoder::ApplyMask(int mask)
{
    const int n = modules_;
    for (int r = 0; r < n; ++r) {
        for (int c = 0; c < n; ++c) {
            std::uint8_t &module = matrix_[r * kMaxModules + c];
            if (module & kFunction)
                continue;
            const bool dark = ((module & kData) ^ ((maskBits_[r * kMaxModules + c] >> mask) & 1)) != 0;
            module = static_cast<std::uint8_t>((module & kData) | (dark ? kDark : 0));
        }
    }
}

// Scores the matrix as it stands, after masking, by copying its dark flags into an n-stride grid
// for PenaltyOf.
int QrEncoder::Penalty() const
{
    const int n = modules_;
    std::array<std::uint8_t, kMaxModules * kMaxModules> grid{};
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c)
            grid[r * n + c] = (matrix_[r * kMaxModules + c] & kDark) ? 1 : 0;
    return PenaltyOf(grid.data(), n);
}

namespace {

// One row or column of up to 177 modules as bits (bit i: module i is dark),
// so that the penalty rules test every position at once.
struct Line {
    // Three 64-bit words hold up to 192 modules, enough for a 177-module line.
    std::uint64_t w[3] = {0, 0, 0};

    void Put(int i, unsigned bit) { w[i >> 6] |= std::uint64_t(bit) << (i & 63); }
    Line operator&(const Line &o) const { return {{w[0] & o.w[0], w[1] & o.w[1], w[2] & o.w[2]}}; }
    Line operator^(const Line &o) const { return {{w[0] ^ o.w[0], w[1] ^ o.w[1], w[2] ^ o.w[2]}}; }
    Line operator~() const { return {{~w[0], ~w[1], ~w[2]}}; }
    // Bit i of the result is bit i + k (0 < k < 64): the module k further on.
    Line Ahead(int k) const
    {
        // Bits shifted in from beyond the last word are zero, so modules past the end count as
        // light.
        return {{(w[0] >> k) | (w[1] << (64 - k)), (w[1] >> k) | (w[2] << (64 - k)), w[2] >> k}};
    }
    // Bit i of the result is bit i - 1: the module before (none before 0).
    Line Behind() const { return {{w[0] << 1, (w[1] << 1) | (w[0] >> 63), (w[2] << 1) | (w[1] >> 63)}}; }
    int Count() const { return BitCount(w[0]) + BitCount(w[1]) + BitCount(w[2]); }
    // Counted in the word itself: a library call per word would cost more
    // than the whole rule.
    static int BitCount(std::uint64_t x)
    {
        // Counts set bits in parallel. The first three steps sum counts within 2-, 4- and then
        // 8-bit fields; the multiplication adds all eight byte counts into the top byte. For
        // example, 0xFF gives 8.
        x = x - ((x >> 1) & 0x5555555555555555ULL);
        x = (x & 0x3333333333333333ULL) + ((x >> 2) & 0x3333333333333333ULL);
        x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
        return int((x * 0x0101010101010101ULL) >> 56);
    }
};

// Bits 0 .. count-1.
Line firstBits(int count)
{
    // Clamping lets each word take 0 to 64 bits. For example, count 70 gives a full first word,
    // 0x3F in the second and 0 in the third; a count of 0 or less gives no bits.
    Line line;
    for (int i = 0; i < 3; ++i) {
        const int bits = std::clamp(count - 64 * i, 0, 64);
        line.w[i] = bits == 64 ? ~std::uint64_t(0) : (std::uint64_t(1) << bits) - 1;
    }
    return line;
}

// N1 and N3 of one line of n modules.
int lineScore(const Line &line, int n)
{
    // N1: a run of length k >= 5 adds k - 2, that is one for each of its k - 4
    // windows of five equal modules and two more for the run itself.
    const Line equalNext = ~(line ^ line.Ahead(1)) & firstBits(n - 1);
    // equalNext is limited to the n - 1 real neighbour pairs; otherwise the zero bits past the
    // line would compare as equal runs. fiveEqual marks each start of five equal modules.
    const Line fiveEqual = equalNext & equalNext.Ahead(1) & equalNext.Ahead(2) & equalNext.Ahead(3);
    // A window whose previous pair is not equal opens a run. For example, a run of 7 has 3 windows
    // and 1 start, scoring 3 + 2 = 5.
    const Line runStarts = fiveEqual & ~equalNext.Behind();
    int score = fiveEqual.Count() + 2 * runStarts.Count();
    // N3: dark, light, dark x 3, light, dark with a light module (or none) on
    // each side; modules outside the line are 0, that is light.
    const Line finderLike = ~line.Behind() & line & ~line.Ahead(1) & line.Ahead(2) & line.Ahead(3) & line.Ahead(4)
                            & ~line.Ahead(5) & line.Ahead(6) & ~line.Ahead(7);
    // Bit i marks the pattern starting at module i. Module i - 1 and module i + 7 must be light,
    // and a pattern at either end of the line meets this through the zero bits.
    score += 40 * finderLike.Count();
    return score;
}

// The penalty score from the rows and the columns of a symbol as bits.
int penaltyOfLines(const Line *rows, const Line *columns, int n)
{
    int score = 0;
    int darkCount = 0;
    // Confines the 2 x 2 test to positions with a right neighbour.
    const Line pairs = firstBits(n - 1);
    for (int i = 0; i < n; ++i) {
        score += lineScore(rows[i], n) + lineScore(columns[i], n);
        darkCount += rows[i].Count();
        // N2: every 2 x 2 block of one colour.
        if (i + 1 < n) {
            const Line &a = rows[i];
            const Line &b = rows[i + 1];
            // Each position where all four modules are equal counts separately, so a 3 x 3 area of
            // one colour scores 4 blocks, that is 12.
            const Line block = ~(a ^ b) & ~(a ^ a.Ahead(1)) & ~(b ^ b.Ahead(1)) & pairs;
            score += 3 * block.Count();
        }
    }
    // N4: the share of dark modules.
    const int percent = darkCount * 100 / (n * n);
    score += 10 * (std::abs(percent - 50) / 5);
    return score;
}

} // namespace

// Reads a compact grid with row stride n in which any nonzero byte is dark. Each module is set in
// both its row's and its column's bits so that both directions are scored.
int QrEncoder::PenaltyOf(const std::uint8_t *grid, int n)
{
    std::array<Line, kMaxModules> rows{};
    std::array<Line, kMaxModules> columns{};
    for (int r = 0; r < n; ++r) {
        for (int c = 0; c < n; ++c) {
            const unsigned dark = grid[r * n + c] ? 1 : 0;
            rows[r].Put(c, dark);
            columns[c].Put(r, dark);
        }
    }
    return penaltyOfLines(rows.data(), columns.data(), n);
}

// Scores what ApplyMask(mask) would produce without writing the matrix, so all eight masks can be
// tried on one placement. The flags are read by bit position: bit 2 as function, bit 1 as dark and
// bit 0 as data.
int QrEncoder::MaskedPenalty(int mask) const
{
    const int n = modules_;
    std::array<Line, kMaxModules> rows{};
    std::array<Line, kMaxModules> columns{};
    for (int r = 0; r < n; ++r) {
        const std::uint8_t *flags = &matrix_[r * kMaxModules];
        const std::uint8_t *masks = &maskBits_[r * kMaxModules];
        for (int c = 0; c < n; ++c) {
            // A function module as it stands, a data module through the mask.
            const unsigned function = (flags[c] >> 2) & 1;
            const unsigned dark = function ? (flags[c] >> 1) & 1 : (flags[c] & 1) ^ ((masks[c] >> mask) & 1);
            rows[r].Put(c, dark);
            columns[c].Put(r, dark);
        }
    }
    return penaltyOfLines(rows.data(), columns.data(), n);
}

// Writes the 15 format bits twice. The first copy runs up column 8 (skipping the timing row),
// across (8, 8), then left along row 8. The second copy takes bits 0..7 leftward from the end of
// row 8 and bits 8..14 down column 8 from row n - 7.
void QrEncoder::PlaceFormatAndVersion(int version, int level, int mask)
{
    const int n = modules_;
    const int format = QrTables::FormatBits(level, mask);
    auto bit = [](int bits, int i) { return ((bits >> i) & 1) != 0; };
    for (int i = 0; i <= 5; ++i)
        SetFunction(i, 8, bit(format, i));
    SetFunction(7, 8, bit(format, 6));
    SetFunction(8, 8, bit(format, 7));
    SetFunction(8, 7, bit(format, 8));
    for (int i = 9; i < 15; ++i)
        SetFunction(8, 14 - i, bit(format, i));
    for (int i = 0; i < 8; ++i)
        SetFunction(8, n - 1 - i, bit(format, i));
    for (int i = 8; i < 15; ++i)
        SetFunction(n - 15 + i, 8, bit(format, i));
    // The dark module at (n - 8, 8) is always dark, whatever the format.
    SetFunction(n - 8, 8, true);
    // The 18 version bits go into both version areas, transposed. For example, at version 7 (n =
    // 45), bit i sits at row i / 3 in columns 34..36 and at the mirrored position.
    if (version >= 7) {
        const int bits = QrTables::VersionBits(version);
        for (int i = 0; i < 18; ++i) {
            const int a = n - 11 + i % 3;
            const int b = i / 3;
            SetFunction(b, a, bit(bits, i));
            SetFunction(a, b, bit(bits, i));
        }
    }
}

} // namespace vexa::qrencode
