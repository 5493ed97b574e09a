// Blowfish's own interface is deprecated in OpenSSL 3 but is the format's
// reference behaviour (64-bit cipher feedback with a byte counter); the
// deprecation warnings are silenced for this file only.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/blowfish.h>
#include <openssl/crypto.h>

#include "viewerfile/viewercipher.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QRandomGenerator>

#include <algorithm>

namespace vexa {

namespace {

// The key file is a few short lines; anything much larger is not one.
constexpr qint64 kMaxKeyFileSize = 4096;

// Key bytes must be letters only; both the key file check and isValidViewerKey use this test.
bool isAsciiLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Printable here means 0x21 to 0x7E, so blanks and control characters are excluded and trimming a
// key file line can never change an iv.
bool isPrintableAscii(char c)
{
    return c > ' ' && c <= '~';
}

// Shared body of encryption and decryption; the output has the input's length because cipher
// feedback needs no padding.
QByteArray cfb64(const QByteArray &in, const ViewerKey &key, int direction)
{
    // An invalid key gives an empty array before any cipher work is done.
    if (!isValidViewerKey(key))
        return {};
    BF_KEY schedule;
    BF_set_key(&schedule, static_cast<int>(key.key.size()), reinterpret_cast<const unsigned char *>(key.key.constData()));
    unsigned char ivec[kViewerIvLength];
    // The iv is copied into a local buffer because BF_cfb64_encrypt updates it as feedback, so
    // every call starts from the same initial vector.
    std::copy(key.iv.cbegin(), key.iv.cend(), ivec);
    // num is the position within the 8-byte keystream block and starts at 0; direction is
    // BF_ENCRYPT or BF_DECRYPT.
    int num = 0;
    QByteArray out(in.size(), '\0');
    BF_cfb64_encrypt(reinterpret_cast<const unsigned char *>(in.constData()),
                     reinterpret_cast<unsigned char *>(out.data()), static_cast<long>(in.size()), &schedule,
                     ivec, &num, direction);
    // The expanded key schedule is wiped from the stack before returning.
    OPENSSL_cleanse(&schedule, sizeof schedule);
    return out;
}

ViewerKeySource invalid(const QString &path, const QString &problem)
{
    ViewerKeySource source;
    source.status = ViewerKeySource::Status::Invalid;
    source.path = path;
    source.problem = problem;
    return source;
}

// Each line must be blank, a '#' comment, or the first key= or iv= line; a second key= or iv=
// line, or any other text, makes the whole file invalid and names its line, counted from 1. Blanks
// around the name and value are trimmed, so "iv = abcd1234" is accepted.
ViewerKeySource parseKeyFile(const QString &path, const QByteArray &text)
{
    ViewerKey key;
    bool haveKey = false;
    bool haveIv = false;
    int lineNumber = 0;
    for (QByteArray line : text.split('\n')) {
        ++lineNumber;
        if (line.endsWith('\r'))
            line.chop(1);
        const QByteArray trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith('#'))
            continue;
        const qsizetype eq = trimmed.indexOf('=');
        // A line without '=' gets an empty name, which matches neither key nor iv and so is
        // rejected.
        const QByteArray name = eq < 0 ? QByteArray() : trimmed.left(eq).trimmed();
        const QByteArray value = eq < 0 ? QByteArray() : trimmed.mid(eq + 1).trimmed();
        if (name == "key" && !haveKey) {
            key.key = value;
            haveKey = true;
        } else if (name == "iv" && !haveIv) {
            key.iv = value;
            haveIv = true;
        } else {
            return invalid(path, QStringLiteral("line %1 is neither a key= nor an iv= line").arg(lineNumber));
        }
    }
    if (!haveKey || !haveIv)
        return invalid(path, QStringLiteral("a key= line and an iv= line are both needed"));
    // These checks match isValidViewerKey, but each failure gets its own message.
    if (key.key.size() != kViewerKeyLength || !std::all_of(key.key.cbegin(), key.key.cend(), isAsciiLetter))
        return invalid(path, QStringLiteral("the key must be 40 ASCII letters"));
    if (key.iv.size() != kViewerIvLength || !std::all_of(key.iv.cbegin(), key.iv.cend(), isPrintableAscii))
        return invalid(path, QStringLiteral("the iv must be 8 printable ASCII characters"));
    ViewerKeySource source;
    source.status = ViewerKeySource::Status::FromFile;
    source.key = key;
    source.path = path;
    return source;
}

} // namespace

ViewerKey builtInViewerKey()
{
    return {QByteArrayLiteral("KpWmRtZbQeHvNcLxJfYdSaGuTkBoMiPrVzEqWnXs"), QByteArrayLiteral("Vx7Qm2Lk")};
}

bool isValidViewerKey(const ViewerKey &key)
{
    return key.key.size() == kViewerKeyLength && std::all_of(key.key.cbegin(), key.key.cend(), isAsciiLetter)
           && key.iv.size() == kViewerIvLength && std::all_of(key.iv.cbegin(), key.iv.cend(), isPrintableAscii);
}

QByteArray viewerEncrypt(const QByteArray &plain, const ViewerKey &key)
{
    return cfb64(plain, key, BF_ENCRYPT);
}

QByteArray viewerDecrypt(const QByteArray &cipher, const ViewerKey &key)
{
    return cfb64(cipher, key, BF_DECRYPT);
}

ViewerKeySource loadViewerKey(const QString &folder)
{
    // The key file is looked for under its fixed name in the given folder; when it is absent the
    // built-in pair is returned with status BuiltIn, and the path is kept for messages.
    const QString path = QDir(folder).filePath(QString::fromLatin1(kViewerKeyFileName));
    if (!QFileInfo::exists(path)) {
        ViewerKeySource source;
        source.key = builtInViewerKey();
        source.path = path;
        return source;
    }
    return loadViewerKeyFile(path);
}

ViewerKeySource loadViewerKeyFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ViewerKeySource source;
        source.status = ViewerKeySource::Status::Unreadable;
        source.path = path;
        return source;
    }
    // Reading one byte past the limit tells a file of exactly 4096 bytes from a larger one without
    // reading the whole file.
    const QByteArray text = file.read(kMaxKeyFileSize + 1);
    if (text.size() > kMaxKeyFileSize)
        return invalid(path, QStringLiteral("the file is too large for a key file"));
    return parseKeyFile(path, text);
}

QString viewerKeyProblemText(const ViewerKeySource &source)
{
    // Every status other than Unreadable gets the invalid-file wording together with the problem
    // text.
    if (source.status == ViewerKeySource::Status::Unreadable)
        return QStringLiteral("Cannot open file \"%1\".").arg(source.path);
    return QStringLiteral("Invalid key file \"%1\": %2.").arg(source.path, source.problem);
}

QByteArray viewerKeyFileText(const ViewerKey &key)
{
    // The text reads back through parseKeyFile: a comment line, then the key= line and the iv=
    // line, each ending in a newline.
    return "# Key of ViewerFile.dat, shared by the station, the viewer and vexatool.\n"
           "key=" + key.key + "\niv=" + key.iv + "\n";
}

ViewerKey randomViewerKey()
{
    static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    static constexpr char kPrintable[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QRandomGenerator *random = QRandomGenerator::system();
    ViewerKey key;
    for (int i = 0; i < kViewerKeyLength; ++i)
        key.key += kLetters[random->bounded(52)];
    for (int i = 0; i < kViewerIvLength; ++i)
        key.iv += kPrintable[random->bounded(62)];
    return key;
}

} // namespace vexa
