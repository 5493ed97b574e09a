#include "database/databaselocation.h"

#include "files/readbounded.h"
#include "files/replacefile.h"

#include <QDir>
#include <QList>
#include <QStringDecoder>

namespace vexa {

namespace {

const QLatin1String kSchemes[] = {QLatin1String("postgresql://"), QLatin1String("postgres://")};
// The value that selects the SQLite file. It is written as it is and compared ignoring case when
// read.
const QLatin1String kSqliteValue("sqlite");
// Matched ignoring case and surrounding blanks when read.
const QLatin1String kDatabaseKey("Database");

// The ASCII letters, digits and -._~ that encodeComponent writes as they are.
bool isUnreserved(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '-' || u == '.'
           || u == '_' || u == '~';
}

// Written as it is, a blank or a control character would not survive the
// trip through the file (and belongs in no URL); an invisible format
// character (a byte order mark, a direction mark) would hide in it.
bool mustBeEncoded(QChar c)
{
    return c.isSpace() || c.category() == QChar::Other_Control || c.category() == QChar::Other_Format;
}

// Strict UTF-8 that keeps a leading U+FEFF as the character it is.
QStringDecoder utf8Decoder()
{
    return QStringDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
}

// The value of one hex digit in either case, or -1 for anything else. decodeComponent and
// isIpv6Address use the -1 as their test for a hex digit.
int hexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    return -1;
}

// One component of the URL with its %XX sequences decoded.
std::optional<QString> decodeComponent(const QString &text, PgUrlError *why)
{
    // why must not be null; it is written only on failure. Plain text is collected as UTF-8 and
    // each %XX adds one raw byte, so "%E3%81%82" gives three bytes. Decoding happens only at the
    // end, so a character spread over several %XX sequences comes out whole.
    QByteArray bytes;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != QLatin1Char('%')) {
            // A run at once, so that a surrogate pair stays one character.
            qsizetype end = text.indexOf(QLatin1Char('%'), i);
            if (end < 0)
                end = text.size();
            bytes += QStringView(text).mid(i, end - i).toUtf8();
            // i is left one short of the next '%' because the loop's ++i moves onto it.
            i = end - 1;
            continue;
        }
        // A '%' near the end reads -1 for its missing digits, so "ab%" or "%4" is refused as
        // BadEncoding. "%2f" and "%2F" are both taken.
        const int high = i + 1 < text.size() ? hexValue(text[i + 1]) : -1;
        const int low = i + 2 < text.size() ? hexValue(text[i + 2]) : -1;
        if (high < 0 || low < 0) {
            *why = PgUrlError::BadEncoding;
            return std::nullopt;
        }
        // For example, "%2F" gives 2*16+15 = 47, the byte '/'.
        bytes += char(high * 16 + low);
        i += 2;
    }
    QStringDecoder utf8 = utf8Decoder();
    const QString decoded = utf8.decode(bytes);
    // Bytes that are not UTF-8, such as a lone "%FF", are refused, and so is a decoded NUL byte
    // ("%00").
    if (utf8.hasError() || bytes.contains('\0')) {
        *why = PgUrlError::BadEncoding;
        return std::nullopt;
    }
    return decoded;
}

// Each UTF-16 unit is escaped as the uppercase %XX of its UTF-8 bytes if it is ASCII and not
// unreserved, or if it is a blank, control or format character. So "a b/c" becomes "a%20b%2Fc" and
// U+FEFF becomes "%EF%BB%BF". Each half of a surrogate pair is above 0x7F and is neither blank,
// control nor format, so both halves are kept and the pair stays one character.
QString encodeComponent(const QString &text)
{
    QString out;
    for (const QChar c : text) {
        // Other letters are kept as they are, readable in the file.
        if (isUnreserved(c) || (c.unicode() >= 0x80 && !mustBeEncoded(c))) {
            out += c;
            continue;
        }
        const QByteArray bytes = QString(c).toUtf8();
        // arg pads each byte to two digits before toUpper, so byte 0x0A is written "%0A".
        for (const char b : bytes)
            out += QLatin1Char('%') + QStringLiteral("%1").arg(int(uchar(b)), 2, 16, QLatin1Char('0')).toUpper();
    }
    return out;
}

// A host name or an IPv4 address: letters, digits, "-", "_" and ".".
bool isHostName(const QString &host)
{
    // Empty is refused. Otherwise each character must be an ASCII letter, a digit, '-', '_' or
    // '.', in any order, which is how an IPv4 address passes as a name.
    if (host.isEmpty())
        return false;
    for (const QChar c : host) {
        const char16_t u = c.unicode();
        const bool ok = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '-'
                        || u == '_' || u == '.';
        if (!ok)
            return false;
    }
    return true;
}

