#include "settings/regfile.h"

#include "text/cp932.h"
#include "text/wholenumber.h"

#include <QHash>
#include <QStringView>

namespace vexa::regfile {

namespace {

constexpr QStringView kHeader5 = u"Windows Registry Editor Version 5.00";
constexpr QStringView kHeader4 = u"REGEDIT4";

bool isTextType(std::uint32_t type)
{
    return type == 1 || type == 2 || type == 7;
}

QString fromUtf16Bytes(QByteArrayView bytes, bool bigEndian)
{
    QString s;
    s.reserve(bytes.size() / 2);
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2) {
        const auto a = static_cast<std::uint8_t>(bytes[i]);
        const auto b = static_cast<std::uint8_t>(bytes[i + 1]);
        s += QChar(static_cast<char16_t>(bigEndian ? (a << 8 | b) : (b << 8 | a)));
    }
    return s;
}

QByteArray toUtf16LeBytes(QStringView s)
{
    QByteArray bytes;
    bytes.reserve(s.size() * 2);
    for (const QChar c : s) {
        bytes += static_cast<char>(c.unicode() & 0xFF);
        bytes += static_cast<char>(c.unicode() >> 8);
    }
    return bytes;
}

bool startsWithHeader(QByteArrayView bytes, QByteArrayView header)
{
    qsizetype i = 0;
    while (i < bytes.size() && (bytes[i] == ' ' || bytes[i] == '\t' || bytes[i] == '\r' || bytes[i] == '\n'))
        ++i;
    return bytes.sliced(i).startsWith(header);
}

// The file's text. Windows exports are UTF-16 with a BOM; ours are UTF-8;
// REGEDIT4 files are in the system code page.
QString decodeFile(const QByteArray &bytes)
{
    const QByteArrayView v(bytes);
    if (v.startsWith("\xFF\xFE"))
        return fromUtf16Bytes(v.sliced(2), false);
    if (v.startsWith("\xFE\xFF"))
        return fromUtf16Bytes(v.sliced(2), true);
    if (v.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(v.sliced(3));
    if (v.size() >= 2 && v[0] != '\0' && v[1] == '\0')  // UTF-16LE that lost its BOM
        return fromUtf16Bytes(v, false);
    if (startsWithHeader(v, "REGEDIT4"))
        return text::fromCp932(bytes);
    return QString::fromUtf8(v);
}

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

QStringView skipBlanks(QStringView s)
{
    qsizetype i = 0;
    while (i < s.size() && isBlank(s[i]))
        ++i;
    return s.sliced(i);
}

// Nothing but blanks and an optional comment.
bool restIsEmpty(QStringView s)
{
    s = skipBlanks(s);
    return s.isEmpty() || s.front() == u';';
}

// A quoted text starting at s[0] == '"'. Only \\ and \" are escapes; any
// other backslash is kept as it is. Returns the text and moves s past it.
std::optional<QString> readQuoted(QStringView &s)
{
    QString out;
    for (qsizetype i = 1; i < s.size(); ++i) {
        const QChar c = s[i];
        if (c == u'"') {
            s = s.sliced(i + 1);
            return out;
        }
        if (c == u'\\' && i + 1 < s.size() && (s[i + 1] == u'\\' || s[i + 1] == u'"')) {
            out += s[i + 1];
            ++i;
            continue;
        }
        out += c;
    }
    return std::nullopt;  // no closing quote
}


// 1 to 8 hex digits making up the whole of s.
std::optional<std::uint32_t> readHexNumber(QStringView s)
{
    if (s.isEmpty() || s.size() > 8)
        return std::nullopt;
    std::uint32_t v = 0;
    for (const QChar c : s) {
        const int d = text::hexDigitValue(c);
        if (d < 0)
            return std::nullopt;
        v = v << 4 | static_cast<std::uint32_t>(d);
    }
    return v;
}

// "01,02, ff" up to the end or a comment; a trailing comma is allowed.
std::optional<QByteArray> readHexList(QStringView s)
{
    QByteArray out;
    out.reserve(s.size() / 3 + 1);
    qsizetype i = 0;
    while (true) {
        while (i < s.size() && isBlank(s[i]))
            ++i;
        if (i == s.size() || s[i] == u';')
            return out;
        qsizetype start = i;
        while (i < s.size() && text::hexDigitValue(s[i]) >= 0)
            ++i;
        const qsizetype digits = i - start;
        if (digits < 1 || digits > 2)
            return std::nullopt;
        out += static_cast<char>(*readHexNumber(s.sliced(start, digits)));
        while (i < s.size() && isBlank(s[i]))
            ++i;
        if (i == s.size() || s[i] == u';')
            return out;
        if (s[i] != u',')
            return std::nullopt;
        ++i;
    }
}

struct Line {
    QString name;
    bool deleted = false;
    Value value;
};

// The lines of the text; a line keeps no CR or LF.
std::vector<QStringView> splitLines(QStringView text)
{
    std::vector<QStringView> lines;
    qsizetype start = 0;
    while (start <= text.size()) {
        qsizetype end = text.indexOf(u'\n', start);
        if (end < 0)
            end = text.size();
        QStringView line = text.sliced(start, end - start);
        if (line.endsWith(u'\r'))
            line.chop(1);
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

// Reads the value line at lines[index], joining continued hex lines; index
// ends on the last line used. No value for a line that does not read.
std::optional<Line> readValueLine(const std::vector<QStringView> &lines, std::size_t &index, bool codePageFile)
{
    QStringView s = skipBlanks(lines[index]);
    Line line;
    if (s.startsWith(u'@')) {
        s = s.sliced(1);
    } else if (s.startsWith(u'"')) {
        auto name = readQuoted(s);
        if (!name)
            return std::nullopt;
        line.name = *name;
    } else {
        return std::nullopt;
    }
    s = skipBlanks(s);
    if (!s.startsWith(u'='))
        return std::nullopt;
    s = skipBlanks(s.sliced(1));

    if (s.startsWith(u'-')) {
        if (!restIsEmpty(s.sliced(1)))
            return std::nullopt;
        line.deleted = true;
        return line;
    }
    line.value.name = line.name;
    if (s.startsWith(u'"')) {
        auto text = readQuoted(s);
        if (!text || !restIsEmpty(s))
            return std::nullopt;
        line.value.type = 1;
        line.value.data = toUtf16LeBytes(*text) + QByteArray(2, '\0');
        return line;
    }
    if (s.startsWith(u"dword:", Qt::CaseInsensitive)) {
        s = s.sliced(6);
        const qsizetype comment = s.indexOf(u';');
        const auto v = readHexNumber((comment < 0 ? s : s.first(comment)).trimmed());
        if (!v)
            return std::nullopt;
        line.value.type = 4;
        for (int i = 0; i < 4; ++i)
            line.value.data += static_cast<char>(*v >> (8 * i));
        return line;
    }
    if (!s.startsWith(u"hex", Qt::CaseInsensitive))
        return std::nullopt;
    s = s.sliced(3);
    std::uint32_t type = 3;
    if (s.startsWith(u'(')) {
        const qsizetype close = s.indexOf(u')');
        if (close < 0)
            return std::nullopt;
        const auto t = readHexNumber(s.sliced(1, close - 1));
        if (!t)
            return std::nullopt;
        type = *t;
        s = s.sliced(close + 1);
    }
    if (!s.startsWith(u':'))
        return std::nullopt;
    s = s.sliced(1);

    // A list ending in a backslash goes on in the next line.
    QString list = s.trimmed().toString();
    while (list.endsWith(u'\\') && index + 1 < lines.size()) {
        list.chop(1);
        ++index;
        list += lines[index].trimmed();
    }
    if (list.endsWith(u'\\'))
        list.chop(1);  // the file ended inside the list
    auto bytes = readHexList(list);
    if (!bytes)
        return std::nullopt;
    line.value.type = type;
    // In REGEDIT4 files the text kinds are code page bytes; hold them as
    // the registry does.
    line.value.data = codePageFile && isTextType(type) ? toUtf16LeBytes(text::fromCp932(*bytes)) : *bytes;
    return line;
}

// The key's values while a file is read: a later line for a name replaces
// the earlier one in its place, found through an index so that a file of
// many lines still reads in linear time.
class ValueSet {
public:
    void set(const Value &value)
    {
        const QString folded = value.name.toCaseFolded();
        const auto it = index_.constFind(folded);
        if (it != index_.constEnd()) {
            slots_[*it] = value;
        } else {
            index_.insert(folded, slots_.size());
            slots_.push_back(value);
        }
    }
    void remove(const QString &name)
    {
        const auto it = index_.constFind(name.toCaseFolded());
        if (it != index_.constEnd())
            slots_[*it].reset();
    }
    void clear()
    {
        slots_.clear();
        index_.clear();
    }
    std::vector<Value> values() const
    {
        std::vector<Value> out;
        for (const auto &slot : slots_)
            if (slot)
                out.push_back(*slot);
        return out;
    }

private:
    std::vector<std::optional<Value>> slots_;
    QHash<QString, std::size_t> index_;
};

// ---- writing ---------------------------------------------------------------

QString quoted(const QString &text)
{
    QString out = QStringLiteral("\"");
    for (const QChar c : text) {
        if (c == u'\\' || c == u'"')
            out += u'\\';
        out += c;
    }
    out += u'"';
    return out;
}

// A string value that reads back the same from a quoted text: ends with its
// single NUL and holds no line break.
std::optional<QString> asQuotable(const Value &v)
{
    if (v.type != 1 || v.data.size() < 2 || v.data.size() % 2 != 0)
        return std::nullopt;
    QString text = fromUtf16Bytes(v.data, false);
    if (!text.endsWith(QChar(0)))
        return std::nullopt;
    text.chop(1);
    for (const QChar c : text)
        if (c == QChar(0) || c == u'\r' || c == u'\n')
            return std::nullopt;
    return text;
}

constexpr qsizetype kLineWidth = 80;

QString valueLine(const Value &v)
{
    QString line = v.name.isEmpty() ? QStringLiteral("@") : quoted(v.name);
    line += u'=';
    if (auto text = asQuotable(v))
        return line + quoted(*text);
    if (v.type == 4 && v.data.size() == 4) {
        std::uint32_t u = 0;
        for (int i = 0; i < 4; ++i)
            u |= std::uint32_t(static_cast<std::uint8_t>(v.data[i])) << (8 * i);
        return line + QStringLiteral("dword:%1").arg(u, 8, 16, QLatin1Char('0'));
    }
    line += v.type == 3 ? QStringLiteral("hex:") : QStringLiteral("hex(%1):").arg(v.type, 0, 16);
    qsizetype lineStart = 0;
    for (qsizetype i = 0; i < v.data.size(); ++i) {
        line += QStringLiteral("%1").arg(static_cast<std::uint8_t>(v.data[i]), 2, 16, QLatin1Char('0'));
        if (i + 1 == v.data.size())
            break;
        line += u',';
        if (line.size() - lineStart > kLineWidth - 4) {
            line += QStringLiteral("\\\n  ");
            lineStart = line.size() - 2;
        }
    }
    return line;
}

} // namespace

bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

std::optional<Key> readKey(const QByteArray &fileBytes, const QString &keyName)
{
    if (fileBytes.size() > kMaxFileBytes)
        return std::nullopt;
    const QString text = decodeFile(fileBytes);
    const std::vector<QStringView> lines = splitLines(text);

    std::size_t i = 0;
    while (i < lines.size() && lines[i].trimmed().isEmpty())
        ++i;
    if (i == lines.size())
        return std::nullopt;
    const QStringView header = lines[i].trimmed();
    const bool codePageFile = header == kHeader4;
    if (!codePageFile && header != kHeader5)
        return std::nullopt;

    Key key;
    ValueSet values;
    bool inKey = false;
    for (++i; i < lines.size(); ++i) {
        const QStringView line = skipBlanks(lines[i]);
        if (line.isEmpty() || line.startsWith(u';'))
            continue;
        if (line.startsWith(u'[')) {
            const qsizetype close = line.lastIndexOf(u']');
            QStringView name = close < 0 ? line.sliced(1) : line.sliced(1, close - 1);
            const bool deletion = name.startsWith(u'-');
            if (deletion)
                name = name.sliced(1);
            const bool ours = name.trimmed().compare(keyName, Qt::CaseInsensitive) == 0;
            inKey = ours && !deletion;
            if (ours) {
                // "[-key]" deletes the key with everything read for it so far.
                key.present = !deletion;
                if (deletion)
                    values.clear();
            }
            continue;
        }
        if (!inKey)
            continue;
        const auto value = readValueLine(lines, i, codePageFile);
        if (!value)
            continue;  // a damaged line defines nothing
        if (value->deleted)
            values.remove(value->name);
        else
            values.set(value->value);
    }
    key.values = values.values();
    return key;
}

QByteArray writeKey(const QString &keyName, const std::vector<Value> &values)
{
    QString text = kHeader5.toString() + QStringLiteral("\n\n[") + keyName + QStringLiteral("]\n");
    for (const Value &v : values)
        text += valueLine(v) + u'\n';
    text += u'\n';
    return text.toUtf8();
}

} // namespace vexa::regfile
