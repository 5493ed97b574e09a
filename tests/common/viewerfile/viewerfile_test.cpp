// ViewerFile.dat: the record byte for byte, its check, the cipher against
// the openssl command, the key file, and reading damaged files.
#include "common/viewerfile/opensslcheck.h"
#include "support/qtprint.h"
#include "support/tempfolder.h"
#include "text/cp932.h"
#include "viewerfile/viewerentries.h"
#include "viewerfile/viewerfile.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace vexa;
using vexa::test::TempFolder;

namespace {

// Encodes UTF-8 test text as code page 932, the byte form the record stores.
QByteArray cp(const char *utf8)
{
    return text::toCp932(QString::fromUtf8(utf8));
}

// A short string slot written by hand from the file's layout table.
void place(QByteArray &record, int offset, const QByteArray &text)
{
    // The slot's first byte is the text length and the text follows it. The record starts
    // zero-filled, so the rest of the slot stays zero.
    record[offset] = static_cast<char>(text.size());
    for (int i = 0; i < text.size(); ++i)
        record[offset + 1 + i] = text[i];
}

// Only users 0, 2 and 4 are filled; users 1 and 3 keep their defaults, so their slots in the built
// record must stay all zero.
ViewerRecord sampleRecord()
{
    ViewerRecord r;
    r.version = "Viewer V1";
    r.basePath = "/srv/charts";
    r.front = {"P", "Q", "R", "S"};
    r.back = {"p", "q", "r", "s"};
    r.users[0] = {"1001", "pass"};
    r.users[2] = {"0007", cp("ひみつ")};
    r.users[4] = {"99999999", ""};
    return r;
}

} // namespace

TEST(ViewerRecord, IsLaidOutByteForByte)
{
    // 326 bytes is the whole record; every byte not placed below must be zero.
    QByteArray expected(326, '\0');
    place(expected, 0, "Viewer V1");
    place(expected, 11, "/srv/charts");
    // L1Front, L1Back, L2Front, L2Back, ... at 62, 75, 88, ...
    const QByteArray levels[8] = {"P", "p", "Q", "q", "R", "r", "S", "s"};
    // Eight level slots of 13 bytes each (a length byte and 12 text bytes) alternate front and
    // back for each level, from 62 up to 166.
    for (int i = 0; i < 8; ++i)
        place(expected, 62 + 13 * i, levels[i]);
    // Each user takes 32 bytes: an 11-byte number slot, then a 21-byte password slot. User k
    // therefore starts at 166 + 32k, so user 2 is at 230 and user 4 at 294, and the last password
    // slot ends exactly at 326.
    place(expected, 166, "1001");
    place(expected, 177, "pass");
    place(expected, 230, "0007");
    place(expected, 241, cp("ひみつ"));
    place(expected, 294, "99999999");

    const QByteArray built = buildViewerRecord(sampleRecord());
    EXPECT_EQ(built, expected);
    // Parsing the built bytes gives the same record back, so reading follows the same layout as
    // writing.
    EXPECT_EQ(parseViewerRecord(built), sampleRecord());
}

TEST(ViewerRecord, CutsTextsToTheirSlotsOnCharacterBoundaries)
{
    ViewerRecord r;
    r.version = "Viewer V1 and more";
    r.basePath = QByteArray(60, 'b');
    r.front[0] = "ABCDEFGHIJKLMN";             // 14 bytes into 12
    r.back[3] = "a" + cp("あいうえおか");       // 13 bytes: the last character does not fit whole
    // An 11-digit number and a 25-byte password overflow their 10-byte and 20-byte slots.
    r.users[1] = {"12345678901", QByteArray(25, 'x')};
    const ViewerRecord back = parseViewerRecord(buildViewerRecord(r));
    // The version slot holds 10 bytes, so the text ends with the blank after V1.
    EXPECT_EQ(back.version, "Viewer V1 ");
    EXPECT_EQ(back.basePath, QByteArray(50, 'b'));
    EXPECT_EQ(back.front[0], "ABCDEFGHIJKL");
    // "a" plus five double-byte characters makes 11 bytes; a sixth character would need bytes 12
    // and 13, past the 12-byte capacity.
    EXPECT_EQ(back.back[3], "a" + cp("あいうえお"));
    EXPECT_EQ(back.users[1].number, "1234567890");
    EXPECT_EQ(back.users[1].password, QByteArray(20, 'x'));
    // Nothing spills into the next slot.
    EXPECT_EQ(back.back[0], "");
    EXPECT_EQ(back.users[2].number, "");
}

