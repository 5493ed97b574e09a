/*
 * Tests the settings object: its table of 71 named values, the defaults built at construction, the
 * byte layout of its cover records, the load rules for each kind of value, saving, reading and
 * assigning values as text by name, and the numbered families of values. Load and save run through
 * two backends. MemorySettingsBackend has switches for a missing key, a key that cannot be opened
 * and a value that fails to write. RegistryFileBackend writes a real file in a temporary folder.
 * Most checks compare against vexa::test::nonDefaultSettings(), which differs from the defaults in
 * all 71 values, using differingValues, which lists the names of values that differ.
 */
#include "settings/registory.h"
#include "settings/registryfilebackend.h"
#include "support/qtprint.h"
#include "support/tempfolder.h"
#include "settingshelpers.h"

#include <QDir>
#include <gtest/gtest.h>

#include <bit>
#include <functional>
#include <set>

using namespace vexa;
using vexa::test::TempFolder;

namespace {

// The spaces only group fields for the reader and are removed before decoding; "90000000 48000000"
// gives 8 bytes.
QByteArray hexBytes(const char *spaced)
{
    return QByteArray::fromHex(QByteArray(spaced).replace(' ', ""));
}

// Copies exactly kSize bytes, so comparisons cover the whole record, including bytes no field
// uses.
QByteArray recordBytes(const CoverTextRecord &r)
{
    return QByteArray(reinterpret_cast<const char *>(r.bytes.data()), CoverTextRecord::kSize);
}

// Same as the text record overload, for the 12-byte QR record (left, top, module size).
QByteArray recordBytes(const CoverQrRecord &r)
{
    return QByteArray(reinterpret_cast<const char *>(r.bytes.data()), CoverQrRecord::kSize);
}

// Builds a DWord raw value lowest byte first, e.g. 2 gives 02 00 00 00 and 0xFFFFFFFD gives FD FF
// FF FF.
RawValue dword(quint32 v)
{
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i)
        b[i] = static_cast<char>(v >> (8 * i));
    return {RegType::DWord, b};
}

} // namespace

// The five kind counts add up to 25+10+23+2+11 = 71, so every value has one of these kinds. The
// set of names also holds 71, so no name repeats.
TEST(SettingsTable, ListsTheSeventyOneValuesInStoreOrder)
{
    const auto table = settingsTable();
    ASSERT_EQ(table.size(), 71u);
    EXPECT_STREQ(table.front().name, "FolderClear");
    EXPECT_STREQ(table[18].name, "ScannerDir");
    EXPECT_STREQ(table[29].name, "PrintDensity");
    EXPECT_STREQ(table[34].name, "lblIdno");
    EXPECT_STREQ(table[44].name, "QRCodeImage");
    EXPECT_STREQ(table.back().name, "DBRegist");
    EXPECT_EQ(table[34].recordLength, 50);
    EXPECT_EQ(table[44].recordLength, 12);
    std::map<SettingKind, int> kinds;
    std::set<std::string> names;
    for (const SettingInfo &info : table) {
        ++kinds[info.kind];
        names.insert(info.name);
    }
    EXPECT_EQ(names.size(), 71u);
    EXPECT_EQ(kinds[SettingKind::Boolean], 25);
    EXPECT_EQ(kinds[SettingKind::Integer], 10);
    EXPECT_EQ(kinds[SettingKind::Text], 23);
    EXPECT_EQ(kinds[SettingKind::Real], 2);
    EXPECT_EQ(kinds[SettingKind::Record], 11);
}

