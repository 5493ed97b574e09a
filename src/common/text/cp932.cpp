/*
 * Converts between Qt's UTF-16 strings and CP932 bytes through Qt's string converters, and
 * measures and cuts texts by their CP932 byte length. Encoding first tries the whole text at once
 * and only falls back to encoding code point by code point when that reports an error, so each
 * character the code page lacks becomes one '?' byte. Cutting a text encodes each code point on
 * its own and stops at the first that would pass the budget, while cutting bytes walks lead and
 * trail bytes instead.
 */
#include "text/cp932.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace vexa::text {

namespace {
constexpr const char *kCodePage = "CP932";

// Encodes one code point; false when the code page has no form for it.
bool encodeOne(const QString &codePoint, QByteArray &out)
{
    // A fresh stateless encoder for each code point, so hasError reports on this code point alone.
    QStringEncoder encoder(kCodePage, QStringConverter::Flag::Stateless);
    const QByteArray bytes = encoder.encode(codePoint);
    if (encoder.hasError())
        return false;
    out += bytes;
    return true;
}

template <typename Fn> void forEachCodePoint(const QString &text, Fn fn)
{
    for (qsizetype i = 0; i < text.size();) {
        // A surrogate pair is taken as one code point, so a character outside the basic plane is
        // encoded or replaced as a whole; an unpaired surrogate is passed on alone.
        const qsizetype len = (text.at(i).isHighSurrogate() && i + 1 < text.size()
                               && text.at(i + 1).isLowSurrogate())
                                  ? 2
                                  : 1;
        if (!fn(text.mid(i, len)))
            return;
        i += len;
    }
}
} // namespace

QByteArray toCp932(const QString &text)
{
    QStringEncoder encoder(kCodePage, QStringConverter::Flag::Stateless);
    QByteArray bytes = encoder.encode(text);
    if (!encoder.hasError())
        return bytes;
    // Slow path only for texts with characters outside the code page.
    bytes.clear();
    forEachCodePoint(text, [&](const QString &cp) {
        if (!encodeOne(cp, bytes))
            bytes += '?';
        return true;
    });
    return bytes;
}

QString fromCp932(const QByteArray &bytes)
{
    QStringDecoder decoder(kCodePage, QStringConverter::Flag::Stateless);
    return decoder.decode(bytes);
}

bool fitsCp932(const QString &text)
{
    QStringEncoder encoder(kCodePage, QStringConverter::Flag::Stateless);
    const QByteArray bytes = encoder.encode(text);
    return !encoder.hasError();
}

int cp932Length(const QString &text)
{
    return static_cast<int>(toCp932(text).size());
}

QString cutToCp932Bytes(const QString &text, int maxBytes)
{
    QString result;
    int used = 0;
    forEachCodePoint(text, [&](const QString &cp) {
        // Each code point's width is its own encoded length: 1 for 'A', 2 for a full-width
        // character, and 1 for a character that becomes '?'.
        const int width = static_cast<int>(toCp932(cp).size());
        if (used + width > maxBytes)
            return false;
        used += width;
        result += cp;
        return true;
    });
    return result;
}

bool isCp932LeadByte(unsigned char byte)
{
    return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

QByteArray cutCp932Bytes(const QByteArray &bytes, int maxBytes)
{
    if (maxBytes <= 0)
        return {};
    qsizetype i = 0;
    while (i < bytes.size()) {
        // A lead byte is counted together with the byte after it; with maxBytes 3 and bytes 41 41
        // 82 A0, i reaches 2, the pair would end at 4, and two bytes are kept.
        const qsizetype width = isCp932LeadByte(static_cast<unsigned char>(bytes[i])) ? 2 : 1;
        if (i + width > maxBytes)
            break;
        i += width;
    }
    // The min covers a lead byte at the very end, where i can step one past the size.
    return bytes.left(std::min<qsizetype>(i, bytes.size()));
}

} // namespace vexa::text