TEST(ViewerRecord, ReadsDamagedSlotsWithinBounds)
{
    QByteArray plain = buildViewerRecord(sampleRecord());
    plain[11] = char(200);   // base path length beyond its 50-byte capacity
    plain[305] = char(255);  // the last slot, whose text would run past the record
    const ViewerRecord r = parseViewerRecord(plain);
    // The length byte is capped at the slot's capacity of 50 rather than followed past it.
    EXPECT_EQ(r.basePath.size(), 50);
    // 255 is capped at the password capacity of 20, which ends exactly at the record's last byte.
    EXPECT_EQ(r.users[4].password.size(), 20);
    // A short input reads as if zero-filled.
    const ViewerRecord cut = parseViewerRecord(buildViewerRecord(sampleRecord()).left(20));
    EXPECT_EQ(cut.version, "Viewer V1");
    // The first 20 bytes keep the base path's length byte, 11, and its first 8 text bytes. The 3
    // missing bytes read as zeros while the length still counts 11.
    EXPECT_EQ(cut.basePath, QByteArray("/srv/cha\0\0\0", 11));
    EXPECT_EQ(cut.users[0].number, "");
    // Empty input yields the default record.
    EXPECT_EQ(parseViewerRecord(QByteArray()).version, "");
}

TEST(ViewerRecord, MatchesUsersByteForByte)
{
    ViewerRecord r;
    r.users[0] = {"", ""};             // unused slot: never matches, even typed empty
    r.users[1] = {"100", ""};          // no password
    r.users[2] = {"200", "first"};
    r.users[3] = {"200", "second"};    // the same number twice
    r.users[4] = {"0300", cp("パス")};
    struct Case {
        QByteArray number, password;
        int slot;
    };
    const Case cases[] = {
        {"", "", -1},
        {"100", "", 1},
        {"100", "x", -1},
        {"200", "first", 2},
        {"200", "second", 3},
        {"200", "First", -1},   // no case folding
        {" 200", "first", -1},  // no trimming
        {"0300", cp("パス"), 4},
        {"300", cp("パス"), -1}, // leading zeros are part of the number
    };
    // The result is the index of the slot whose number and password both equal the given bytes, or
    // -1 when none does. The two users with number 200 are told apart by password alone.
    for (const Case &c : cases)
        EXPECT_EQ(matchViewerUser(r, c.number, c.password), c.slot) << c.number.toStdString();
}

TEST(ViewerEntries, CheckUsersThenBasePath)
{
    // Only slot 0 gets a user. The other four numbers stay empty, and the check skips slots with
    // an empty number.
    auto entries = [](QString number, QString password, QString base = "abc") {
        ViewerEntries e;
        e.numbers[0] = number;
        e.passwords[0] = password;
        e.basePath = base;
        return e;
    };
    struct Case {
        ViewerEntries entries;
        ViewerCheck::Status status;
    };
    using S = ViewerCheck::Status;
    // Passwords may take up to 18 bytes in code page 932, counting double-byte characters twice,
    // although the slot holds 20. A base path of two bytes, such as "ab" or "あ", is refused, while
    // three bytes pass.
    const Case cases[] = {
        {entries("1", ""), S::Passed},
        {entries("99999999", ""), S::Passed},
        {entries("007", ""), S::Passed},
        {entries(" 12", ""), S::Passed},           // leading blanks read as the platform reads them
        {entries("0x10", ""), S::Passed},
        {entries("0", ""), S::BadUser},
        {entries("-1", ""), S::BadUser},
        {entries("100000000", ""), S::BadUser},
        {entries("12a", ""), S::BadUser},
        {entries("12 ", ""), S::BadUser},
        {entries("1", QString(18, 'p')), S::Passed},
        {entries("1", QString(19, 'p')), S::BadUser},
        {entries("1", QString::fromUtf8("あいうえおかきくけ")), S::Passed},     // 9 double-byte: 18 bytes
        {entries("1", QString::fromUtf8("あいうえおかきくけこ")), S::BadUser},  // 20 bytes
        {entries("", QString(40, 'p')), S::Passed}, // a user without a number is not checked
        {entries("", "", "ab"), S::BadBasePath},
        {entries("", "", QString::fromUtf8("あ")), S::BadBasePath},
        {entries("", "", QString::fromUtf8("あa")), S::Passed},
        {entries("0", "", "ab"), S::BadUser},         // users come first
    };
    for (const Case &c : cases)
        EXPECT_EQ(checkViewerEntries(c.entries).status, c.status)
            << c.entries.numbers[0].toStdString() << " / " << c.entries.passwords[0].toStdString() << " / "
            << c.entries.basePath.toStdString();

    ViewerEntries several;
    several.numbers = {"1", "", "2", "0", "x"};
    several.basePath = "abc";
    // check.user is the zero-based slot of the first bad number. Slot 0 passes, slot 1 is empty
    // and skipped, slot 2 passes, and slot 3 holds 0, so the bad x in slot 4 is never reported.
    const ViewerCheck check = checkViewerEntries(several);
    EXPECT_EQ(check.status, S::BadUser);
    EXPECT_EQ(check.user, 3);
}