// The 50 bytes add up as 4 x, 4 y, 1 print flag, 1 charset, 4 colour, 1 name length, a 30-byte
// name field, 4 size and 1 style. The name fills 15 of its 30 bytes.
TEST(SettingsDefaults, RecordsHoldTheirExactBytes)
{
    const TRegistory s;
    // x 144, y 72, print 1, charset 128, colour FF000008, font name length 15
    // and "ＭＳ Ｐゴシック" in Shift-JIS, 15 unused bytes, size 9, style 0.
    EXPECT_EQ(recordBytes(s.lblIdno),
              hexBytes("90000000 48000000 01 80 080000FF 0F 826C 8272 20 826F 8353 8356 8362 834E"
                       "000000000000000000000000000000 09000000 00"));
    // labelAddress differs from lblIdno only in its position (x 0xE8 = 232, y 0xCD = 205); font,
    // colour, size and style bytes are the same.
    EXPECT_EQ(recordBytes(s.labelAddress).left(8), hexBytes("E8000000 CD000000"));
    EXPECT_EQ(recordBytes(s.labelAddress).mid(8), recordBytes(s.lblIdno).mid(8));
    EXPECT_EQ(recordBytes(s.QRCodeImage), hexBytes("40000000 48000000 02000000"));

    // The colour reads back as a signed 32-bit value, so 0xFF000008 compares as a negative qint32.
    EXPECT_EQ(s.lblIdno.colour(), static_cast<qint32>(0xFF000008u));
    EXPECT_EQ(s.lblIdno.fontName(), QStringLiteral(u"ＭＳ Ｐゴシック"));
    EXPECT_EQ(s.lblBirth.y(), 176);
    EXPECT_EQ(s.labelSex.x(), 232);
}

// Each of the five folder texts starts as QDir::homePath() of the running user, not as a fixed
// path.
TEST(SettingsDefaults, FolderValuesStartAtTheHomeFolder)
{
    TRegistory s;
    for (QString *folder : {&s.ScannerDir, &s.Target, &s.FileOpenDir, &s.CsvFolder, &s.LogOutFolder})
        EXPECT_EQ(*folder, QDir::homePath());
    EXPECT_EQ(s.VolNo, QStringLiteral("0"));
    EXPECT_TRUE(s.DBRegist);
    EXPECT_EQ(s.PanelDensity, 76.2);
    EXPECT_EQ(s.ShowImage, 5);

    // SetDefaults brings back what construction gave.
    TRegistory changed = vexa::test::nonDefaultSettings();
    EXPECT_EQ(vexa::test::differingValues(changed, s).size(), 71);
    changed.SetDefaults();
    EXPECT_TRUE(vexa::test::differingValues(changed, s).isEmpty());
}

// Filling with 0xEE first shows which bytes a setter leaves alone. The 25 unused bytes of the name
// field keep EE after "Arial" sets length 05. setX(-2) stores two's complement FEFFFFFF, and
// kBold|kUnderline stores 05.
TEST(SettingsRecords, SettersWriteLittleEndianFieldsAndLeaveOtherBytes)
{
    CoverTextRecord r;
    r.bytes.fill(0xEE);
    r.setX(-2);
    r.setY(0x01020304);
    r.setPrint(false);
    r.setCharset(1);
    r.setColour(0x00FF8040);
    r.setFontName(QStringLiteral("Arial"));
    r.setFontSize(12);
    r.setStyle(CoverTextRecord::kBold | CoverTextRecord::kUnderline);
    EXPECT_EQ(recordBytes(r), hexBytes("FEFFFFFF 04030201 00 01 4080FF00 05 417269616C"
                                       "EEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEE 0C000000 05"));

    // A long name is cut at 30 bytes without splitting a character.
    r.setFontName(QString(14, QChar(u'あ')) + QStringLiteral("abc"));
    EXPECT_EQ(r.bytes[14], 30);
    EXPECT_EQ(r.fontName(), QString(14, QChar(u'あ')) + QStringLiteral("ab"));
    r.setFontName(QString(16, QChar(u'あ')));
    EXPECT_EQ(r.bytes[14], 30);
    EXPECT_EQ(r.fontName(), QString(15, QChar(u'あ')));

    // A stored length byte beyond the field reads no further than the field.
    r.bytes[14] = 0xFF;
    EXPECT_EQ(r.fontName().size(), 15);

    // The QR record keeps three signed little-endian 32-bit fields: top -1 is FFFFFFFF, and a
    // module size of 300 is 0x12C, stored as 2C010000.
    CoverQrRecord q;
    q.setLeft(1);
    q.setTop(-1);
    q.setModuleSize(300);
    EXPECT_EQ(recordBytes(q), hexBytes("01000000 FFFFFFFF 2C010000"));
    EXPECT_EQ(q.top(), -1);
    EXPECT_EQ(q.moduleSize(), 300);
}

