#include "database/rtfwriter.h"

#include "text/cp932.h"

#include <QStringList>

namespace vexa {

namespace {

void appendHex(QByteArray &out, unsigned char byte)
{
    static const char digits[] = "0123456789abcdef";
    out += "\\'";
    out += digits[byte >> 4];
    out += digits[byte & 0x0f];
}

// Writes text, tracking how many fallback bytes follow a Unicode escape
// (\ucN), which must be declared whenever it changes.
class RtfText {
public:
    explicit RtfText(QByteArray &out) : out_(out) {}

    void append(const QString &text)
    {
        for (qsizetype i = 0; i < text.size(); ++i) {
            qsizetype n = 1;
            if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
                n = 2;
            character(text.mid(i, n));
            i += n - 1;
        }
    }

private:
    void character(const QString &c)
    {
        const char16_t unit = c.front().unicode();
        if (c.size() == 1 && unit < 0x80) {
            const char a = char(unit);
            if (a == '\\' || a == '{' || a == '}') {
                out_ += '\\';
                out_ += a;
            } else if (a == '\t') {
                out_ += "\\tab ";
            } else if (a >= 0x20 && a < 0x7f) {
                out_ += a;
            } else {
                appendHex(out_, static_cast<unsigned char>(a));
            }
            return;
        }
        const QByteArray fallback = text::fitsCp932(c) ? text::toCp932(c) : QByteArray("?");
        // A character outside the code page's range of UTF-16 units (a
        // surrogate pair) is two escapes; the fallback follows the last.
        for (qsizetype k = 0; k < c.size(); ++k) {
            const bool last = k + 1 == c.size();
            declareSkip(last ? int(fallback.size()) : 0);
            out_ += "\\u";
            out_ += QByteArray::number(static_cast<qint16>(c[k].unicode()));
            if (!last)
                out_ += ' ';
        }
        for (const char byte : fallback)
            appendHex(out_, static_cast<unsigned char>(byte));
    }

    void declareSkip(int count)
    {
        if (count == skip_)
            return;
        out_ += "\\uc";
        out_ += QByteArray::number(count);
        out_ += ' ';
        skip_ = count;
    }

    QByteArray &out_;
    int skip_ = 1; // the format's default
};

} // namespace

QByteArray plainTextToRtf(const QString &text, const QString &fontFamily, int pointSize)
{
    QByteArray out;
    out.reserve(text.size() * 8 + 256);
    out += "{\\rtf1\\ansi\\ansicpg932\\deff0\\deflang1041";
    out += "{\\fonttbl{\\f0\\fnil\\fcharset128 ";
    // The font name is read in the font's own character set, before any
    // Unicode escape could be understood: every byte of a character beyond
    // ASCII is escaped, the trail byte of a double-byte one included.
    for (const QChar c : fontFamily) {
        const char16_t unit = c.unicode();
        if (unit >= 0x20 && unit < 0x7f && unit != '\\' && unit != '{' && unit != '}' && unit != ';') {
            out += char(unit);
            continue;
        }
        for (const char byte : text::toCp932(QString(c)))
            appendHex(out, static_cast<unsigned char>(byte));
    }
    out += ";}}\r\n";
    out += "\\viewkind4\\pard\\f0\\fs";
    out += QByteArray::number(qMax(1, pointSize) * 2);
    out += ' ';

    RtfText writer(out);
    QString body = text;
    body.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    const QStringList lines = body.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        writer.append(lines[i]);
        // The empty rest after a final line break is no paragraph of its own.
        if (i + 1 < lines.size() || !lines[i].isEmpty())
            out += "\\par\r\n";
    }
    out += "}\r\n";
    return out;
}

} // namespace vexa
