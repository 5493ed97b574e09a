// Where the chart table is: server URLs taken and refused, and the
// station folder's DatabaseLocation.ini written and read back.
#include "database/databaselocation.h"

#include "support/tempfolder.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>

#include <gtest/gtest.h>

using namespace vexa;
using vexa::test::TempFolder;

namespace {

// UTF-8 text as it is: fromUtf8 would drop a leading U+FEFF, which some
// cases are about.
QString u(const char *text)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    return utf8.decode(QByteArrayView(text));
}

PgAddress address(const char *host, int port, const char *database, const char *user)
{
    return {u(host), port, u(database), u(user)};
}

std::string show(const std::optional<PgAddress> &a)
{
    if (!a)
        return "(none)";
    return QStringLiteral("host=%1 port=%2 db=%3 user=%4").arg(a->host).arg(a->port).arg(a->database, a->user).toStdString();
}

} // namespace

// Each URL must parse with no error, give the expected address, and keep that address through a
// round trip: written by pgUrl, then parsed again.
TEST(PgUrl, TakesTheServersWeCanReachAndWritesThemBackTheSame)
{
    const struct {
        const char *url;
        PgAddress expected;
    } cases[] = {
        {"postgresql://vexa@dbserver:5432/clinic", address("dbserver", 5432, "clinic", "vexa")},
        // the short scheme, and the server's usual port when none is given
        {"postgres://vexa@dbserver/clinic", address("dbserver", 5432, "clinic", "vexa")},
        {"postgresql://vexa@192.168.1.20:6543/clinic", address("192.168.1.20", 6543, "clinic", "vexa")},
        {"postgresql://vexa@db-1.clinic.local:1/c", address("db-1.clinic.local", 1, "c", "vexa")},
        {"postgresql://vexa@db:65535/c", address("db", 65535, "c", "vexa")},
        {"postgresql://vexa@db:00080/c", address("db", 80, "c", "vexa")},
        {"postgresql://vexa@[fe80::1]:5433/clinic", address("fe80::1", 5433, "clinic", "vexa")},
        {"postgresql://vexa@[::ffff:10.0.0.1]/clinic", address("::ffff:10.0.0.1", 5432, "clinic", "vexa")},
        // a folder holding the server's socket, percent-encoded as libpq takes it
        {"postgresql://vexa@%2Fvar%2Frun%2Fpostgresql:5432/clinic",
         address("/var/run/postgresql", 5432, "clinic", "vexa")},
        // percent-encoded UTF-8, and the same names written as they are
        {"postgresql://%E5%8F%97%E4%BB%98@db/%E3%82%AB%E3%83%AB%E3%83%86", address("db", 5432, "カルテ", "受付")},
        {"postgresql://受付@db/カルテ", address("db", 5432, "カルテ", "受付")},
        // a character beyond the first plane (a surrogate pair inside)
        {"postgresql://𠮷田@db/%F0%A0%AE%B7", address("db", 5432, "𠮷", "𠮷田")},
        // characters that would end a component are only text once encoded
        {"postgresql://us%3Aer%40x@db/my%20db%2Fone%3F%23", address("db", 5432, "my db/one?#", "us:er@x")},
        {"postgresql://vexa@db/100%25", address("db", 5432, "100%", "vexa")},
        {"postgresql://vexa@db/%E3%80%80", address("db", 5432, "\u3000", "vexa")},
        // an encoded byte order mark is a character of the name, not a mark to drop
        {"postgresql://%EF%BB%BF%EF%BB%BFa@db/c", address("db", 5432, "c", "\uFEFF\uFEFFa")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.url);
        // why starts at a value other than None, so the check below proves that parsePgUrl also
        // sets the error on success and does not just leave it as it was.
        PgUrlError why = PgUrlError::BadHost;
        const std::optional<PgAddress> parsed = parsePgUrl(u(c.url), &why);
        EXPECT_EQ(why, PgUrlError::None);
        // An ASSERT here ends the whole test on a mismatch, because the next line dereferences
        // parsed, which would be empty if the parse had failed.
        ASSERT_EQ(show(parsed), show(c.expected));
        const QString written = pgUrl(*parsed);
        EXPECT_EQ(show(parsePgUrl(written)), show(c.expected)) << written.toStdString();
    }

    // The forms written: port always, the socket folder and the awkward
    // characters encoded, other letters readable.
    EXPECT_EQ(pgUrl(address("/var/run/postgresql", 5432, "clinic", "vexa")),
              u("postgresql://vexa@%2Fvar%2Frun%2Fpostgresql:5432/clinic"));
    // An IPv6 host is written back inside brackets. The ':' and '@' of the user name are encoded
    // as %3A and %40, while the database name カルテ stays readable.
    EXPECT_EQ(pgUrl(address("fe80::1", 5433, "カルテ", "us:er@x")), u("postgresql://us%3Aer%40x@[fe80::1]:5433/カルテ"));
    // The space, the ideographic space and the '%' in the database name are encoded, and so is the
    // leading U+FEFF of the user. The refusal cases show that these characters are refused as
    // BadCharacter when they appear raw, so the written URL must not hold them raw.
    EXPECT_EQ(pgUrl(address("db", 5432, "a b\u3000c%", "\uFEFFvexa")),
              u("postgresql://%EF%BB%BFvexa@db:5432/a%20b%E3%80%80c%25"));
}

