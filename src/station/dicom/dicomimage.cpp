#include "dicom/dicomimage.h"

#include "dicom/dicomdictionary.h"
#include "pageimage/pagelimits.h"
#include "text/wholenumber.h"

#include <QFile>
#include <QLocale>

#include <algorithm>
#include <cstring>

namespace vexa {

namespace {

// Values longer than this are never read into memory: their text could not
// stay within the element text limit anyway.
constexpr qint64 kMaxValueRead = 2 * TDicomImage::kMaxTextLength;

// The length of sequences, items and encapsulated data that end at a delimiter.
constexpr quint32 kUndefinedLength = 0xFFFFFFFF;

// Sequences nest a few levels in real files; a file nesting deeper than this
// is taken as damaged rather than walked on the stack.
constexpr int kMaxDepth = 32;

// A read-only file whose every read is checked against the file size, so a
// length taken from the file can never make us read or allocate past it.
class BoundedFile {
public:
    bool open(const QString &path)
    {
        file_.setFileName(path);
        if (!file_.open(QIODevice::ReadOnly))
            return false;
        size_ = file_.size();
        pos_ = 0;
        return true;
    }
    qint64 size() const { return size_; }
    qint64 pos() const { return pos_; }
    // True when n more bytes lie within the file.
    bool fits(qint64 n) const { return n >= 0 && n <= size_ - pos_; }
    bool seek(qint64 p)
    {
        if (p < 0 || p > size_)
            return false;
        pos_ = p;
        return true;
    }
    bool skip(qint64 n)
    {
        if (!fits(n))
            return false;
        pos_ += n;
        return true;
    }
    bool read(char *dst, qint64 n)
    {
        if (!fits(n))
            return false;
        if (file_.pos() != pos_ && !file_.seek(pos_))
            return false;
        if (file_.read(dst, n) != n)
            return false;
        pos_ += n;
        return true;
    }
    bool read(qint64 n, QByteArray &out)
    {
        if (!fits(n))
            return false;
        out.resize(n);
        return read(out.data(), n);
    }

private:
    QFile file_;
    qint64 size_ = 0;
    qint64 pos_ = 0;
};

quint16 toU16(const char *p, bool little)
{
    const auto *b = reinterpret_cast<const uchar *>(p);
    return little ? quint16(b[0] | (b[1] << 8)) : quint16((b[0] << 8) | b[1]);
}

quint32 toU32(const char *p, bool little)
{
    const auto *b = reinterpret_cast<const uchar *>(p);
    if (little)
        return quint32(b[0]) | (quint32(b[1]) << 8) | (quint32(b[2]) << 16) | (quint32(b[3]) << 24);
    return (quint32(b[0]) << 24) | (quint32(b[1]) << 16) | (quint32(b[2]) << 8) | quint32(b[3]);
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The characters a value may show; everything else is shown as ".".
bool isValueChar(char c)
{
    return c == ' ' || c == '+' || c == '-' || c == '/' || c == '\\' || isDigit(c) || isLetter(c);
}

// Only ASCII survives, which reads the same in CP932, so no code page
// converter (costly to set up for each of thousands of values) is needed.
QString charsText(QByteArray bytes)
{
    for (char &c : bytes)
        if (!isValueChar(c))
            c = '.';
    return QString::fromLatin1(bytes);
}

QString hex4(quint16 v)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    const char text[4] = {kDigits[v >> 12], kDigits[(v >> 8) & 0xF], kDigits[(v >> 4) & 0xF], kDigits[v & 0xF]};
    return QString::fromLatin1(text, 4);
}

bool vrIs(const char vr[2], const char *const list[], std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
        if (vr[0] == list[i][0] && vr[1] == list[i][1])
            return true;
    return false;
}

// Representations whose explicit form carries a separate 32-bit length.
bool isLongVr(const char vr[2])
{
    static const char *const kLong[] = {"OB", "OW", "SQ"};
    return vrIs(vr, kLong, std::size(kLong));
}

// The later representations that also carry a separate 32-bit length.
bool isOtherLongVr(const char vr[2])
{
    static const char *const kOther[] = {"UN", "UT", "UC", "UR", "OD", "OF", "OL", "OV", "SV", "UV"};
    return vrIs(vr, kOther, std::size(kOther));
}

// Representations whose explicit form carries a 16-bit length.
bool isShortVr(const char vr[2])
{
    static const char *const kShort[] = {"AE", "AS", "AT", "CS", "DA", "DS", "DT", "FD", "FL", "IS", "LO",
                                         "LT", "PN", "SH", "SL", "SS", "ST", "TM", "UI", "UL", "US"};
    return vrIs(vr, kShort, std::size(kShort));
}

constexpr quint32 tag(quint16 group, quint16 element) { return (quint32(group) << 16) | element; }

struct DecimalPair {
    double first;
    double second;
};

bool isNumberChar(char c) { return c == '-' || c == '.' || c == 'E' || c == 'e' || isDigit(c); }

// Reads "first\second" decimal strings the way the element text shows them;
// a missing second number reads as 2.0.
DecimalPair parseDecimalPair(const QByteArray &filtered, QStringList &messages)
{
    DecimalPair result{1.0, 2.0};
    const auto convert = [&messages](const QByteArray &collected, double &out) {
        bool ok = false;
        const double value = QLocale::c().toDouble(QString::fromLatin1(collected), &ok);
        if (ok) {
            out = value;
            return true;
        }
        messages << QStringLiteral("Unable to convert the string ") + QString::fromLatin1(collected)
                        + QStringLiteral(" to a real number");
        return false;
    };

    const qsizetype n = filtered.size();
    qsizetype i = 0;
    QByteArray first;
    while (i < n) {
        const char c = filtered[i++];
        if (isNumberChar(c)) {
            first += c;
            if (isDigit(c))
                break;
        }
    }
    while (i < n && filtered[i] != '-' && isNumberChar(filtered[i]))
        first += filtered[i++];
    ++i; // the character that ended the number
    if (!convert(first, result.first)) {
        result.first = 1.0;
        return result;
    }

    QByteArray second;
    bool hasDigit = false;
    for (; i < n; ++i) {
        if (isNumberChar(filtered[i])) {
            second += filtered[i];
            hasDigit = hasDigit || isDigit(filtered[i]);
        }
    }
    if (hasDigit && !convert(second, result.second))
        result.second = 2.0;
    return result;
}

} // namespace

// One element walk over an open file, filling the reader's text, messages
// and description.
class TDicomImage::Walk {
public:
    Walk(TDicomImage &image, BoundedFile &file) : image_(image), file_(file), d_(image.description_) {}