// An IPv6 address as written between brackets (an IPv4 tail allowed).
bool isIpv6Address(const QString &host)
{
    if (!host.contains(QLatin1Char(':')))
        return false;
    for (const QChar c : host) {
        if (hexValue(c) < 0 && c != QLatin1Char(':') && c != QLatin1Char('.'))
            return false;
    }
    return true;
}

std::optional<int> parsePort(const QString &text)
{
    // More than five characters is refused before summing, so the int cannot overflow. "00080"
    // gives 80, while "0" and "65536" fall outside 1 to 65535.
    if (text.isEmpty() || text.size() > 5)
        return std::nullopt;
    int port = 0;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
        port = port * 10 + (c.unicode() - '0');
    }
    if (port < 1 || port > 65535)
        return std::nullopt;
    return port;
}

// Stores error in *why when why is given and yields the empty result, so each refusal in
// parsePgUrl is a single return.
std::optional<PgAddress> refuse(PgUrlError error, PgUrlError *why)
{
    if (why)
        *why = error;
    return std::nullopt;
}

} // namespace

std::optional<PgAddress> parsePgUrl(const QString &url, PgUrlError *why)
{
    // why starts as None, so a caller sees None after a successful parse.
    if (why)
        *why = PgUrlError::None;
    QString rest;
    bool known = false;
    for (const QLatin1String scheme : kSchemes) {
        if (url.startsWith(scheme)) {
            rest = url.mid(scheme.size());
            known = true;
        }
    }
    if (!known)
        return refuse(PgUrlError::NotPostgresUrl, why);
    // Checked on the raw text before anything is split, so even a '?' meant for the database name
    // is refused; written as %3F it decodes into the name.
    if (rest.contains(QLatin1Char('?')) || rest.contains(QLatin1Char('#')))
        return refuse(PgUrlError::QueryOrFragment, why);
    // A lone surrogate cannot become UTF-8 and is refused here.
    if (!rest.isValidUtf16())
        return refuse(PgUrlError::BadCharacter, why);
    // Checked on the text as written, so a blank must come as %20. Decoding later can still yield
    // one, as "a%20b" does.
    for (const QChar c : rest) {
        if (mustBeEncoded(c))
            return refuse(PgUrlError::BadCharacter, why);
    }

    // The first '/' ends the authority; everything after it is the database path.
    const qsizetype slash = rest.indexOf(QLatin1Char('/'));
    const QString authority = slash < 0 ? rest : rest.left(slash);
    // The first '@' separates the user from the host. A second '@' therefore lands in hostPort and
    // is refused there.
    const qsizetype at = authority.indexOf(QLatin1Char('@'));
    if (at < 0)
        return refuse(PgUrlError::MissingUser, why);
    const QString userInfo = authority.left(at);
    const QString hostPort = authority.mid(at + 1);

    // Checked before anything else of the user name: a password typed into
    // the URL is refused whatever else is wrong with it.
    if (userInfo.contains(QLatin1Char(':')))
        return refuse(PgUrlError::PasswordGiven, why);
    // An encoded colon ("%3A") passes the check above and becomes part of the decoded user name.
    PgUrlError error = PgUrlError::None;
    const std::optional<QString> user = decodeComponent(userInfo, &error);
    if (!user)
        return refuse(error, why);
    if (user->isEmpty())
        return refuse(PgUrlError::MissingUser, why);

    PgAddress address;
    address.user = *user;
    QString portText;
    bool hasPort = false;
    // A bracketed host is taken as written, not percent-decoded. "[::1]:5433" gives host "::1" and
    // port 5433, while "[::1]" keeps the default 5432.
    if (hostPort.startsWith(QLatin1Char('['))) {
        const qsizetype close = hostPort.indexOf(QLatin1Char(']'));
        if (close < 0)
            return refuse(PgUrlError::BadHost, why);
        address.host = hostPort.mid(1, close - 1);
        const QString after = hostPort.mid(close + 1);
        // Anything after ']' must be ":port". "[::1]x" is BadHost, and "[::1]:" hands an empty
        // port to parsePort, which refuses it.
        if (!after.isEmpty()) {
            if (!after.startsWith(QLatin1Char(':')))
                return refuse(PgUrlError::BadHost, why);
            hasPort = true;
            portText = after.mid(1);
        }
        if (address.host.isEmpty())
            return refuse(PgUrlError::MissingHost, why);
        if (!isIpv6Address(address.host))
            return refuse(PgUrlError::BadHost, why);
    } else {
        // An unbracketed IPv6 address has several ':' and is refused here, as is an '@' left after
        // the first one.
        if (hostPort.count(QLatin1Char(':')) > 1 || hostPort.contains(QLatin1Char('@')))
            return refuse(PgUrlError::BadHost, why);
        const qsizetype colon = hostPort.indexOf(QLatin1Char(':'));
        const QString hostText = colon < 0 ? hostPort : hostPort.left(colon);
        if (colon >= 0) {
            hasPort = true;
            portText = hostPort.mid(colon + 1);
        }
        // The host is decoded so that a socket folder can be given as "%2Fvar%2Frun%2Fpostgresql".
        // A decoded name with a blank, such as "a%20b", then fails isHostName.
        const std::optional<QString> host = decodeComponent(hostText, &error);
        if (!host)
            return refuse(error, why);
        if (host->isEmpty())
            return refuse(PgUrlError::MissingHost, why);
        // A socket folder comes percent-encoded (%2F for "/"), as libpq takes it.
        if (!host->startsWith(QLatin1Char('/')) && !isHostName(*host))
            return refuse(PgUrlError::BadHost, why);
        address.host = *host;
    }
    // Without a port, address.port keeps PgAddress::kDefaultPort.
    if (hasPort) {
        const std::optional<int> port = parsePort(portText);
        if (!port)
            return refuse(PgUrlError::BadPort, why);
        address.port = *port;
    }

    if (slash < 0)
        return refuse(PgUrlError::MissingDatabase, why);
    const QString path = rest.mid(slash + 1);
    // Only one path segment is taken: "u@h/a/b" is BadDatabase, while "u@h/a%2Fb" decodes to the
    // name "a/b".
    if (path.contains(QLatin1Char('/')))
        return refuse(PgUrlError::BadDatabase, why);
    const std::optional<QString> database = decodeComponent(path, &error);
    if (!database)
        return refuse(error, why);
    // A trailing '/' with nothing after it decodes to an empty name.
    if (database->isEmpty())
        return refuse(PgUrlError::MissingDatabase, why);
    address.database = *database;
    return address;
}