TEST(PgUrl, RefusesWhatIsNoServerWeTakeAndSaysWhy)
{
    const struct {
        const char *url;
        PgUrlError error;
    } cases[] = {
        {"", PgUrlError::NotPostgresUrl},
        {"/home/station", PgUrlError::NotPostgresUrl},
        {"http://vexa@db/clinic", PgUrlError::NotPostgresUrl},
        {"POSTGRESQL://vexa@db/clinic", PgUrlError::NotPostgresUrl},
        {"postgresql:/vexa@db/clinic", PgUrlError::NotPostgresUrl},
        {" postgresql://vexa@db/clinic", PgUrlError::NotPostgresUrl},
        // the password belongs in ~/.pgpass, whatever else the URL holds
        {"postgresql://vexa:secret@db/clinic", PgUrlError::PasswordGiven},
        {"postgresql://vexa:@db/clinic", PgUrlError::PasswordGiven},
        {"postgresql://:secret@db/clinic", PgUrlError::PasswordGiven},
        {"postgresql://vexa:s%ZZ@db:0/a/b", PgUrlError::PasswordGiven},
        {"postgresql://db/clinic", PgUrlError::MissingUser},
        {"postgresql://@db/clinic", PgUrlError::MissingUser},
        {"postgresql://vexa@/clinic", PgUrlError::MissingHost},
        {"postgresql://vexa@:5432/clinic", PgUrlError::MissingHost},
        {"postgresql://vexa@[]/clinic", PgUrlError::MissingHost},
        {"postgresql://vexa@fe80::1/clinic", PgUrlError::BadHost},
        {"postgresql://vexa@[fe80::1/clinic", PgUrlError::BadHost},
        {"postgresql://vexa@[fe80::1]x/clinic", PgUrlError::BadHost},
        {"postgresql://vexa@[db]/clinic", PgUrlError::BadHost},
        {"postgresql://vexa@a@b/clinic", PgUrlError::BadHost},
        {"postgresql://vexa@dbサーバ/clinic", PgUrlError::BadHost},
        {"postgresql://vexa@db%3A1/clinic", PgUrlError::BadHost},
        {"postgresql://vexa@db:0/clinic", PgUrlError::BadPort},
        {"postgresql://vexa@db:65536/clinic", PgUrlError::BadPort},
        {"postgresql://vexa@db:123456/clinic", PgUrlError::BadPort},
        {"postgresql://vexa@db:/clinic", PgUrlError::BadPort},
        {"postgresql://vexa@db:-1/clinic", PgUrlError::BadPort},
        {"postgresql://vexa@db:+5432/clinic", PgUrlError::BadPort},
        {"postgresql://vexa@db:54x2/clinic", PgUrlError::BadPort},
        {"postgresql://vexa@db:５４３２/clinic", PgUrlError::BadPort},
        {"postgresql://vexa@[::1]:/clinic", PgUrlError::BadPort},
        {"postgresql://vexa@db", PgUrlError::MissingDatabase},
        {"postgresql://vexa@db:5432/", PgUrlError::MissingDatabase},
        {"postgresql://vexa@db/a/b", PgUrlError::BadDatabase},
        {"postgresql://vexa@db/clinic/", PgUrlError::BadDatabase},
        {"postgresql://vexa@db/clinic?sslmode=disable", PgUrlError::QueryOrFragment},
        {"postgresql://vexa@db/clinic#top", PgUrlError::QueryOrFragment},
        {"postgresql://vexa@db server/clinic", PgUrlError::BadCharacter},
        {"postgresql://vexa@db/cl\tinic", PgUrlError::BadCharacter},
        {"postgresql://vexa@db/カルテ\u3000台帳", PgUrlError::BadCharacter},
        {"postgresql://vexa@db/clinic\n", PgUrlError::BadCharacter},
        {"postgresql://\uFEFFvexa@db/clinic", PgUrlError::BadCharacter},
        {"postgresql://vexa@db/cl\u200Einic", PgUrlError::BadCharacter},
        {"postgresql://vexa@d%GGb/clinic", PgUrlError::BadEncoding},
        {"postgresql://vexa@db/clinic%2", PgUrlError::BadEncoding},
        {"postgresql://vexa@db/%FF", PgUrlError::BadEncoding},
        {"postgresql://vexa@db/%E3%82", PgUrlError::BadEncoding},
        {"postgresql://ve%00xa@db/clinic", PgUrlError::BadEncoding},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.url);
        // why starts at None, so a refusal that left it unset would fail the check on the error.
        PgUrlError why = PgUrlError::None;
        EXPECT_EQ(show(parsePgUrl(u(c.url), &why)), show(std::nullopt));
        // Both sides are cast to int so that a mismatch prints as plain numbers.
        EXPECT_EQ(int(why), int(c.error));
    }

    // A lone surrogate cannot be written to the file as UTF-8.
    QString lone = u("postgresql://vexa@db/c");
    // 0xD800 is a high surrogate with no low surrogate after it, so it has no UTF-8 form. It is
    // appended as a QChar because u() can only build a QString from valid UTF-8 bytes.
    lone += QChar(0xD800);
    PgUrlError why = PgUrlError::None;
    EXPECT_FALSE(parsePgUrl(lone, &why));
    EXPECT_EQ(why, PgUrlError::BadCharacter);
}

