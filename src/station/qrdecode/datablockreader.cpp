/*
 * Reads a symbol's data codewords as a bit stream, most significant bit first, and turns its mode
 * segments into bytes. Parse reads a 4-bit mode indicator, then a character count whose width
 * depends on the mode and version, then hands that count to the mode's reader. All readers advance
 * one shared position (index_, bit_) through Read.
 */
#include "qrdecode/datablockreader.h"

#include "qrdecode/qrtables.h"

namespace vexa {

TDataBlockReader::TDataBlockReader(const TIntegers &data, int version) : data_(data), version_(version) {}

int TDataBlockReader::Read(int bits)
{
    if (bits <= 0 || bits > 16)
        return 0;
    // Bits left are the whole codewords after the current one plus bit_ + 1 bits of the current
    // one. For example, 3 codewords with index_ 1 and bit_ 5 give (3 - 1 - 1) * 8 + 6 = 14.
    const std::int64_t left = (static_cast<std::int64_t>(data_.size()) - index_ - 1) * 8 + bit_ + 1;
    if (bits > left)
        return 0;
    int value = 0;
    for (int i = 0; i < bits; ++i) {
        value = (value << 1) | ((data_[index_] >> bit_) & 1);
        if (--bit_ < 0) {
            bit_ = 7;
            ++index_;
        }
    }
    return value;
}

TDataBlockReader::Mode TDataBlockReader::ModeOf(int indicator)
{
    switch (indicator) {
    case 0:
        return Terminator;
    case 1:
        return Numeric;
    case 2:
    case 3:
        return Alphanumeric;
    case 4:
    case 5:
    case 6:
        return Byte;
    default:
        return Kanji;
    }
}

int TDataBlockReader::CountBits(Mode mode, int version)
{
    const int small[4] = {10, 9, 8, 8};
    const int medium[4] = {12, 11, 16, 10};
    const int index = mode == Numeric ? 0 : mode == Alphanumeric ? 1 : mode == Byte ? 2 : 3;
    if (version >= 1 && version <= 9)
        return small[index];
    if (version >= 10 && version <= 26)
        return medium[index];
    // Versions outside 1 to 26 give a count width of 0, so Read(0) yields a count of 0 and the
    // segment adds nothing.
    return 0;
}

namespace {
void AppendPadded(QByteArray &out, int value, int width)
{
    QByteArray digits = QByteArray::number(value);
    while (digits.size() < width)
        digits.prepend('0');
    out += digits;
}

char AlphanumericChar(int value)
{
    // Values beyond the table are not valid; they read as "?", which the
    // caller's number check then refuses.
    return value >= 0 && value < 45 ? qrtables::Alphanumeric[value] : '?';
}
} // namespace

void TDataBlockReader::NumericChars(int count, QByteArray &out)
{
    int left = count;
    while (left >= 3) {
        // Three digits take 10 bits and are printed with leading zeros, so a read of 7 appends
        // "007".
        AppendPadded(out, Read(10), 3);
        left -= 3;
    }
    if (left == 2)
        AppendPadded(out, Read(7), 2);
    else if (left == 1)
        AppendPadded(out, Read(4), 1);
}

void TDataBlockReader::AlphanumericChars(int count, QByteArray &out)
{
    int left = count;
    while (left >= 2) {
        const int v = Read(11);
        // Two characters are packed as first * 45 + second, so 11-bit values of 2025 and above
        // cannot come from two table indexes.
        if (v >= 45 * 45) {
            out += '?';
            out += '?';
        } else {
            out += AlphanumericChar(v / 45);
            out += AlphanumericChar(v % 45);
        }
        left -= 2;
    }
    if (left == 1)
        out += AlphanumericChar(Read(6));
}

void TDataBlockReader::Bytes(int count, QByteArray &out)
{
    for (int i = 0; i < count; ++i)
        out += static_cast<char>(Read(8));
}

void TDataBlockReader::KanjiChars(int count, QByteArray &out)
{
    for (int i = 0; i < count; ++i) {
        const int v = Read(13);
        // The 13-bit value is split into a high part, v / 0xC0, and a low part. For example, v =
        // 192 gives w = 0x100, then code 0x8240.
        const int w = (v / 0xC0) * 0x100 + v % 0xC0;
        const int code = w + 0x8140 <= 0x9FFC ? w + 0x8140 : w + 0xC140;
        out += static_cast<char>((code >> 8) & 0xff);
        out += static_cast<char>(code & 0xff);
    }
}

QByteArray TDataBlockReader::Parse()
{
    QByteArray out;
    for (;;) {
        // When the stream is exhausted, Read returns 0, which maps to Terminator, so the loop
        // always ends.
        const Mode mode = ModeOf(Read(4));
        if (mode == Terminator)
            return out;
        const int count = Read(CountBits(mode, version_));
        switch (mode) {
        case Numeric:
            NumericChars(count, out);
            break;
        case Alphanumeric:
            AlphanumericChars(count, out);
            break;
        case Byte:
            Bytes(count, out);
            break;
        case Kanji:
            KanjiChars(count, out);
            break;
        case Terminator:
            break;
        }
    }
}

} // namespace vexa