    bool run(qint64 start)
    {
        if (!file_.seek(start))
            return false;
        for (;;) {
            if (stop_) {
                d_.pixelDataOffset = file_.pos();
                d_.littleEndian = syntaxKnown_ ? syntaxLittle_ : little_;
                image_.headerComplete_ = true;
                return true;
            }
            if (deflated_ && !metaGroupGoesOn()) {
                image_.headerComplete_ = true;
                return true;
            }
            Header h;
            if (!readHeader(file_.pos(), h))
                return false;
            // Sequences of undefined length are walked to their delimiter;
            // encapsulated pixel data (undefined too) ends the walk below.
            if (h.length == kUndefinedLength && tag(h.group, h.element) != tag(0x7FE0, 0x0010)) {
                if (!walkSequence(h, 0))
                    return false;
                continue;
            }
            const dicom::ElementName name = dicom::lookupElement(h.group, h.element);
            QString value;
            const Special special = handleSpecial(h, value);
            if (special == Special::Failed)
                return false;
            if (stop_ && !image_.extractable_) {
                image_.headerComplete_ = true;
                return true;
            }
            if (special == Special::NotHandled && !readPlainValue(h, name, 0, value))
                return false;
            append(entry(h, name, 0, value));
        }
    }

    // True when the element text was cut at the length limit.
    bool textCut() const { return cut_; }

private:
    struct Header {
        quint16 group = 0;
        quint16 element = 0;
        quint32 length = 0;
        char vr[2] = {0, 0}; // as written in an explicit header; zero otherwise
    };
    enum class Special { NotHandled, Consumed, Failed };

    bool readU16(quint16 &out)
    {
        char b[2];
        if (!file_.read(b, 2))
            return false;
        out = toU16(b, little_);
        return true;
    }