QString pgUrl(const PgAddress &address)
{
    QString host;
    if (address.host.startsWith(QLatin1Char('/')))
        host = encodeComponent(address.host);
    else if (address.host.contains(QLatin1Char(':')))
        host = QLatin1Char('[') + address.host + QLatin1Char(']');
    else
        host = address.host;
    // Joined, not arg()'d: an encoded component holds "%2F" and the like.
    return QLatin1String("postgresql://") + encodeComponent(address.user) + QLatin1Char('@') + host + QLatin1Char(':')
           + QString::number(address.port) + QLatin1Char('/') + encodeComponent(address.database);
}

QString pgUrlErrorText(PgUrlError error)
{
    // Maps each refusal to the Japanese sentence shown to the operator. None gives an empty text,
    // so it adds nothing to a message, and the return after the switch covers a value outside the
    // enumerators.
    switch (error) {
    case PgUrlError::None:
        return {};
    case PgUrlError::NotPostgresUrl:
        return QStringLiteral("接続先は postgresql://利用者名@ホスト名:ポート番号/データベース名 の形で書いてください。");
    case PgUrlError::QueryOrFragment:
        return QStringLiteral("接続先の ? や # から後ろは使えません。");
    case PgUrlError::BadCharacter:
        return QStringLiteral("接続先に空白や制御文字はそのまま書けません（%20 のように書いてください）。");
    case PgUrlError::BadEncoding:
        return QStringLiteral("接続先の % の後ろは２桁の16進数で、UTF-8 の文字になるように書いてください。");
    case PgUrlError::PasswordGiven:
        return QStringLiteral("接続先にパスワードは書けません。パスワードは ~/.pgpass（または PGPASSFILE が指すファイル）に書いてください。");
    case PgUrlError::MissingUser:
        return QStringLiteral("接続先に利用者名がありません。");
    case PgUrlError::MissingHost:
        return QStringLiteral("接続先にホスト名がありません。");
    case PgUrlError::BadHost:
        return QStringLiteral("接続先のホスト名が正しくありません。");
    case PgUrlError::BadPort:
        return QStringLiteral("接続先のポート番号は 1 から 65535 までの数字で書いてください。");
    case PgUrlError::MissingDatabase:
        return QStringLiteral("接続先にデータベース名がありません。");
    case PgUrlError::BadDatabase:
        return QStringLiteral("接続先のデータベース名に / はそのまま書けません（%2F のように書いてください）。");
    }
    return {};
}

QString databaseLocationPath(const QString &stationDir)
{
    // The location file's name joined onto the station folder.
    return QDir(stationDir).filePath(QLatin1String(kDatabaseLocationName));
}

QByteArray databaseLocationBytes(const DatabaseLocation &location)
{
    // Produces the layout parseDatabaseLocation reads: a ';' comment line naming both forms, the
    // Database line, and a closing LF. With no server the value is "sqlite"; with one it is
    // pgUrl's text.
    QByteArray bytes = QStringLiteral("; カルテ台帳の場所（sqlite、または postgresql://利用者名@ホスト名:ポート番号/データベース名）\n").toUtf8();
    bytes += QByteArray(kDatabaseKey.data(), kDatabaseKey.size()) + '=';
    bytes += location.server ? pgUrl(*location.server).toUtf8() : QByteArray(kSqliteValue.data(), kSqliteValue.size());
    bytes += '\n';
    return bytes;
}