// ---- load rules, through settings files -----------------------------------

namespace {

// A settings file written from the non-default object, with one value's
// lines replaced by others (or just removed).
class SettingsFile {
public:
    // Each instance has its own temporary folder. The file is written by the real file backend
    // from the non-default settings, and its text is kept for editing.
    SettingsFile()
    {
        TRegistory s = vexa::test::nonDefaultSettings();
        RegistryFileBackend backend(path());
        EXPECT_TRUE(s.Save(backend).ok());
        text_ = QString::fromUtf8(folder_.read(QStringLiteral("s.reg")));
    }
    QString path() const { return folder_.file(QStringLiteral("s.reg")); }

    // The match is the exact, case-sensitive prefix "name"=. The loop skips every continuation
    // line ending in a backslash, so a multi-line hex record is removed whole. The replacement
    // goes where the old lines stood, and an empty replacement just removes the value.
    void replace(const QString &name, const QString &lines)
    {
        QStringList out;
        const QStringList in = text_.split(u'\n');
        const QString start = u'"' + name + QStringLiteral("\"=");
        for (qsizetype i = 0; i < in.size(); ++i) {
            if (!in[i].startsWith(start)) {
                out << in[i];
                continue;
            }
            while (in[i].endsWith(u'\\'))  // continued hex lines
                ++i;
            if (!lines.isEmpty())
                out << lines;
        }
        text_ = out.join(u'\n');
    }
    // The edited text is written back on every call, so edits made after an earlier load take
    // effect.
    TRegistory load(SettingsLoadResult *result = nullptr)
    {
        folder_.write(QStringLiteral("s.reg"), text_.toUtf8());
        RegistryFileBackend backend(path());
        TRegistory s;  // as at start: a missing record keeps its default
        const SettingsLoadResult r = s.Load(backend);
        if (result)
            *result = r;
        return s;
    }
    const QString &text() const { return text_; }

private:
    TempFolder folder_;
    QString text_;
};

} // namespace