    // Reads group, element and length at `start`, settling the byte order
    // and the explicit representation mode on the way.
    bool readHeader(qint64 start, Header &h)
    {
        bool firstRead = true;
        bool lengthSwitched = false;
        for (;;) {
            if (!file_.seek(start))
                return false;
            quint16 group = 0;
            if (!readU16(group))
                return false;
            // A group number that reads 0x0800 is group 0008 in the other
            // byte order.
            if (firstRead && group == 0x0800) {
                firstRead = false;
                little_ = !little_;
                continue;
            }
            firstRead = false;
            char b[6];
            if (!file_.read(b, 6))
                return false;
            const quint16 element = toU16(b, little_);
            const quint32 field = toU32(b + 2, little_);
            quint32 length = field;
            bool hasVr = false;
            char vr[2] = {0, 0};
            // Items and delimiters never carry a representation.
            if ((explicitVr_ || firstElement_) && group != 0xFFFE) {
                const char low[2] = {char(field & 0xFF), char((field >> 8) & 0xFF)};
                const char high[2] = {char((field >> 24) & 0xFF), char((field >> 16) & 0xFF)};
                // The representation sits in the low pair of a little-endian
                // field and in the high pair of a big-endian one.
                const char *own = little_ ? low : high;
                const char *found = nullptr;
                bool longForm = false;
                if (isLongVr(low) || isLongVr(high)) {
                    found = isLongVr(low) ? low : high;
                    longForm = true;
                } else if (isShortVr(low)) {
                    length = field >> 16;
                    found = low;
                } else if (isShortVr(high)) {
                    length = field & 0xFFFF;
                    found = high;
                } else if (isOtherLongVr(own)) {
                    found = own;
                    longForm = true;
                }
                if (found) {
                    vr[0] = found[0];
                    vr[1] = found[1];
                    hasVr = true;
                }
                if (longForm) {
                    char n[4];
                    if (!file_.read(n, 4))
                        return false;
                    length = toU32(n, little_);
                }
            }
            // A first length of 0x04000000 is a length of 4 in the other byte order.
            if (firstElement_ && length == 0x04000000 && !lengthSwitched) {
                if (!little_)
                    image_.messages_ << QStringLiteral("Switching to little endian");
                little_ = !little_;
                lengthSwitched = true;
                continue;
            }
            if (firstElement_ && hasVr)
                explicitVr_ = true;
            firstElement_ = false;
            h = {group, element, length, {vr[0], vr[1]}};
            return true;
        }
    }

    // Reads a whole value that a special handling needs; false (no message)
    // when it passes the end of the file or could never fit the text.
    bool readValue(quint32 length, QByteArray &out)
    {
        if (!file_.fits(length) || length > kMaxValueRead)
            return false;
        return file_.read(length, out);
    }

    // The first 16-bit number of a value; the rest of the value is passed over.
    bool readFirstU16(quint32 length, quint16 &out)
    {
        if (!file_.fits(length))
            return false;
        char b[2];
        if (!file_.read(b, 2))
            return false;
        out = toU16(b, little_);
        return file_.skip(qint64(length) - 2);
    }

    Special handleSpecial(const Header &h, QString &value)
    {
        const quint32 length = h.length;
        switch (tag(h.group, h.element)) {
        case tag(0x0002, 0x0010):
            return transferSyntax(length, value);
        case tag(0x0028, 0x0008):
            return numberOfFrames(length, value);
        case tag(0x0028, 0x0010):
        case tag(0x0028, 0x0011):
        case tag(0x0028, 0x0100):
        case tag(0x0028, 0x0101):
        case tag(0x0028, 0x0102): {
            // A value too short for a number is shown as it stands.
            if (length < 2)
                return Special::NotHandled;
            quint16 number = 0;
            if (!readFirstU16(length, number))
                return Special::Failed;
            imageNumber(h.element, number);
            value = QString::number(number);
            return Special::Consumed;
        }
        case tag(0x0018, 0x0050):
        case tag(0x0028, 0x0030):
            return decimalString(h, value);
        case tag(0x0018, 0x1310):
        case tag(0x0028, 0x1101):
        case tag(0x0028, 0x1102):
        case tag(0x0028, 0x1103):
        case tag(0x0054, 0x0080):
        case tag(0x0028, 0x0009): {
            QByteArray bytes;
            if (!readValue(length, bytes))
                return Special::Failed;
            const bool pointers = h.element == 0x0009;
            QStringList numbers;
            for (qsizetype i = 0; i + 1 < bytes.size(); i += 2) {
                const quint16 n = toU16(bytes.constData() + i, little_);
                numbers << (pointers ? QLatin1Char('x') + hex4(n) : QString::number(n));
            }
            value = numbers.join(QStringLiteral(", "));
            return Special::Consumed;
        }
        case tag(0x0028, 0x1201):
        case tag(0x0028, 0x1202):
        case tag(0x0028, 0x1203):
            if (!file_.skip(length))
                return Special::Failed;
            value = QStringLiteral("Custom");
            return Special::Consumed;
        case tag(0x7FE0, 0x0000):
            if (!image_.extractable_)
                stop_ = true;
            return Special::NotHandled;
        case tag(0x7FE0, 0x0010):
            // The pixel data itself is read by RenderFrame, one frame at a time.
            d_.pixelDataLength = length;
            stop_ = true;
            value = QString::number(length);
            return Special::Consumed;
        default:
            return Special::NotHandled;
        }
    }

