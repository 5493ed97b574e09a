#include "cover/qrencode/qrpieces.h"

#include "cover/qrencode/qrtables.h"
#include "text/cp932.h"

#include <algorithm>

namespace vexa::qrencode {

namespace {

int hexValue(std::uint8_t b)
{
    if (b >= '0' && b <= '9')
        return b - '0';
    if (b >= 'a' && b <= 'f')
        return b - 'a' + 10;
    if (b >= 'A' && b <= 'F')
        return b - 'A' + 10;
    return -1;
}

bool isControl(std::uint8_t b) { return b <= 0x08 || b == 0x0B || b == 0x0C || (b >= 0x0E && b <= 0x1F); }

// Width of the character at pos: a lead byte with a byte after it is the
// first of two.
int charWidth(std::span<const std::uint8_t> text, size_t pos)
{
    return text::isCp932LeadByte(text[pos]) && pos + 1 < text.size() ? 2 : 1;
}

// The next "~" at or after pos, by characters (a second byte that happens to
// be "~" is not one); text.size() when there is none.
size_t findTilde(std::span<const std::uint8_t> text, size_t pos)
{
    while (pos < text.size()) {
        if (text[pos] == '~')
            return pos;
        pos += charWidth(text, pos);
    }
    return text.size();
}

} // namespace

QrIllegalValue::QrIllegalValue(const std::string &item, int value)
    : std::runtime_error("Illegal " + item + " : " + std::to_string(value)), item_(item), value_(value)
{
}

ConvertedCode ConvertCode(std::span<const std::uint8_t> text, bool binaryOperation)
{
    ConvertedCode result;
    result.binaryOperation = binaryOperation;
    if (binaryOperation) {
        bool malformed = false;
        size_t pos = 0;
        while (!malformed) {
            const size_t first = findTilde(text, pos);
            if (first == text.size()) {
                result.bytes.insert(result.bytes.end(), text.begin() + pos, text.end());
                break;
            }
            const size_t second = findTilde(text, first + 1);
            if (second == text.size()) {
                malformed = true;
                break;
            }
            result.bytes.insert(result.bytes.end(), text.begin() + pos, text.begin() + first);
            if (second == first + 1) {
                result.bytes.push_back('~');
            } else {
                // Only single-byte hexadecimal digits make a byte; a double-byte
                // character in between is malformed whatever the count.
                if ((second - first - 1) % 2 != 0) {
                    malformed = true;
                    break;
                }
                for (size_t i = first + 1; i < second; i += 2) {
                    const int high = hexValue(text[i]);
                    const int low = hexValue(text[i + 1]);
                    if (high < 0 || low < 0) {
                        malformed = true;
                        break;
                    }
                    const auto byte = static_cast<std::uint8_t>(high * 16 + low);
                    result.bytes.push_back(byte);
                    if (isControl(byte))
                        result.binary = true;
                }
            }
            pos = second + 1;
        }
        if (!malformed)
            return result;
        result.binaryOperation = false;
        result.binary = false;
        result.bytes.clear();
    }
    result.bytes.assign(text.begin(), text.end());
    return result;
}

void SplitPieces(std::span<const std::uint8_t> data, PieceTable &table)
{
    const int len = int(std::min<size_t>(data.size(), size_t(1) << 30));
    int count = table.count;
    if (len < count)
        count = len;
    count = std::clamp(count, 1, kMaxSymbols);
    int n = len / count;
    if (n * count < len && len > (n + 1) * (count - 1))
        ++n;

    // Walks the characters from the start so that a boundary knows whether
    // it falls on a second byte; boundaries only move forward.
    int walk = 0;
    auto isSecondByte = [&](int p) {
        while (walk < p)
            walk += text::isCp932LeadByte(data[walk]) && walk + 1 < len ? 2 : 1;
        return walk > p;  // the character that covers p started before it
    };
    auto inSecondRange = [](std::uint8_t b) { return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC); };

    table.offset[0] = 0;
    int k = 1;
    for (; k < count; ++k) {
        int p = table.offset[k - 1] + n;
        if (p >= len)
            break;
        if (isSecondByte(p) && inSecondRange(data[p])) {
            if (p - 1 > table.offset[k - 1]) {
                p = p - 1;
            } else {
                p = p + 1;
                if (p >= len)
                    break;
            }
        }
        table.offset[k] = p;
    }
    table.offset[k] = len;
    table.count = k;
    if (k == 1)
        table.mode = PiecesSingle;
    else if (k > kMaxJoinedSymbols)
        table.mode = PiecesPlus;
    else if (table.mode == PiecesSingle)
        table.mode = PiecesConnect;
}

void CheckPieces(std::span<const std::uint8_t> data, int column, PieceTable &table)
{
    const int len = int(std::min<size_t>(data.size(), size_t(1) << 30));
    const int count = table.count;
    const int mode = table.mode;
    auto offsetItem = [](int k) { return "Offset[" + std::to_string(k) + "]"; };
    if (len < 0)
        throw QrIllegalValue("Len", len);
    if (count < 1 || count > kMaxSymbols)
        throw QrIllegalValue("Count", count);
    if (mode < PiecesSingle || mode > PiecesPlus)
        throw QrIllegalValue("Mode", mode);
    if (column < 1 || column > kMaxSymbols)
        throw QrIllegalValue("Column", column);
    if (len == 0) {
        if (count != 1)
            throw QrIllegalValue("Count", count);
        if (mode != PiecesSingle)
            throw QrIllegalValue("Mode", mode);
        if (table.offset[0] != 0)
            throw QrIllegalValue(offsetItem(0), table.offset[0]);
        if (table.offset[1] != 0)
            throw QrIllegalValue(offsetItem(1), table.offset[1]);
    } else {
        const bool countFits = len >= count
                               && ((mode == PiecesSingle && count == 1)
                                   || (mode == PiecesConnect && count >= 2 && count <= kMaxJoinedSymbols)
                                   || (mode == PiecesPlus && count >= 2 && count <= kMaxSymbols));
        if (!countFits)
            throw QrIllegalValue("Count", count);
        if (table.offset[0] != 0)
            throw QrIllegalValue(offsetItem(0), table.offset[0]);
        if (table.offset[count] != len)
            throw QrIllegalValue(offsetItem(count), table.offset[count]);
        for (int k = 1; k <= count; ++k)
            if (table.offset[k] <= table.offset[k - 1])
                throw QrIllegalValue(offsetItem(k), table.offset[k]);
    }
    if (mode == PiecesConnect && len / count <= kMaxPieceBytes) {
        int parity = 0;
        for (std::uint8_t b : data)
            parity ^= b;
        table.parity = parity;
    }
}

} // namespace vexa::qrencode