// Each case edits one value of a file saved from the non-default settings. An allDefaults case
// expects ValueFailed naming that value, and every value then at its default. Any other case
// expects Loaded, with only the edited value allowed to differ from what was stored, and that
// value is checked by the case's own function.
TEST(SettingsLoad, DamagedValuesFollowTheRulesOfTheirKind)
{
    const TRegistory stored = vexa::test::nonDefaultSettings();
    const TRegistory defaults;
    // Expected result of a 3-byte record: bytes 0 to 2 become 01 02 03 and the other 47 keep
    // lblName's default bytes.
    CoverTextRecord lblNameFirst3 = defaults.lblName;
    lblNameFirst3.bytes[0] = 1;
    lblNameFirst3.bytes[1] = 2;
    lblNameFirst3.bytes[2] = 3;
    // Expected result of the 8-byte hex(b) record: bytes 0 to 7 become A0 to A7 and the rest keep
    // their defaults.
    CoverTextRecord lblNameQword = defaults.lblName;
    for (int i = 0; i < 8; ++i)
        lblNameQword.bytes[i] = static_cast<std::uint8_t>(0xA0 + i);

    struct Case {
        const char *what;
        QString name;                 // the value whose lines are replaced
        QString lines;                // replacement; empty removes the value
        bool allDefaults;             // whole load falls back, naming `name`
        std::function<void(const TRegistory &)> check;  // the replaced value, when loaded
    };
    // Wraps a generic lambda as a std::function, so it fits the check field in the
    // brace-initialised array.
    const auto loaded = [](auto check) { return std::function<void(const TRegistory &)>(check); };
    // Fifty "00," plus a final "00" make 51 bytes, one more than lblName's 50-byte record.
    const QString hex51 = QStringLiteral("00,").repeated(50) + QStringLiteral("00");
    const Case cases[] = {
        {"Boolean deleted by hand", "DBRegist", "", true, {}},
        {"Boolean marked deleted", "DBRegist", R"("DBRegist"=-)", true, {}},
        {"Boolean as binary", "WriteDate", R"("WriteDate"=hex:01,00,00,00)", true, {}},
        {"Boolean 2 reads true", "FolderClear", R"("FolderClear"=dword:00000002)", false,
         loaded([](const TRegistory &s) { EXPECT_TRUE(s.FolderClear); })},
        {"Integer as string", "Quality", R"("Quality"="80")", true, {}},
        {"Integer as binary", "Quality", R"("Quality"=hex:50,00,00,00)", true, {}},
        {"Integer as hex(4) is a dword", "Quality", R"("Quality"=hex(4):5a,00,00,00)", false,
         loaded([](const TRegistory &s) { EXPECT_EQ(s.Quality, 90); })},
        {"Integer of 3 bytes", "Quality", R"("Quality"=hex(4):50,00,00)", true, {}},
        {"Integer line damaged", "Quality", R"("Quality"=dword:0000005g)", true, {}},
        {"Integer negative", "PageWidth", R"("PageWidth"=dword:ffffffff)", false,
         loaded([](const TRegistory &s) { EXPECT_EQ(s.PageWidth, -1); })},
        {"Real of 7 bytes", "PrintDensity", R"("PrintDensity"=hex:00,00,00,00,00,c0,82)", true, {}},
        {"Real as dword", "PanelDensity", R"("PanelDensity"=dword:00000258)", true, {}},
        {"Real as hex(b)", "PanelDensity", R"("PanelDensity"=hex(b):00,00,00,00,00,c0,82,40)", true, {}},
        {"Text deleted reads empty", "ScannerDir", "", false,
         loaded([](const TRegistory &s) { EXPECT_EQ(s.ScannerDir, QString()); })},
        {"Text of length 0", "HPCode", R"("HPCode"=hex:)", false,
         loaded([](const TRegistory &s) { EXPECT_EQ(s.HPCode, QString()); })},
        {"Text expandable", "HPCode", R"("HPCode"=hex(2):41,00,42,00,00,00)", false,
         loaded([](const TRegistory &s) { EXPECT_EQ(s.HPCode, QStringLiteral("AB")); })},
        {"Text ends at its first NUL", "HPCode", R"("HPCode"=hex(1):41,00,00,00,42,00,00,00)", false,
         loaded([](const TRegistory &s) { EXPECT_EQ(s.HPCode, QStringLiteral("A")); })},
        {"Text as dword", "HPCode", R"("HPCode"=dword:00000001)", true, {}},
        {"Text as binary", "HPCode", R"("HPCode"=hex:41,00)", true, {}},
        {"Text as multi-string", "HPCode", R"("HPCode"=hex(7):41,00,00,00,00,00)", true, {}},
        {"Text line unterminated counts as missing", "HPCode", R"("HPCode"="1234)", false,
         loaded([](const TRegistory &s) { EXPECT_EQ(s.HPCode, QString()); })},
        {"Names ignore case", "HPCode", R"("hpcode"="77")", false,
         loaded([](const TRegistory &s) { EXPECT_EQ(s.HPCode, QStringLiteral("77")); })},
        {"Text keeps backslashes", "Target", R"("Target"="\\\\srv\\charts\\")", false,
         loaded([](const TRegistory &s) { EXPECT_EQ(s.Target, QStringLiteral(R"(\\srv\charts\)")); })},
        {"Record deleted keeps its default", "lblName", "", false,
         loaded([&](const TRegistory &s) { EXPECT_EQ(s.lblName, defaults.lblName); })},
        {"Record of 51 bytes", "lblName", QStringLiteral("\"lblName\"=hex:") + hex51, true, {}},
        {"Record shorter replaces its first bytes", "lblName", R"("lblName"=hex:01,02,03)", false,
         loaded([&](const TRegistory &s) { EXPECT_EQ(s.lblName, lblNameFirst3); })},
        {"Record of another binary kind", "lblName", R"("lblName"=hex(b):a0,a1,a2,a3,a4,a5,a6,a7)", false,
         loaded([&](const TRegistory &s) { EXPECT_EQ(s.lblName, lblNameQword); })},
        {"Record as dword", "QRCodeImage", R"("QRCodeImage"=dword:00000040)", true, {}},
        {"Record as string", "lblName", R"("lblName"="x")", true, {}},
        {"Record as expandable string", "lblName", R"("lblName"=hex(2):41,00,00,00)", true, {}},
    };

    // A fresh SettingsFile per case, so one case's edit never carries into the next. The trace
    // names the failing case in the output.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        SettingsFile file;
        file.replace(c.name, c.lines);
        SettingsLoadResult result;
        const TRegistory s = file.load(&result);
        if (c.allDefaults) {
            EXPECT_EQ(result.status, SettingsLoadResult::Status::ValueFailed);
            EXPECT_EQ(result.failedValue, c.name);
            EXPECT_EQ(vexa::test::differingValues(s, defaults), QStringList());
        } else {
            EXPECT_EQ(result.status, SettingsLoadResult::Status::Loaded);
            QStringList differing = vexa::test::differingValues(s, stored);
            // The edited value is removed from the list because it may or may not differ from the
            // stored one; the case's check decides that.
            differing.removeAll(c.name);
            EXPECT_EQ(differing, QStringList());
            if (c.check)
                c.check(s);
        }
    }
}