    Special transferSyntax(quint32 length, QString &value)
    {
        QByteArray bytes;
        if (!readValue(length, bytes))
            return Special::Failed;
        for (char &c : bytes)
            if (!(c == ' ' || c == '+' || c == '-' || isDigit(c) || isLetter(c)))
                c = '.';
        value = QString::fromLatin1(bytes);
        // A deflated data set shares its 19th character with explicit little
        // endian, but its elements can only be read once inflated: the walk
        // ends with the meta group.
        if (isDeflatedSyntax(bytes)) {
            image_.refuse(QStringLiteral("圧縮されたデータセット（Deflate）のため、要素を読み取れません。"));
            image_.extractable_ = false;
            deflated_ = true;
            return Special::Consumed;
        }
        // The UIDs of our syntaxes share their first 18 characters
        // ("1.2.840.10008.1.2."); the 19th tells them apart.
        if (bytes.size() >= 19) {
            const char kind = bytes[18];
            const QString detail = QString(QLatin1Char(bytes[16]));
            if (kind == '1' || kind == '2') {
                syntaxKnown_ = true;
                syntaxLittle_ = kind == '1';
            } else {
                if (kind == '4')
                    image_.refuse(QStringLiteral("Unable to extract JPEG: ") + detail);
                else if (kind == '5')
                    image_.refuse(QStringLiteral("Unable to extract lossless run length encoding: ") + detail);
                else
                    image_.refuse(QStringLiteral("Unable to extract unknown data type: ") + detail);
                image_.extractable_ = false;
            }
        }
        return Special::Consumed;
    }

    static bool isDeflatedSyntax(const QByteArray &uid)
    {
        static const QByteArray kDeflated = "1.2.840.10008.1.2.1.99";
        if (!uid.startsWith(kDeflated))
            return false;
        // The value's padding shows as "." or a space.
        for (qsizetype i = kDeflated.size(); i < uid.size(); ++i)
            if (uid[i] != '.' && uid[i] != ' ')
                return false;
        return true;
    }

    // True when the next element still belongs to the meta group (always
    // little endian); the position is left where it was.
    bool metaGroupGoesOn()
    {
        const qint64 at = file_.pos();
        char b[2];
        const bool more = file_.read(b, 2) && toU16(b, true) == 0x0002;
        file_.seek(at);
        return more;
    }

    Special numberOfFrames(quint32 length, QString &value)
    {
        d_.frameCount = 1;
        if (!file_.fits(length))
            return Special::Failed;
        // A count buried in a huge value is not worth reading; one frame it is.
        if (length > kMaxValueRead)
            return file_.skip(length) ? Special::Consumed : Special::Failed;
        QByteArray bytes;
        if (!file_.read(length, bytes))
            return Special::Failed;
        QString kept;
        for (char c : bytes)
            if (c == '+' || c == '-' || isDigit(c))
                kept += QLatin1Char(c);
        // Without a readable number the count stays 1 and the text shows what
        // was there.
        const std::optional<std::int32_t> number = text::parseWholeNumber(kept);
        if (!number) {
            value = kept;
            return Special::Consumed;
        }
        d_.frameCount = std::max<std::int32_t>(1, *number);
        value = QString::number(*number);
        return Special::Consumed;
    }

    void imageNumber(quint16 element, quint16 number)
    {
        switch (element) {
        case 0x0010:
            d_.height = number;
            break;
        case 0x0011:
            d_.width = number;
            break;
        case 0x0100:
            if (number == 8 || number == 12 || number == 16) {
                d_.bitsAllocated = number;
            } else if (image_.extractable_) {
                image_.refuse(QStringLiteral("This software can only read 8, 12 and 16 bit DICOM files. "
                                             "This file allocates %1 bits per voxel.")
                                  .arg(number));
                image_.extractable_ = false;
            }
            break;
        case 0x0101:
            if (number <= 8) {
                d_.bitsStoredClass = 8;
            } else if (number <= 16) {
                d_.bitsStoredClass = 16;
            } else {
                if (image_.extractable_)
                    image_.refuse(QStringLiteral("This software can only read 8, 12 and 16 bit DICOM files. "
                                                 "This file stores %1 bits per voxel.")
                                      .arg(number));
                d_.bitsStoredClass = number;
                image_.extractable_ = false;
            }
            break;
        default: // high bit: shown, not used
            break;
        }
    }