std::optional<DatabaseLocation> parseDatabaseLocation(const QByteArray &bytes, int *badLine, PgUrlError *urlError)
{
    // Sets whichever out-parameters were given and returns nothing, so every failure reports a
    // line number and a URL error together.
    auto fail = [&](int line, PgUrlError error) -> std::optional<DatabaseLocation> {
        if (badLine)
            *badLine = line;
        if (urlError)
            *urlError = error;
        return std::nullopt;
    };
    // Stays None unless a URL is refused, so a failure in the file's layout leaves it None.
    if (urlError)
        *urlError = PgUrlError::None;
    QByteArray content = bytes;
    // Only a byte order mark at the very start is dropped. Each line gets a fresh decoder that
    // keeps a leading U+FEFF, and trimmed() does not remove it, so such a line no longer starts
    // with the key or a comment sign.
    if (content.startsWith("\xEF\xBB\xBF"))
        content.remove(0, 3); // an editor's byte order mark
    std::optional<DatabaseLocation> found;
    // Splitting on LF leaves a CR at the end of each CR LF line, which trimmed() removes. A final
    // LF gives an empty last line, which is skipped as blank.
    const QList<QByteArray> lines = content.split('\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const int number = int(i + 1);
        // A fresh decoder for each line, so an error is reported against the line that holds it.
        QStringDecoder utf8 = utf8Decoder();
        const QString line = QString(utf8.decode(lines[i])).trimmed();
        // Bytes that are not UTF-8, or a NUL byte, fail the line with no URL error.
        if (utf8.hasError() || lines[i].contains('\0'))
            return fail(number, PgUrlError::None);
        // Blank and comment lines are tested after trimming, so an indented "; note" is still a
        // comment.
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#')))
            continue;
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        // Any other line must be Database=value, so " database = sqlite " is taken. A second
        // Database line fails at its own number even if it repeats the first.
        if (equals < 0 || line.left(equals).trimmed().compare(kDatabaseKey, Qt::CaseInsensitive) != 0 || found)
            return fail(number, PgUrlError::None);
        const QString value = line.mid(equals + 1).trimmed();
        DatabaseLocation location;
        // Anything but "sqlite", in any case, must be a server URL; an empty value fails as
        // NotPostgresUrl on that line.
        if (value.compare(kSqliteValue, Qt::CaseInsensitive) != 0) {
            PgUrlError error = PgUrlError::None;
            location.server = parsePgUrl(value, &error);
            if (!location.server)
                return fail(number, error);
        }
        found = location;
    }
    if (!found)
        return fail(0, PgUrlError::None);
    return found;
}

bool writeDatabaseLocation(const QString &stationDir, const DatabaseLocation &location)
{
    // The path and bytes come from databaseLocationPath and databaseLocationBytes, so the file
    // written is the one readDatabaseLocation looks for.
    return replaceFileWhole(databaseLocationPath(stationDir), databaseLocationBytes(location));
}

DatabaseLocationRead readDatabaseLocation(const QString &stationDir)
{
    // read starts as Missing, with the SQLite default as its location.
    DatabaseLocationRead read;
    read.path = databaseLocationPath(stationDir);
    BoundedReadError why = BoundedReadError::None;
    const std::optional<QByteArray> bytes = readFileBounded(read.path, kDatabaseLocationMaxBytes, &why);
    if (!bytes) {
        // A file that is not there leaves the state Missing with no problem text, so the default
        // location stands. Every other read failure is Unreadable.
        if (why != BoundedReadError::Missing) {
            read.state = DatabaseLocationRead::State::Unreadable;
            read.problem = QStringLiteral("カルテ台帳の場所のファイルを読み込めません：") + read.path;
        }
        return read;
    }
    int badLine = 0;
    PgUrlError urlError = PgUrlError::None;
    const std::optional<DatabaseLocation> location = parseDatabaseLocation(*bytes, &badLine, &urlError);
    if (!location) {
        read.state = DatabaseLocationRead::State::Unreadable;
        if (badLine == 0)
            read.problem = QStringLiteral("カルテ台帳の場所のファイルに Database= の行がありません：") + read.path;
        else
            read.problem = QStringLiteral("カルテ台帳の場所のファイルの%1行目を読めません：").arg(badLine) + read.path;
        // A refused URL adds its reason after a space; layout errors carry None and add nothing.
        if (urlError != PgUrlError::None)
            read.problem += QLatin1Char(' ') + pgUrlErrorText(urlError);
        return read;
    }
    read.state = DatabaseLocationRead::State::Read;
    read.location = *location;
    return read;
}

} // namespace vexa