// The list covers the eleven refusals that the parsing cases produce.
TEST(PgUrl, EveryRefusalHasItsOwnMessage)
{
    const PgUrlError errors[] = {
        PgUrlError::NotPostgresUrl, PgUrlError::QueryOrFragment, PgUrlError::BadCharacter, PgUrlError::BadEncoding,
        PgUrlError::PasswordGiven,  PgUrlError::MissingUser, PgUrlError::MissingHost, PgUrlError::BadHost,
        PgUrlError::BadPort,        PgUrlError::MissingDatabase, PgUrlError::BadDatabase,
    };
    QStringList seen;
    for (const PgUrlError error : errors) {
        const QString text = pgUrlErrorText(error);
        // Each message starts with 接続先 and ends with 。. A message that is already in seen fails
        // the test, so no two refusals share a text.
        EXPECT_TRUE(text.startsWith(u("接続先"))) << text.toStdString();
        EXPECT_TRUE(text.endsWith(u("。"))) << text.toStdString();
        EXPECT_FALSE(seen.contains(text)) << text.toStdString();
        seen << text;
    }
    // The password refusal names the file where the password belongs instead of the URL.
    EXPECT_TRUE(pgUrlErrorText(PgUrlError::PasswordGiven).contains(u("~/.pgpass")));
    // None has no message: the result is an empty string.
    EXPECT_EQ(pgUrlErrorText(PgUrlError::None), QString());
}