    Special decimalString(const Header &h, QString &value)
    {
        // An empty value (common for slice thickness) says nothing; the
        // defaults stand and no conversion is attempted.
        if (h.length == 0)
            return Special::Consumed;
        QByteArray bytes;
        if (!readValue(h.length, bytes))
            return Special::Failed;
        for (char &c : bytes)
            if (!(c == '+' || c == '.' || c == '/' || c == '\\' || isNumberChar(c)))
                c = ' ';
        value = QString::fromLatin1(bytes);
        const DecimalPair pair = parseDecimalPair(bytes, image_.messages_);
        if (h.group == 0x0018) {
            d_.zSpacing = pair.first;
        } else {
            d_.xSpacing = pair.first;
            d_.ySpacing = pair.second;
        }
        return Special::Consumed;
    }

    // Elements that say how the pixels are laid out; shown as plain values.
    void layoutValue(quint32 t, const QByteArray &bytes)
    {
        if (t == tag(0x0028, 0x0004)) {
            QByteArray name = bytes;
            while (!name.isEmpty() && (name.endsWith(' ') || name.endsWith('\0')))
                name.chop(1);
            d_.photometric = name;
            return;
        }
        if (bytes.size() < 2)
            return;
        const int number = toU16(bytes.constData(), little_);
        if (t == tag(0x0028, 0x0002))
            d_.samplesPerPixel = number;
        else if (t == tag(0x0028, 0x0006))
            d_.planarConfiguration = number;
        else if (t == tag(0x0028, 0x0103))
            d_.pixelRepresentation = number;
    }

    static QString indent(int depth) { return QString(2 * depth, QLatin1Char(' ')); }

    static QString entry(const Header &h, const dicom::ElementName &name, int depth, const QString &value)
    {
        QString line;
        line.reserve(2 * depth + 13 + qstrlen(name.description) + value.size());
        line += indent(depth);
        line += hex4(h.group);
        line += QLatin1Char(',');
        line += hex4(h.element);
        line += QLatin1Char(',');
        line += QLatin1String(name.description);
        line += QLatin1String(": ");
        line += value;
        line += QLatin1Char('\r');
        return line;
    }

    // Adds one element's entry to the text. The first entry that would take
    // the text past its limit ends the text; the walk itself goes on, so the
    // pixel data is still found.
    void append(const QString &line)
    {
        if (cut_)
            return;
        if (image_.text_.size() + line.size() > kMaxTextLength) {
            cut_ = true;
            return;
        }
        image_.text_ += line;
    }

    bool readPlainValue(const Header &h, const dicom::ElementName &name, int depth, QString &value)
    {
        if (h.length == 0)
            return true;
        if (!file_.fits(h.length)) {
            image_.messages_ << QStringLiteral("Dicom format exceeds file size.");
            return false;
        }
        // A value whose entry could not fit the text is passed over unread.
        // The entry: indent, "GGGG,EEEE,", the description, ": ", the value, "\r".
        const bool number = !name.text && (h.length == 1 || h.length == 2 || h.length == 4);
        const qint64 shortest = 2 * depth + 10 + qint64(qstrlen(name.description)) + 3 + (number ? 1 : qint64(h.length));
        if (cut_ || image_.text_.size() + shortest > kMaxTextLength) {
            cut_ = true;
            return file_.skip(h.length);
        }
        QByteArray bytes;
        if (!file_.read(h.length, bytes))
            return false;
        if (depth == 0)
            layoutValue(tag(h.group, h.element), bytes);
        const bool asText = name.text;
        if (!asText && bytes.size() == 1)
            value = QString::number(uchar(bytes[0]));
        else if (!asText && bytes.size() == 2)
            value = QString::number(toU16(bytes.constData(), little_));
        else if (!asText && bytes.size() == 4)
            value = QString::number(qint32(toU32(bytes.constData(), little_)));
        else
            value = charsText(bytes);
        return true;
    }

    // One element inside an item: the plain value rules, except that pixel
    // data (an icon's) and palette data are shown as at the top level, by
    // their length and as "Custom", without reading them.
    bool nestedValue(const Header &h, const dicom::ElementName &name, int depth, QString &value)
    {
        const quint32 t = tag(h.group, h.element);
        if (t == tag(0x7FE0, 0x0010) || t == tag(0x0028, 0x1201) || t == tag(0x0028, 0x1202)
            || t == tag(0x0028, 0x1203)) {
            if (!file_.skip(h.length))
                return false;
            value = t == tag(0x7FE0, 0x0010) ? QString::number(h.length) : QStringLiteral("Custom");
            return true;
        }
        return readPlainValue(h, name, depth, value);
    }