TEST(ViewerEntries, BuildTheRecordAsTyped)
{
    ViewerEntries e;
    e.numbers = {"0012", "", "", "", ""};
    e.passwords = {"pw", "kept", "", "", ""};
    e.basePath = QString::fromUtf8("/カルテ");
    // The level texts come as separate arguments, not from the entries, and the version is filled
    // in as "Viewer V1".
    const ViewerRecord r = viewerRecordOf(e, {"A", "B", "C", "D"}, {"a", "b", "c", "d"});
    EXPECT_EQ(r.version, "Viewer V1");
    EXPECT_EQ(r.basePath, cp("/カルテ"));
    EXPECT_EQ(r.front[3], "D");
    EXPECT_EQ(r.back[1], "b");
    EXPECT_EQ(r.users[0].number, "0012");
    // An empty number gives an unused slot; its password is still copied.
    EXPECT_EQ(r.users[1].number, "");
    EXPECT_EQ(r.users[1].password, "kept");
    // Round trip through the bytes: the entries read back exactly as typed, including the leading
    // zeros of 0012 and the Japanese base path.
    const ViewerEntries back = viewerEntriesOf(parseViewerRecord(buildViewerRecord(r)));
    EXPECT_EQ(back.numbers, e.numbers);
    EXPECT_EQ(back.passwords, e.passwords);
    EXPECT_EQ(back.basePath, e.basePath);
}

TEST(ViewerCipher, AgreesWithTheOpensslCommandBothWays)
{
    const ViewerKey key = test::repeatedBlockKey();
    ASSERT_TRUE(isValidViewerKey(key));
    const QByteArray plain = buildViewerRecord(sampleRecord());

    const test::ToolRun enc = test::opensslBfCfb(plain, key, false);
    ASSERT_TRUE(test::succeeded(enc));
    // Encryption is compared byte for byte with openssl's output; then each side decrypts the
    // other's ciphertext.
    EXPECT_EQ(viewerEncrypt(plain, key), enc.out);

    const QByteArray ours = viewerEncrypt(plain, key);
    const test::ToolRun dec = test::opensslBfCfb(ours, key, true);
    ASSERT_TRUE(test::succeeded(dec));
    EXPECT_EQ(dec.out, plain);
    EXPECT_EQ(viewerDecrypt(enc.out, key), plain);
}

TEST(ViewerCipher, UsesEveryKeyByteAndTheInitialVector)
{
    const ViewerKey key = builtInViewerKey();
    ASSERT_TRUE(isValidViewerKey(key));
    const QByteArray plain = buildViewerRecord(sampleRecord());
    const QByteArray cipher = viewerEncrypt(plain, key);
    // Cipher feedback adds no padding, so the ciphertext is exactly the record's 326 bytes.
    ASSERT_EQ(cipher.size(), 326);
    EXPECT_NE(cipher, plain);
    EXPECT_EQ(viewerDecrypt(cipher, key), plain);

    ViewerKey lastByte = key;
    // Changing byte 39, the last of the 40 key bytes, must change the output. The 16-byte openssl
    // comparison cannot show this.
    lastByte.key[39] = lastByte.key[39] == 'a' ? 'b' : 'a';
    EXPECT_NE(viewerEncrypt(plain, lastByte), cipher);
    ViewerKey otherIv = key;
    // In the same way, changing the last of the 8 iv bytes must change the output.
    otherIv.iv[7] = otherIv.iv[7] == 'a' ? 'b' : 'a';
    EXPECT_NE(viewerEncrypt(plain, otherIv), cipher);
    // Cipher feedback: byte k depends on the bytes before it only.
    QByteArray changed = plain;
    changed[325] = 'x';
    EXPECT_EQ(viewerEncrypt(changed, key).left(325), cipher.left(325));

    // A key too short to be valid yields an empty result rather than a ciphertext.
    EXPECT_TRUE(viewerEncrypt(plain, ViewerKey{"short", "12345678"}).isEmpty());
}