// A missing key and a key that cannot be opened both reset an already changed object to all
// defaults, not only a freshly built one.
TEST(SettingsLoad, MissingOrUnopenableKeyGivesDefaults)
{
    const TRegistory defaults;
    MemorySettingsBackend absent;
    TRegistory s = vexa::test::nonDefaultSettings();
    EXPECT_EQ(s.Load(absent).status, SettingsLoadResult::Status::KeyMissing);
    EXPECT_TRUE(vexa::test::differingValues(s, defaults).isEmpty());

    MemorySettingsBackend locked;
    locked.keyPresent = true;
    locked.canOpen = false;
    s = vexa::test::nonDefaultSettings();
    EXPECT_EQ(s.Load(locked).status, SettingsLoadResult::Status::KeyNotOpened);
    EXPECT_TRUE(vexa::test::differingValues(s, defaults).isEmpty());

    // An empty key: the first Boolean is missing.
    MemorySettingsBackend empty;
    empty.keyPresent = true;
    s = vexa::test::nonDefaultSettings();
    const SettingsLoadResult r = s.Load(empty);
    EXPECT_EQ(r.status, SettingsLoadResult::Status::ValueFailed);
    EXPECT_EQ(r.failedValue, QStringLiteral("FolderClear"));
    EXPECT_TRUE(vexa::test::differingValues(s, defaults).isEmpty());
    EXPECT_EQ(empty.closeCount, 1);
}