    // A sequence (or any element) of undefined length at `depth`: its own
    // entry with an empty value, then the elements of its items indented one
    // step further. Items and delimiters have no entries. Encapsulated pixel
    // data inside an item is passed over fragment by fragment.
    bool walkSequence(const Header &h, int depth)
    {
        if (depth >= kMaxDepth)
            return false;
        append(entry(h, dicom::lookupElement(h.group, h.element), depth, QString()));
        const bool fragments = tag(h.group, h.element) == tag(0x7FE0, 0x0010);
        // The items of an element of unknown representation are written in
        // implicit little endian, whatever the file's own syntax.
        const bool unknown = h.vr[0] == 'U' && h.vr[1] == 'N';
        const bool savedExplicit = explicitVr_;
        const bool savedLittle = little_;
        if (unknown) {
            explicitVr_ = false;
            little_ = true;
        }
        bool ok = true;
        for (;;) {
            Header item;
            if (!readHeader(file_.pos(), item) || item.group != 0xFFFE) {
                ok = false;
                break;
            }
            if (item.element == 0xE0DD)
                break;
            if (item.element != 0xE000) {
                ok = false;
                break;
            }
            if (fragments) {
                if (item.length == kUndefinedLength || !file_.skip(item.length)) {
                    ok = false;
                    break;
                }
                continue;
            }
            if (!walkItem(item.length, depth + 1)) {
                ok = false;
                break;
            }
        }
        explicitVr_ = savedExplicit;
        little_ = savedLittle;
        return ok;
    }

    // The elements of one item, to its item delimiter (undefined length) or
    // to its end (defined length).
    bool walkItem(quint32 length, int depth)
    {
        const bool undefined = length == kUndefinedLength;
        if (!undefined && !file_.fits(length))
            return false;
        const qint64 end = undefined ? -1 : file_.pos() + length;
        for (;;) {
            if (!undefined && file_.pos() == end)
                return true;
            Header h;
            if (!readHeader(file_.pos(), h))
                return false;
            // Only an item delimiter may stand among an item's elements.
            if (h.group == 0xFFFE)
                return undefined && h.element == 0xE00D;
            if (h.length == kUndefinedLength) {
                if (!walkSequence(h, depth))
                    return false;
            } else {
                const dicom::ElementName name = dicom::lookupElement(h.group, h.element);
                QString value;
                if (!nestedValue(h, name, depth, value))
                    return false;
                append(entry(h, name, depth, value));
            }
            if (!undefined && file_.pos() > end)
                return false;
        }
    }