TEST(DatabaseLocationFile, IsWrittenWholeAndReadBack)
{
    TempFolder station;
    // A default-constructed location has no server; it is written as "Database=sqlite", as the
    // overwrite below shows.
    const DatabaseLocation sqlite;
    DatabaseLocation server;
    // The socket folder holds a space and the names are not ASCII, so the written line exercises
    // both the encoded and the readable forms.
    server.server = address("/run/pg sock", 6543, "カルテ", "受付");

    // Nothing written yet: the SQLite file of the station folder.
    DatabaseLocationRead read = readDatabaseLocation(station.path());
    // With no file, the state is Missing and there is no server, which means the SQLite default.
    // The path that was looked at is still reported, and there is no problem text.
    EXPECT_EQ(read.state, DatabaseLocationRead::State::Missing);
    EXPECT_EQ(show(read.location.server), show(std::nullopt));
    EXPECT_EQ(read.path, QDir(station.path()).filePath(u("DatabaseLocation.ini")));
    EXPECT_EQ(read.problem, QString());

    ASSERT_TRUE(writeDatabaseLocation(station.path(), server));
    const QByteArray bytes = station.read(u("DatabaseLocation.ini"));
    // The Database= line is last and ends with a newline. The socket folder's slashes and space
    // are percent-encoded; カルテ and 受付 are written as they are.
    EXPECT_TRUE(bytes.endsWith("\nDatabase=postgresql://受付@%2Frun%2Fpg%20sock:6543/カルテ\n")) << bytes.toStdString();
    EXPECT_TRUE(bytes.startsWith(";")) << "a comment line says what the file is";
    read = readDatabaseLocation(station.path());
    EXPECT_EQ(read.state, DatabaseLocationRead::State::Read);
    EXPECT_EQ(show(read.location.server), show(server.server));

    // Written again over the old one.
    ASSERT_TRUE(writeDatabaseLocation(station.path(), sqlite));
    EXPECT_TRUE(station.read(u("DatabaseLocation.ini")).endsWith("\nDatabase=sqlite\n"));
    read = readDatabaseLocation(station.path());
    EXPECT_EQ(read.state, DatabaseLocationRead::State::Read);
    EXPECT_EQ(show(read.location.server), show(std::nullopt));
    // Hidden files are listed too, so a dot-named temporary file would also fail this check. After
    // two writes, the folder must hold only the ini file.
    EXPECT_EQ(QDir(station.path()).entryList(QDir::Files | QDir::Hidden), QStringList{u("DatabaseLocation.ini")})
        << "no temporary file left behind";

    // When the station folder does not exist, the write returns false rather than creating the
    // folder.
    EXPECT_FALSE(writeDatabaseLocation(station.file(u("missing-folder")), sqlite));
}