// The first assertion guards the test itself: if the non-default settings matched a default
// anywhere, that value's round trip would prove nothing.
TEST(SettingsSave, RoundTripsEveryValueExactly)
{
    const TRegistory original = vexa::test::nonDefaultSettings();
    ASSERT_EQ(vexa::test::differingValues(original, TRegistory()).size(), 71);

    MemorySettingsBackend memory;
    TRegistory copy = original;
    ASSERT_TRUE(copy.Save(memory).ok());
    EXPECT_EQ(memory.values.size(), 71u);
    EXPECT_EQ(memory.closeCount, 1);

    TempFolder folder;
    RegistryFileBackend file(folder.file(QStringLiteral("VexaFilePlus14.reg")));
    ASSERT_TRUE(copy.Save(file).ok());

    // The same checks run against the memory backend and the file backend.
    for (SettingsBackend *backend : {static_cast<SettingsBackend *>(&memory), static_cast<SettingsBackend *>(&file)}) {
        TRegistory loaded;
        EXPECT_EQ(loaded.Load(*backend).status, SettingsLoadResult::Status::Loaded);
        EXPECT_EQ(vexa::test::differingValues(loaded, original), QStringList());
        // Reals bit for bit, records byte for byte, texts as typed.
        EXPECT_EQ(std::bit_cast<quint64>(loaded.PrintDensity), std::bit_cast<quint64>(76.2));
        EXPECT_EQ(std::bit_cast<quint64>(loaded.PanelDensity), std::bit_cast<quint64>(0.1 + 0.2));
        EXPECT_EQ(loaded.lblName, original.lblName);
        EXPECT_EQ(loaded.lblName.fontName(), QStringLiteral(u"ＭＳ 明朝"));
        EXPECT_EQ(loaded.QRCodeImage, original.QRCodeImage);
        EXPECT_EQ(loaded.KeyLabel8, original.KeyLabel8);
    }
    // A Real is kept as an 8-byte Binary value holding the double's bytes in little-endian order,
    // which is what makes the bit-for-bit round trip possible.
    EXPECT_EQ(memory.values.at(QStringLiteral("PrintDensity")),
              (RawValue{RegType::Binary, hexBytes("cdcccccccc0c5340")}));
    EXPECT_EQ(memory.values.at(QStringLiteral("lblName")),
              (RawValue{RegType::Binary, recordBytes(original.lblName)}));
}

// The return of the first Save is not checked; it only fills the key with every value. Then
// FolderClear is replaced by dword 2 to see how a non-0/1 Boolean loads and saves back.
TEST(SettingsSave, WritesKindsAsThePlatformStoresThem)
{
    MemorySettingsBackend memory;
    memory.keyPresent = true;
    TRegistory().Save(memory);
    memory.values[QStringLiteral("FolderClear")] = dword(2);

    TRegistory s;
    s.FolderClear = false;
    ASSERT_EQ(s.Load(memory).status, SettingsLoadResult::Status::Loaded);
    EXPECT_TRUE(s.FolderClear);

    // A character with no code page form is written as '?' (3F) before the terminating NUL, so the
    // loss stays after reloading.
    s.HPCode = QStringLiteral(u"病院😀");  // the emoji has no code page form
    s.Quality = -3;
    ASSERT_TRUE(s.Save(memory).ok());
    EXPECT_EQ(memory.values[QStringLiteral("FolderClear")], dword(1));
    EXPECT_EQ(memory.values[QStringLiteral("Stretch")], dword(0));
    EXPECT_EQ(memory.values[QStringLiteral("Quality")], dword(0xFFFFFFFDu));
    EXPECT_EQ(memory.values[QStringLiteral("HPCode")], (RawValue{RegType::String, hexBytes("9561 8940 3F 00")}));

    ASSERT_EQ(s.Load(memory).status, SettingsLoadResult::Status::Loaded);
    EXPECT_EQ(s.HPCode, QStringLiteral(u"病院?"));
}

