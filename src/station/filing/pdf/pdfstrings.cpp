/*
 * Spells outline titles, notes and dates as PDF string tokens. A text is first converted to the
 * code page. If every byte is ASCII, it is written as an escaped literal; otherwise it is written
 * as UTF-16BE hex of what the code page reads back. Both forms therefore hold only characters the
 * code page can represent.
 */
#include "filing/pdf/pdfstrings.h"

#include "text/cp932.h"

#include <cstdlib>

namespace vexa::pdf {

namespace {

// Escapes only the listed bytes and passes every other byte through unchanged. Example: a(b
// becomes (a\(b).
QByteArray literalString(const QByteArray &bytes)
{
    QByteArray out;
    out.reserve(bytes.size() + 2);
    out += '(';
    for (const char c : bytes) {
        switch (c) {
        case '(': out += "\\("; break;
        case ')': out += "\\)"; break;
        case '\\': out += "\\\\"; break;
        case '\r': out += "\\r"; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        default: out += c; break;
        }
    }
    out += ')';
    return out;
}

// Works per UTF-16 code unit, high byte first. Example: "A" becomes <FEFF0041>.
QByteArray utf16HexString(const QString &text)
{
    QByteArray units;
    units.reserve(text.size() * 2);
    for (const QChar c : text) {
        units += char(c.unicode() >> 8);
        units += char(c.unicode() & 0xFF);
    }
    // No language escape after the byte-order mark: common readers show it
    // as a stray character in front of the text.
    return "<FEFF" + units.toHex().toUpper() + '>';
}

} // namespace

QByteArray pdfTextString(const QString &text)
{
    const QByteArray bytes = text::toCp932(text);
    for (const char c : bytes) {
        // Bytes above 0x7F would be read as PDFDocEncoding (Latin letters),
        // so half-width katakana need the Unicode form as much as kanji do.
        if (uchar(c) >= 0x80)
            return utf16HexString(text::fromCp932(bytes));
    }
    return literalString(bytes);
}

QString joinNoteLines(const QStringList &lines)
{
    // Joins with CRLF, then turns CRLF into CR and any remaining LF into CR. Example: ["a", "b\n"]
    // gives "a\rb\r", which trimming makes "a\rb". Trimming stops at the first character above
    // 0x20, so blank lines inside the note stay.
    QString joined = lines.join(QStringLiteral("\r\n"));
    joined.replace(QStringLiteral("\r\n"), QStringLiteral("\r"));
    joined.replace(QLatin1Char('\n'), QLatin1Char('\r'));
    qsizetype begin = 0, end = joined.size();
    while (begin < end && joined.at(begin).unicode() <= 0x20)
        ++begin;
    while (end > begin && joined.at(end - 1).unicode() <= 0x20)
        --end;
    return joined.mid(begin, end - begin);
}

QByteArray pdfDateString(const QDateTime &time)
{
    QByteArray out = "(D:" + time.toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1();
    // Seconds east of UTC. Example: 32400 gives 540 minutes, written +09'00'; -18000 gives
    // -05'00'; 0 gives Z. The digits before it are the time's own local fields.
    const int offset = time.offsetFromUtc();
    if (offset == 0) {
        out += 'Z';
    } else {
        const int minutes = std::abs(offset) / 60;
        out += offset < 0 ? '-' : '+';
        out += QByteArray::number(minutes / 60).rightJustified(2, '0') + '\'';
        out += QByteArray::number(minutes % 60).rightJustified(2, '0') + '\'';
    }
    return out + ')';
}

} // namespace vexa::pdf