TEST(ViewerKeyFile, IsReadOrRefused)
{
    TempFolder folder;
    // No key file: the built-in pair.
    ViewerKeySource none = loadViewerKey(folder.path());
    EXPECT_EQ(none.status, ViewerKeySource::Status::BuiltIn);
    EXPECT_EQ(none.key.key, builtInViewerKey().key);

    struct Case {
        QByteArray text;
        bool valid;
    };
    const QByteArray key = "TestKeyBTestKeyBTestKeyBTestKeyBTestKeyB";
    // Key files hold key= and iv= lines. Comment lines starting with #, blank lines, CR LF endings
    // and blanks around names and values are allowed. The key must be 40 letters and the iv 8
    // characters without blanks, and a second key line or a mode line refuses the file.
    const Case cases[] = {
        {"key=" + key + "\niv=iv#4Tst8\n", true},
        {"# clinic key\r\n\r\n  key = " + key + "  \r\niv=iv#4Tst8", true},
        {"key=" + key + "\n", false},                          // no iv
        {"key=" + key.left(39) + "\niv=iv#4Tst8\n", false},    // 39 letters
        {"key=" + key.left(39) + "1\niv=iv#4Tst8\n", false},   // not a letter
        {"key=" + key + "\niv=iv#4Ts8\n", false},              // 7 characters
        {"key=" + key + "\niv=iv 4Tst8\n", false},             // a blank in the iv
        {"key=" + key + "\niv=iv#4Tst8\nkey=" + key + "\n", false}, // a second key
        {"key=" + key + "\niv=iv#4Tst8\nmode=cfb\n", false},
        {QByteArray(5000, '#'), false},
    };
    for (const Case &c : cases) {
        folder.write("ViewerFile.key", c.text);
        const ViewerKeySource source = loadViewerKey(folder.path());
        EXPECT_EQ(source.ok(), c.valid) << c.text.left(80).toStdString();
        if (c.valid) {
            EXPECT_EQ(source.status, ViewerKeySource::Status::FromFile);
            EXPECT_EQ(source.key.key, key);
            EXPECT_EQ(source.key.iv, "iv#4Tst8");
        } else {
            EXPECT_EQ(source.status, ViewerKeySource::Status::Invalid);
            // A refused file's problem text names the key file's full path.
            EXPECT_TRUE(viewerKeyProblemText(source).contains(folder.file("ViewerFile.key")));
        }
    }
    // loadViewerKeyFile reads one given path, and a missing file there is Unreadable.
    // loadViewerKey on a folder without a key file instead falls back to the built-in key.
    EXPECT_EQ(loadViewerKeyFile(folder.file("absent.key")).status, ViewerKeySource::Status::Unreadable);

    // A fresh key file reads back as what was made.
    const ViewerKey fresh = randomViewerKey();
    EXPECT_TRUE(isValidViewerKey(fresh));
    // viewerKeyFileText writes the same format that loadViewerKey accepts, so a random key
    // survives the trip through the file.
    folder.write("ViewerFile.key", viewerKeyFileText(fresh));
    EXPECT_EQ(loadViewerKey(folder.path()).key.key, fresh.key);
    EXPECT_EQ(loadViewerKey(folder.path()).key.iv, fresh.iv);
}

TEST(ViewerFile, WritesAndReadsTheEncryptedRecord)
{
    TempFolder folder;
    const ViewerKey key = builtInViewerKey();
    const QString path = folder.file("ViewerFile.dat");
    ASSERT_TRUE(writeViewerFile(path, sampleRecord(), key));
    const QByteArray content = folder.read("ViewerFile.dat");
    EXPECT_EQ(content.size(), 326);
    // The version text must not appear in plain form anywhere in the file.
    EXPECT_FALSE(content.contains("Viewer V1"));
    const ViewerFileRead read = readViewerFile(path, key);
    ASSERT_EQ(read.status, ViewerFileRead::Status::Ok);
    EXPECT_EQ(read.record, sampleRecord());

    // Bytes after the record are not read.
    folder.write("long.dat", content + "trailing bytes");
    EXPECT_EQ(readViewerFile(folder.file("long.dat"), key).status, ViewerFileRead::Status::Ok);

    struct Case {
        const char *what;
        QByteArray content;
    };
    QByteArray flipped = content;
    // XOR with 0x20 flips one bit of a byte inside the version slot.
    flipped[3] = char(flipped[3] ^ 0x20);
    const Case damaged[] = {
        {"empty", QByteArray()},
        {"cut after the version", content.left(20)},
        {"one byte short", content.left(325)},
        {"a changed version byte", flipped},
        {"plain text", buildViewerRecord(sampleRecord())},
    };
    for (const Case &c : damaged) {
        folder.write("damaged.dat", c.content);
        // Every damaged content is reported as BadVersion, including a file just one byte short
        // whose version bytes are intact.
        EXPECT_EQ(readViewerFile(folder.file("damaged.dat"), key).status, ViewerFileRead::Status::BadVersion) << c.what;
    }
    // A wrong key decrypts to a wrong version and is reported the same way as damage.
    EXPECT_EQ(readViewerFile(path, test::repeatedBlockKey()).status, ViewerFileRead::Status::BadVersion);
    EXPECT_EQ(readViewerFile(folder.file("absent.dat"), key).status, ViewerFileRead::Status::CannotRead);
    // A folder given as the file path cannot be read and gives CannotRead, like a missing file.
    EXPECT_EQ(readViewerFile(folder.path(), key).status, ViewerFileRead::Status::CannotRead);
}