// PrintDensity is entry 29 of the table, so the 29 values before it (indices 0 to 28) are written
// and nothing after it. Values already written are not rolled back.
TEST(SettingsSave, StopsAtTheValueThatCannotBeWritten)
{
    MemorySettingsBackend memory;
    memory.failWritingValue = QStringLiteral("PrintDensity");
    TRegistory s;
    const SettingsSaveResult r = s.Save(memory);
    EXPECT_EQ(r.status, SettingsSaveResult::Status::ValueFailed);
    EXPECT_EQ(r.failedValue, QStringLiteral("PrintDensity"));
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(memory.closeCount, 1);  // what was written before is kept
    EXPECT_EQ(memory.values.size(), 29u);
    EXPECT_TRUE(memory.values.count(QStringLiteral("FolderClear")));
    EXPECT_TRUE(memory.values.count(QStringLiteral("ImSize")));
    EXPECT_FALSE(memory.values.count(QStringLiteral("PanelDensity")));

    // When the key cannot be opened, Save reports no value name and writes nothing.
    MemorySettingsBackend locked;
    locked.canOpen = false;
    const SettingsSaveResult silent = s.Save(locked);
    EXPECT_EQ(silent.status, SettingsSaveResult::Status::KeyNotOpened);
    EXPECT_TRUE(silent.failedValue.isEmpty());
    EXPECT_TRUE(locked.values.empty());
}

// Lookup by name is exact here: "folderclear" finds nothing, although loading from a backend
// ignores case. Records read as lowercase hex with no separators, so the 30 characters of lblIdno
// are its first 15 bytes.
TEST(SettingsText, ReadsAndAssignsValuesByName)
{
    TRegistory s;
    EXPECT_EQ(settingText(s, QStringLiteral("FolderClear")), QStringLiteral("1"));
    EXPECT_EQ(settingText(s, QStringLiteral("Stretch")), QStringLiteral("0"));
    EXPECT_EQ(settingText(s, QStringLiteral("PdfPageHeight")), QStringLiteral("1000"));
    EXPECT_EQ(settingText(s, QStringLiteral("PanelDensity")), QStringLiteral("76.2"));
    EXPECT_EQ(settingText(s, QStringLiteral("PrintDensity")), QStringLiteral("600"));
    EXPECT_EQ(settingText(s, QStringLiteral("VolNo")), QStringLiteral("0"));
    EXPECT_EQ(settingText(s, QStringLiteral("QRCodeImage")), QStringLiteral("400000004800000002000000"));
    EXPECT_EQ(settingText(s, QStringLiteral("lblIdno"))->left(30), QStringLiteral("900000004800000001800800 00ff0f").remove(u' '));
    EXPECT_EQ(settingText(s, QStringLiteral("folderclear")), std::nullopt);
    EXPECT_EQ(settingKindName(SettingKind::Record), QStringLiteral("Record"));

    // A rejected text leaves the value unchanged, so "after" is still the default. In these cases
    // Quality accepts leading space and a '$' hex prefix ("$10" is 16) but rejects 2147483648, one
    // past the 32-bit maximum. A Boolean stores "2" as 1. Record hex may contain spaces and commas
    // and may be shorter than the record, replacing only its first bytes. It is rejected with an
    // odd digit count, a non-hex digit, or 13 bytes for the 12-byte QR record.
    struct Case { const char *name; const char *text; bool accepted; const char *after; };
    const Case cases[] = {
        {"Quality", "95", true, "95"},
        {"Quality", " -7", true, "-7"},
        {"Quality", "$10", true, "16"},
        {"Quality", "12a", false, "80"},
        {"Quality", "2147483648", false, "80"},
        {"DBRegist", "0", true, "0"},
        {"DBRegist", "2", true, "1"},
        {"DBRegist", "yes", false, "1"},
        {"PanelDensity", "0.30000000000000004", true, "0.30000000000000004"},
        {"PanelDensity", "1e-3", true, "0.001"},
        {"PanelDensity", "x", false, "76.2"},
        {"HPCode", "12 34", true, "12 34"},
        {"QRCodeImage", "0a 00,00 00", true, "0a0000004800000002000000"},
        {"QRCodeImage", "0a0", false, "400000004800000002000000"},
        {"QRCodeImage", "0g", false, "400000004800000002000000"},
        {"QRCodeImage", "00000000000000000000000000", false, "400000004800000002000000"},
        {"NoSuchValue", "1", false, nullptr},
    };
    for (const Case &c : cases) {
        TRegistory t;
        const QString name = QString::fromLatin1(c.name);
        EXPECT_EQ(setSettingText(t, name, QString::fromUtf8(c.text)), c.accepted) << c.name << "=" << c.text;
        if (c.after) {
            EXPECT_EQ(settingText(t, name), QString::fromLatin1(c.after)) << c.name << "=" << c.text;
        }
    }

    // Every value's text reads back to the same value.
    const TRegistory original = vexa::test::nonDefaultSettings();
    TRegistory copy;
    for (const SettingInfo &info : settingsTable()) {
        const QString name = QString::fromLatin1(info.name);
        EXPECT_TRUE(setSettingText(copy, name, *settingText(original, name))) << info.name;
    }
    EXPECT_EQ(vexa::test::differingValues(copy, original), QStringList());
    EXPECT_EQ(std::bit_cast<quint64>(copy.PanelDensity), std::bit_cast<quint64>(original.PanelDensity));
}