    TDicomImage &image_;
    BoundedFile &file_;
    DicomImageDescription &d_;
    bool little_ = true;
    bool explicitVr_ = false;
    bool firstElement_ = true;
    bool syntaxKnown_ = false;
    bool syntaxLittle_ = true;
    bool stop_ = false;
    bool cut_ = false;
    bool deflated_ = false;
};

bool TDicomImage::Open(const QString &path)
{
    text_.clear();
    messages_.clear();
    extractable_ = true;
    headerComplete_ = false;
    // Every field, the bit depths included, describes this file only, so a
    // file without depth elements cannot be drawn with the previous file's.
    description_ = DicomImageDescription{};
    bitmap_ = QImage();
    lastFrame_ = 0;
    openMessages_.clear();
    refusals_.clear();
    renderer_ = DicomRenderer::None;

    const auto fail = [this] {
        openMessages_ = messages_;
        extractable_ = false;
        headerComplete_ = false;
        return false;
    };

    BoundedFile file;
    if (!file.open(path) || file.size() <= 8)
        return fail();
    char head[4];
    if (!file.read(head, 4))
        return fail();
    qint64 start = 0;
    char prefix[4];
    if (std::memcmp(head, "DICM", 4) == 0) {
        start = 4;
    } else if (file.size() > 132 && file.seek(128) && file.read(prefix, 4) && std::memcmp(prefix, "DICM", 4) == 0) {
        start = 132;
    } else {
        // A raw data set begins with one of the low groups.
        const quint16 group = toU16(head, true);
        if (group != 0 && group != 2 && group != 4 && group != 8)
            return fail();
        start = 0;
    }
    Walk walk(*this, file);
    if (!walk.run(start))
        return fail();
    // The station keeps frame 1 of a multi-frame file; its note says so.
    const int frames = description_.frameCount;
    endText(walk.textCut(),
            frames > 1 ? QStringLiteral("全%1フレーム（1フレーム目を取り込み）\r").arg(frames) : QString());
    if (extractable_ && !layoutDrawable(description_)) {
        const DicomImageDescription &d = description_;
        refuse(QStringLiteral("このDICOM画像の画素形式（%1、1画素%2サンプル、%3ビット）には対応していません。")
                   .arg(QString::fromLatin1(d.photometric))
                   .arg(d.samplesPerPixel)
                   .arg(d.bitsAllocated));
        extractable_ = false;
    }
    openMessages_ = messages_;
    return true;
}

void TDicomImage::refuse(const QString &message)
{
    refusals_ << messages_.size();
    messages_ << message;
}

void TDicomImage::endText(bool cut, const QString &closingLines)
{
    const QString omitted = QStringLiteral("（文字数の上限のため、これより後の要素は省略しました）\r");
    QString tail = cut ? omitted + closingLines : closingLines;
    // Whole entries make way until the closing lines fit within the limit.
    while (text_.size() + tail.size() > kMaxTextLength) {
        if (!tail.startsWith(omitted))
            tail.prepend(omitted);
        text_.truncate(text_.lastIndexOf(QLatin1Char('\r'), text_.size() - 2) + 1);
    }
    text_ += tail;
}

bool TDicomImage::layoutDrawable(const DicomImageDescription &d)
{
    // One sample is grey whatever the file calls it; three are drawn only
    // as 8-bit RGB, so that no other colour layout is shown as grey stripes.
    if (d.samplesPerPixel == 1)
        return true;
    return d.samplesPerPixel == 3 && d.photometric == "RGB" && d.bitsAllocated == 8
           && (d.planarConfiguration == 0 || d.planarConfiguration == 1);
}

QStringList TDicomImage::TextLines() const
{
    if (text_.isEmpty())
        return {};
    return text_.split(QLatin1Char('\r'));
}

namespace {

// Feeds the grey values of one 12- or 16-bit frame, in file order, to
// `sink`. Reads the frame in pieces so that only the image itself is held
// in memory.
template <typename Sink>
bool decodeFrame(BoundedFile &file, qint64 start, qint64 frameBytes, qint64 pixels, int bits, bool swap,
                 bool isSigned, Sink sink)
{
    // A multiple of 2 and 3, so no 16-bit value or 12-bit pair is split.
    constexpr qint64 kPiece = 6 * 65536;
    if (!file.seek(start))
        return false;
    QByteArray buffer;
    qint64 remaining = frameBytes;
    qint64 index = 0;
    while (remaining > 0 && index < pixels) {
        const qint64 n = std::min(kPiece, remaining);
        if (!file.read(n, buffer))
            return false;
        remaining -= n;
        const auto *p = reinterpret_cast<const uchar *>(buffer.constData());
        if (bits == 16) {
            for (qint64 i = 0; i + 1 < n && index < pixels; i += 2, ++index) {
                quint16 raw = quint16(p[i] | (p[i + 1] << 8));
                if (swap)
                    raw = quint16((raw << 8) | (raw >> 8));
                sink(isSigned ? int(qint16(raw)) : int(raw));
            }
        } else {
            // Every three bytes hold two 12-bit values; an odd count of
            // values ends with two bytes holding the last one.
            for (qint64 i = 0; i + 1 < n && index < pixels; i += 3) {
                const int b0 = p[i];
                const int b1 = p[i + 1];
                sink(b0 * 16 + (b1 & 0x0F));
                ++index;
                if (i + 2 < n && index < pixels) {
                    const int b2 = p[i + 2];
                    sink((b2 & 0x0F) * 256 + (b1 & 0xF0) + b2 / 16);
                    ++index;
                }
            }
        }
    }
    return index == pixels;
}

// (value - min) * 255 / (max - min), rounded to the nearest integer, halves
// to even. A uniform image has no range to spread and is drawn black.
int scaledGrey(int value, int min, int max)
{
    if (max <= min)
        return 0;
    const qint64 numerator = qint64(value - min) * 255;
    const qint64 denominator = qint64(max) - min;
    qint64 q = numerator / denominator;
    const qint64 twiceRest = 2 * (numerator % denominator);
    if (twiceRest > denominator || (twiceRest == denominator && (q & 1)))
        ++q;
    return int(q);
}

// Three 8-bit samples a pixel, by pixel (planar 0) or by plane (planar 1),
// into an RGB image whose width is already padded. By pixel the rows are
// the image's own, read straight into it; by plane each row of a plane is
// spread over its channel.
bool decodeColourFrame(BoundedFile &file, qint64 start, int width, qint64 pixels, int planar, QImage &image)
{
    const int height = int(pixels / width);
    if (!file.seek(start))
        return false;
    if (planar == 0) {
        for (int y = 0; y < height; ++y) {
            if (!file.read(reinterpret_cast<char *>(image.scanLine(y)), 3 * qint64(width)))
                return false;
        }
        return true;
    }
    QByteArray row(width, Qt::Uninitialized);
    for (int channel = 0; channel < 3; ++channel) {
        for (int y = 0; y < height; ++y) {
            if (!file.read(row.data(), width))
                return false;
            const auto *p = reinterpret_cast<const uchar *>(row.constData());
            uchar *line = image.scanLine(y) + channel;
            for (int x = 0; x < width; ++x)
                line[3 * x] = p[x];
        }
    }
    return true;
}

} // namespace

bool TDicomImage::RenderFrame(int frame, bool force, const QString &path)
{
    if (!headerComplete_) {
        bitmap_ = QImage();
        renderer_ = DicomRenderer::None;
        return false;
    }
    if (frame == lastFrame_ && !force)
        return !bitmap_.isNull();
    lastFrame_ = frame;
    bitmap_ = QImage();
    renderer_ = DicomRenderer::None;
    messages_ = openMessages_;
    if (frame < 1)
        return false;
    if (extractable_ && renderOwn(frame, path)) {
        renderer_ = DicomRenderer::Station;
        return true;
    }
    if (!second_)
        return false;
    DicomFrame drawn = second_(path, frame);
    if (drawn.image.isNull()) {
        // Our reader's refusal names the reason already.
        if (refusals_.isEmpty() && !drawn.reason.isEmpty())
            messages_ << drawn.reason;
        return false;
    }
    // The page has its picture: our reader's refusals do not hold for it.
    for (auto it = refusals_.crbegin(); it != refusals_.crend(); ++it)
        messages_.removeAt(*it);
    bitmap_ = std::move(drawn.image);
    renderer_ = DicomRenderer::Second;
    return true;
}

bool TDicomImage::renderOwn(int frame, const QString &path)
{
    const DicomImageDescription &d = description_;
    const int bits = d.bitsAllocated;
    if (bits != 8 && bits != 12 && bits != 16)
        return false; // the file did not say how wide its values are
    const qint64 pixels = qint64(d.width) * d.height;
    if (pixels <= 0 || pixels > kMaxPagePixels)
        return false;
    const bool colour = d.samplesPerPixel == 3;
    const qint64 frameBytes = colour ? 3 * pixels : (pixels * bits + 7) / 8;
    const qint64 frameStart = d.pixelDataOffset + qint64(frame - 1) * frameBytes;

    BoundedFile file;
    if (!file.open(path) || !file.seek(frameStart) || !file.fits(frameBytes))
        return false;
    const int paddedWidth = (d.width + 7) / 8 * 8;

    if (colour) {
        QImage image(paddedWidth, d.height, QImage::Format_RGB888);
        if (image.isNull())
            return false;
        image.fill(Qt::black);
        if (!decodeColourFrame(file, frameStart, d.width, pixels, d.planarConfiguration, image))
            return false;
        bitmap_ = image;
        return true;
    }

    if (bits == 8) {
        // 8-bit values are the grey levels as they stand, whatever Bits
        // Stored claims: the rows are read straight into the image.
        QImage image(paddedWidth, d.height, QImage::Format_Grayscale8);
        if (image.isNull())
            return false;
        image.fill(0);
        if (!file.seek(frameStart))
            return false;
        for (int y = 0; y < d.height; ++y) {
            if (!file.read(reinterpret_cast<char *>(image.scanLine(y)), d.width))
                return false;
        }
        bitmap_ = image;
        return true;
    }

    // Without Bits Stored the values are as wide as they are allocated.
    const int storedClass = d.bitsStoredClass != 0 ? d.bitsStoredClass : 16;
    // 12- and 16-bit values holding at most 8 stored bits are taken as grey
    // levels (clamped); wider ones are spread over 0..255.
    const bool spread = storedClass == 16;
    const bool swap = bits == 16 && !d.littleEndian;
    const bool isSigned = d.pixelRepresentation != 0;

    int min = 0;
    int max = 0;
    if (spread) {
        bool firstValue = true;
        const bool ok = decodeFrame(file, frameStart, frameBytes, pixels, bits, swap, isSigned, [&](int v) {
            if (firstValue || v < min)
                min = v;
            if (firstValue || v > max)
                max = v;
            firstValue = false;
        });
        if (!ok)
            return false;
    }

    QImage image(paddedWidth, d.height, QImage::Format_Grayscale8);
    if (image.isNull())
        return false;
    image.fill(0);
    int row = 0;
    int column = 0;
    uchar *line = image.scanLine(0);
    const bool ok = decodeFrame(file, frameStart, frameBytes, pixels, bits, swap, isSigned, [&](int v) {
        line[column] = uchar(spread ? scaledGrey(v, min, max) : std::clamp(v, 0, 255));
        if (++column == d.width) {
            column = 0;
            if (++row < d.height)
                line = image.scanLine(row);
        }
    });
    if (!ok)
        return false;
    bitmap_ = image;
    return true;
}

} // namespace vexa