TEST(DatabaseLocationFile, ParsesHandEditedFilesAndNamesTheBadLine)
{
    DatabaseLocation server;
    server.server = address("db", 5432, "c", "vexa");
    const DatabaseLocation sqlite;
    // badLine counts from 1 and is 0 when no single line is at fault, as with an empty file or one
    // holding only comments. The cases refuse: a second Database= line, an unknown key or a
    // section header, a line without '=', and bytes that are not UTF-8 or that hold a NUL. In
    // each, urlError stays None; it is set only when a Database= value is parsed as a URL and
    // refused. A file without a final newline still parses.
    const struct {
        QByteArray bytes;
        std::optional<DatabaseLocation> expected;
        int badLine;
        PgUrlError urlError;
    } cases[] = {
        {"Database=sqlite\n", sqlite, 0, PgUrlError::None},
        // an editor's byte order mark, CR LF, blanks, comments, any letter case of the key and of sqlite
        {"\xEF\xBB\xBF; where\r\n\r\n  database = SQLite  \r\n# end\r\n", sqlite, 0, PgUrlError::None},
        {"# x\nDatabase=postgresql://vexa@db/c", server, 0, PgUrlError::None},
        {"", std::nullopt, 0, PgUrlError::None},
        {"; only a comment\n", std::nullopt, 0, PgUrlError::None},
        {"Database=sqlite\nDatabase=sqlite\n", std::nullopt, 2, PgUrlError::None},
        {"Host=db\nDatabase=sqlite\n", std::nullopt, 1, PgUrlError::None},
        {"[ChartTable]\nDatabase=sqlite\n", std::nullopt, 1, PgUrlError::None},
        {"Database sqlite\n", std::nullopt, 1, PgUrlError::None},
        {"Database=\n", std::nullopt, 1, PgUrlError::NotPostgresUrl},
        {"; ok\n\nDatabase=postgresql://vexa:pw@db/c\n", std::nullopt, 3, PgUrlError::PasswordGiven},
        {"; ok\nDatabase=\xFF\n", std::nullopt, 2, PgUrlError::None},
        {QByteArray("Database=sqlite\0\n", 17), std::nullopt, 1, PgUrlError::None},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.bytes.toStdString());
        // Both outputs start at values the parser does not leave behind, so the checks prove they
        // were written. badLine is checked only for failures.
        int badLine = -1;
        PgUrlError urlError = PgUrlError::BadHost;
        const std::optional<DatabaseLocation> parsed = parseDatabaseLocation(c.bytes, &badLine, &urlError);
        EXPECT_EQ(parsed.has_value(), c.expected.has_value());
        // For files that parse, only the server part is compared; an empty server stands for
        // SQLite.
        if (parsed && c.expected) {
            EXPECT_EQ(show(parsed->server), show(c.expected->server));
        }
        if (!c.expected) {
            EXPECT_EQ(badLine, c.badLine);
        }
        EXPECT_EQ(int(urlError), int(c.urlError));
    }
}

TEST(DatabaseLocationFile, ADamagedFileIsSaidWithItsLineAndNeverTakenForTheDefault)
{
    TempFolder station;
    const QString path = QDir(station.path()).filePath(u("DatabaseLocation.ini"));

    // A password in the URL: the state is Unreadable, not a fallback. The message holds the line
    // number (2) and the path, then a space, then the URL error text.
    station.write(u("DatabaseLocation.ini"), "; ok\nDatabase=postgresql://vexa:pw@db/c\n");
    DatabaseLocationRead read = readDatabaseLocation(station.path());
    EXPECT_EQ(read.state, DatabaseLocationRead::State::Unreadable);
    EXPECT_EQ(read.problem, u("カルテ台帳の場所のファイルの2行目を読めません：") + path + u(" ")
                                + pgUrlErrorText(PgUrlError::PasswordGiven));

    // A file that exists but has no Database= line is Unreadable, not Missing. The reader
    // therefore does not fall back to the SQLite default as it does when no file exists.
    station.write(u("DatabaseLocation.ini"), "; nothing else\n");
    read = readDatabaseLocation(station.path());
    EXPECT_EQ(read.state, DatabaseLocationRead::State::Unreadable);
    EXPECT_EQ(read.problem, u("カルテ台帳の場所のファイルに Database= の行がありません：") + path);

    // The file is one byte over the limit and is all ';'. As a single comment line it would be
    // reported as lacking a Database= line. It gets the load message instead, so the size is
    // refused before any parsing.
    station.write(u("DatabaseLocation.ini"), QByteArray(kDatabaseLocationMaxBytes + 1, ';'));
    read = readDatabaseLocation(station.path());
    EXPECT_EQ(read.state, DatabaseLocationRead::State::Unreadable);
    EXPECT_EQ(read.problem, u("カルテ台帳の場所のファイルを読み込めません：") + path);

    // A folder in place of the file fails to load and gets the same message as an oversized file.
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QDir().mkdir(path));
    read = readDatabaseLocation(station.path());
    EXPECT_EQ(read.state, DatabaseLocationRead::State::Unreadable);
    EXPECT_EQ(read.problem, u("カルテ台帳の場所のファイルを読み込めません：") + path);
}