// folderLevelText, keyLabel and useKeyLabel take numbers from 1 and return references that can be
// assigned. Levels run 1 to 4 and key labels 1 to 8; 0 or one past the end throws
// std::out_of_range.
TEST(SettingsFamilies, NumbersReachTheValuesOfTheirNames)
{
    TRegistory s;
    for (int level = 1; level <= TRegistory::kFolderLevels; ++level) {
        s.folderLevelText(level, LevelSide::Front) = QStringLiteral("F%1").arg(level);
        s.folderLevelText(level, LevelSide::Back) = QStringLiteral("B%1").arg(level);
    }
    for (int n = 1; n <= TRegistory::kKeyLabels; ++n) {
        s.keyLabel(n) = QStringLiteral("K%1").arg(n);
        // Marks only every third label in use (3 and 6), so a mix-up between numbers would show in
        // the read-back.
        s.useKeyLabel(n) = n % 3 == 0;
    }
    // Read back by the stored names, not through the accessors.
    for (int level = 1; level <= TRegistory::kFolderLevels; ++level) {
        EXPECT_EQ(settingText(s, QStringLiteral("L%1Front").arg(level)), QStringLiteral("F%1").arg(level));
        EXPECT_EQ(settingText(s, QStringLiteral("L%1Back").arg(level)), QStringLiteral("B%1").arg(level));
    }
    for (int n = 1; n <= TRegistory::kKeyLabels; ++n) {
        EXPECT_EQ(settingText(s, QStringLiteral("KeyLabel%1").arg(n)), QStringLiteral("K%1").arg(n));
        EXPECT_EQ(settingText(s, QStringLiteral("UseKeyLabel%1").arg(n)), QString::number(n % 3 == 0 ? 1 : 0));
    }
    const TRegistory &read = s;
    EXPECT_EQ(read.folderLevelTexts(LevelSide::Front),
              (std::array<QString, 4>{QStringLiteral("F1"), QStringLiteral("F2"), QStringLiteral("F3"),
                                      QStringLiteral("F4")}));
    EXPECT_EQ(read.folderLevelTexts(LevelSide::Back),
              (std::array<QString, 4>{QStringLiteral("B1"), QStringLiteral("B2"), QStringLiteral("B3"),
                                      QStringLiteral("B4")}));
    EXPECT_EQ(read.keyLabel(8), QStringLiteral("K8"));
    EXPECT_TRUE(read.useKeyLabel(6));

    EXPECT_THROW(s.folderLevelText(0, LevelSide::Front), std::out_of_range);
    EXPECT_THROW(s.folderLevelText(5, LevelSide::Back), std::out_of_range);
    EXPECT_THROW(s.keyLabel(0), std::out_of_range);
    EXPECT_THROW(s.keyLabel(9), std::out_of_range);
    EXPECT_THROW(s.useKeyLabel(9), std::out_of_range);
}
