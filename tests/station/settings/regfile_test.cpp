#include "settings/regfile.h"
#include "settings/registory.h"
#include "settings/registryfilebackend.h"
#include "support/filesizelimit.h"
#include "support/qtprint.h"
#include "support/tempfolder.h"
#include "settingshelpers.h"
#include "text/cp932.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <unistd.h>

using namespace vexa;
using vexa::test::TempFolder;

namespace {

const QString kFile = QStringLiteral("VexaFilePlus14.reg");
const QString kKeyLine = QStringLiteral("[HKEY_CURRENT_USER\\Software\\orbel\\VexaFilePlus14]");

QByteArray savedFile(TRegistory settings)
{
    TempFolder folder;
    RegistryFileBackend backend(folder.file(kFile));
    EXPECT_TRUE(settings.Save(backend).ok());
    return folder.read(kFile);
}

TRegistory loadBytes(const QByteArray &bytes, SettingsLoadResult *result = nullptr)
{
    TempFolder folder;
    folder.write(kFile, bytes);
    RegistryFileBackend backend(folder.file(kFile));
    TRegistory s = vexa::test::nonDefaultSettings();
    const SettingsLoadResult r = s.Load(backend);
    if (result)
        *result = r;
    return s;
}

QByteArray utf16LeWithBom(const QString &text)
{
    QByteArray bytes("\xFF\xFE", 2);
    for (const QChar c : text) {
        bytes += static_cast<char>(c.unicode() & 0xFF);
        bytes += static_cast<char>(c.unicode() >> 8);
    }
    return bytes;
}

// "xx,xx,..." for a hex value line.
QString hexList(const QByteArray &bytes)
{
    QStringList parts;
    for (const char b : bytes)
        parts << QStringLiteral("%1").arg(static_cast<quint8>(b), 2, 16, QLatin1Char('0'));
    return parts.join(u',');
}

QByteArray utf16LeZ(const QString &text)
{
    QByteArray bytes;
    for (const QChar c : text + QChar(0)) {
        bytes += static_cast<char>(c.unicode() & 0xFF);
        bytes += static_cast<char>(c.unicode() >> 8);
    }
    return bytes;
}

// Replaces the line (one line) of a value in a file's text.
QString withLine(QString text, const QString &name, const QString &line)
{
    QStringList lines = text.split(u'\n');
    for (QString &l : lines)
        if (l.startsWith(u'"' + name + QStringLiteral("\"=")))
            l = line;
    return lines.join(u'\n');
}

} // namespace

TEST(SettingsFile, IsWrittenInTheExportFormat)
{
    TRegistory s;
    s.HPCode = QStringLiteral(R"(a\b"c)");
    s.L1Front = QStringLiteral(u"前");
    s.KeyLabel1 = QStringLiteral("two\nlines");
    const QByteArray bytes = savedFile(s);
    const QString text = QString::fromUtf8(bytes);

    EXPECT_TRUE(text.startsWith(QStringLiteral("Windows Registry Editor Version 5.00\n\n") + kKeyLine
                                + QStringLiteral("\n\"FolderClear\"=dword:00000001\n\"L1Front\"=\"前\"\n")));
    EXPECT_FALSE(bytes.startsWith("\xEF\xBB\xBF"));
    EXPECT_FALSE(bytes.contains('\r'));
    EXPECT_TRUE(text.endsWith(QStringLiteral("\"DBRegist\"=dword:00000001\n\n")));
    const QStringList lines = text.split(u'\n');
    EXPECT_TRUE(lines.contains(QStringLiteral(R"("HPCode"="a\\b\"c")")));
    EXPECT_TRUE(lines.contains(QStringLiteral("\"Quality\"=dword:00000050")));
    EXPECT_TRUE(lines.contains(QStringLiteral("\"PanelDensity\"=hex:cd,cc,cc,cc,cc,0c,53,40")));
    EXPECT_TRUE(lines.contains(QStringLiteral("\"QRCodeImage\"=hex:40,00,00,00,48,00,00,00,02,00,00,00")));
    // A text with a line break cannot be quoted; it goes as hex(1).
    EXPECT_TRUE(lines.contains(QStringLiteral("\"KeyLabel1\"=hex(1):74,00,77,00,6f,00,0a,00,6c,00,69,00,6e,00,65,00,73,00,00,00")));
    // A record runs over continued lines, none longer than 80 characters.
    const qsizetype lbl = lines.indexOf(QStringLiteral("\"lblIdno\"=hex:90,00,00,00,48,00,00,00,01,80,08,00,00,ff,0f,82,6c,82,72,20,82,\\"));
    ASSERT_GE(lbl, 0);
    EXPECT_TRUE(lines[lbl + 1].startsWith(QStringLiteral("  6f,83,53,")));
    for (const QString &l : lines)
        EXPECT_LE(l.size(), 80) << l.toStdString();

    TRegistory loaded = loadBytes(bytes);
    EXPECT_EQ(vexa::test::differingValues(loaded, s), QStringList());
}

TEST(SettingsFile, WindowsExportReadsLikeOurOwnFile)
{
    const TRegistory original = vexa::test::nonDefaultSettings();
    const QByteArray own = savedFile(original);

    // What a Windows export of the same key looks like: UTF-16LE with BOM,
    // CR LF, other keys around it, comments, the folder as an expandable
    // string, a value kind we do not know, the default value, and the
    // record lines continued differently.
    QString text = QString::fromUtf8(own);
    text = withLine(text, QStringLiteral("ScannerDir"),
                    QStringLiteral("\"ScannerDir\"=hex(2):") + hexList(utf16LeZ(original.ScannerDir)));
    QStringList lines = text.split(u'\n');
    const qsizetype key = lines.indexOf(kKeyLine);
    ASSERT_GE(key, 0);
    lines.insert(key, QStringLiteral("[HKEY_CURRENT_USER\\Software\\orbel]"));
    lines.insert(key + 1, QStringLiteral("\"FolderClear\"=dword:00000007"));
    lines.insert(key + 2, QString());
    lines.insert(key + 4, QStringLiteral("@=\"\""));
    lines.insert(key + 5, QStringLiteral("; exported by hand"));
    lines.insert(key + 6, QStringLiteral("\"Window\"=hex(7):61,00,00,00,00,00"));
    lines << QStringLiteral("[HKEY_CURRENT_USER\\Software\\orbel\\VexaFilePlus14\\Sub]")
          << QStringLiteral("\"DBRegist\"=-") << QString();
    QString windows = lines.join(QStringLiteral("\r\n"));
    windows.replace(QStringLiteral(",\\\r\n  "), QStringLiteral(",\\\r\n    "));

    SettingsLoadResult result;
    const TRegistory fromWindows = loadBytes(utf16LeWithBom(windows), &result);
    EXPECT_EQ(result.status, SettingsLoadResult::Status::Loaded);
    EXPECT_EQ(vexa::test::differingValues(fromWindows, original), QStringList());
    EXPECT_EQ(fromWindows.lblIdno, original.lblIdno);

    // The same without its BOM still reads.
    EXPECT_EQ(vexa::test::differingValues(loadBytes(utf16LeWithBom(windows).mid(2)), original), QStringList());
    // And our own file with a BOM.
    EXPECT_EQ(vexa::test::differingValues(loadBytes("\xEF\xBB\xBF" + own), original), QStringList());
}

TEST(SettingsFile, ReadsOlderCodePageFiles)
{
    TRegistory original;
    original.HPCode = QStringLiteral(u"医療①");
    original.Target = QStringLiteral(u"/カルテ/保管");
    QString text = QString::fromUtf8(savedFile(original));
    text.replace(QStringLiteral("Windows Registry Editor Version 5.00"), QStringLiteral("REGEDIT4"));
    // In these files the text kinds' bytes are code page bytes too.
    text = withLine(text, QStringLiteral("Target"),
                    QStringLiteral("\"Target\"=hex(2):") + hexList(text::toCp932(original.Target) + '\0'));
    text.replace(u'\n', QStringLiteral("\r\n"));

    SettingsLoadResult result;
    const TRegistory loaded = loadBytes(text::toCp932(text), &result);
    EXPECT_EQ(result.status, SettingsLoadResult::Status::Loaded);
    EXPECT_EQ(loaded.HPCode, original.HPCode);
    EXPECT_EQ(loaded.Target, original.Target);
    EXPECT_EQ(vexa::test::differingValues(loaded, original), QStringList());
}

TEST(SettingsFile, KeepsOtherValuesOfTheKeyAndReplacesOurs)
{
    TempFolder folder;
    folder.write(kFile, QStringLiteral("Windows Registry Editor Version 5.00\r\n\r\n"
                                       "[HKEY_CURRENT_USER\\Software\\other]\r\n\"x\"=\"y\"\r\n\r\n"
                                       "[HKEY_CURRENT_USER\\Software\\orbel\\VexaFilePlus14]\r\n"
                                       "\"Extra\"=hex(7):61,00,00,00,00,00\r\n"
                                       "\"quality\"=dword:00000001\r\n"
                                       "@=\"kept\"\r\n")
                            .toUtf8());
    RegistryFileBackend backend(folder.file(kFile));
    TRegistory s;
    ASSERT_TRUE(s.Save(backend).ok());
    const QStringList lines = QString::fromUtf8(folder.read(kFile)).split(u'\n');
    const qsizetype dbRegist = lines.indexOf(QStringLiteral("\"DBRegist\"=dword:00000001"));
    ASSERT_GT(dbRegist, 73);  // header, blank, key line, then our 71 values
    EXPECT_EQ(lines[3], QStringLiteral("\"FolderClear\"=dword:00000001"));
    EXPECT_EQ(lines.mid(dbRegist + 1),
              (QStringList{QStringLiteral("\"Extra\"=hex(7):61,00,00,00,00,00"), QStringLiteral("@=\"kept\""),
                           QString(), QString()}));
    EXPECT_TRUE(lines.contains(QStringLiteral("\"Quality\"=dword:00000050")));
    EXPECT_FALSE(lines.contains(QStringLiteral("\"quality\"=dword:00000001")));
    EXPECT_FALSE(lines.contains(QStringLiteral("[HKEY_CURRENT_USER\\Software\\other]")));
    // No temporary file is left beside it.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{kFile});
}

TEST(SettingsFile, KeyIsMissingWhenTheFileSaysSo)
{
    const QByteArray own = savedFile(vexa::test::nonDefaultSettings());
    struct Case { const char *what; QByteArray bytes; };
    const Case cases[] = {
        {"empty file", QByteArray()},
        {"no header", own.mid(own.indexOf('\n') + 1)},
        {"other header", "Windows Registry Editor Version 4.00\n" + own.mid(own.indexOf('\n') + 1)},
        {"other key only", QByteArray(own).replace("VexaFilePlus14]", "VexaFilePlus13]")},
        {"key deleted at the end", own + "[-HKEY_CURRENT_USER\\Software\\orbel\\VexaFilePlus14]\n"},
    };
    for (const Case &c : cases) {
        SettingsLoadResult result;
        const TRegistory s = loadBytes(c.bytes, &result);
        EXPECT_EQ(result.status, SettingsLoadResult::Status::KeyMissing) << c.what;
        EXPECT_EQ(vexa::test::differingValues(s, TRegistory()), QStringList()) << c.what;
    }
    TempFolder folder;
    RegistryFileBackend none(folder.file(QStringLiteral("absent.reg")));
    EXPECT_FALSE(none.keyExists());
    RegistryFileBackend dir(folder.path());
    EXPECT_FALSE(dir.keyExists());
}

TEST(SettingsFile, DamagedFilesNeverCrashAndFallBackAsTheRulesSay)
{
    const TRegistory defaults;
    const QByteArray own = savedFile(vexa::test::nonDefaultSettings());

    // Cut anywhere, the file reads either completely or as all defaults.
    const TRegistory stored = vexa::test::nonDefaultSettings();
    for (qsizetype cut = 0; cut < own.size(); cut += 7) {
        SettingsLoadResult result;
        const TRegistory s = loadBytes(own.left(cut), &result);
        const TRegistory &expected = result.status == SettingsLoadResult::Status::Loaded ? stored : defaults;
        EXPECT_EQ(vexa::test::differingValues(s, expected), QStringList()) << cut;
    }

    // Noise, alone and after a valid start.
    std::mt19937 random(12345);
    for (int round = 0; round < 40; ++round) {
        QByteArray noise(static_cast<qsizetype>(random() % 4000), '\0');
        for (char &b : noise)
            b = static_cast<char>(random());
        // Sprinkle line ends, quotes and hex prefixes so that lines get parsed.
        for (int i = 0; i < noise.size() / 20; ++i)
            noise[random() % noise.size()] = "\n\"=,\\[]:"[random() % 8];
        const QByteArray start = round % 2 ? own.left(own.indexOf(']') + 2) : QByteArray();
        SettingsLoadResult result;
        const TRegistory s = loadBytes(start + noise, &result);
        EXPECT_NE(result.status, SettingsLoadResult::Status::Loaded);
        EXPECT_EQ(vexa::test::differingValues(s, defaults), QStringList());
    }

    // A huge line: a hex list of a few million digits and a long text.
    const QByteArray hugeHex = "\"lblIdno\"=hex:" + QByteArray(3'000'000, 'f') + "\n";
    const QByteArray hugeText = "\"HPCode\"=\"" + QByteArray(3'000'000, 'x') + "\"\n";
    SettingsLoadResult result;
    TRegistory s = loadBytes(own + hugeHex + hugeText, &result);
    EXPECT_EQ(result.status, SettingsLoadResult::Status::Loaded);
    EXPECT_EQ(s.lblIdno, vexa::test::nonDefaultSettings().lblIdno);  // the damaged line is skipped
    EXPECT_EQ(s.HPCode.size(), 3'000'000);

    // A file far beyond any settings file is not read at all.
    s = loadBytes(own + QByteArray(regfile::kMaxFileBytes, ';'), &result);
    EXPECT_EQ(result.status, SettingsLoadResult::Status::KeyMissing);
}

namespace {

// Makes a folder refuse new files for this process while it lives: by its
// permissions, which stop everyone but the superuser, and for the superuser
// by running as the unprivileged user "nobody" meanwhile (the folder stays
// the superuser's, readable and not writable by others).
class UnwritableFolder {
public:
    explicit UnwritableFolder(const QString &path) : path_(path)
    {
        if (geteuid() != 0) {
            inForce_ = QFile::setPermissions(path_, QFile::ReadOwner | QFile::ExeOwner);
            return;
        }
        constexpr uid_t kNobody = 65534;
        inForce_ = QFile::setPermissions(path_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                    | QFile::ReadOther | QFile::ExeOther)
                   && setegid(kNobody) == 0 && seteuid(kNobody) == 0;
        dropped_ = geteuid() == kNobody;
    }
    ~UnwritableFolder()
    {
        if (dropped_) {
            // Back to the superuser before anything else runs.
            if (seteuid(0) != 0 || setegid(0) != 0)
                std::abort();
        }
        QFile::setPermissions(path_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    bool inForce() const { return inForce_; }

private:
    QString path_;
    bool inForce_ = false;
    bool dropped_ = false;
};

} // namespace

TEST(SettingsFile, ReplacesTheFileAtomically)
{
    TempFolder folder;
    const QString path = folder.file(kFile);
    const QByteArray old = savedFile(vexa::test::nonDefaultSettings());
    folder.write(kFile, old);

    // Writing fails half-way (a file size limit stands for a full disk).
    RegistryFileBackend backend(path);
    TRegistory s;
    SettingsSaveResult r;
    {
        vexa::test::FileSizeLimit limit(256);
        ASSERT_TRUE(limit.active());
        r = s.Save(backend);
    }

    EXPECT_EQ(r.status, SettingsSaveResult::Status::CommitFailed);
    EXPECT_EQ(folder.read(kFile), old);
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{kFile});

    // A folder that cannot hold the file: nothing is written, silently.
    folder.write(QStringLiteral("plainfile"), "x");
    RegistryFileBackend underFile(folder.file(QStringLiteral("plainfile/orbel/VexaFilePlus14.reg")));
    const SettingsSaveResult r2 = s.Save(underFile);
    EXPECT_EQ(r2.status, SettingsSaveResult::Status::KeyNotOpened);
    EXPECT_TRUE(r2.failedValue.isEmpty());

    // A folder that takes no new file while the old one is in it.
    {
        UnwritableFolder locked(folder.path());
        ASSERT_TRUE(locked.inForce());
        EXPECT_EQ(s.Save(backend).status, SettingsSaveResult::Status::KeyNotOpened);
    }
    EXPECT_EQ(folder.read(kFile), old);
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), (QStringList{QStringLiteral("plainfile"), kFile}));
}

TEST(SettingsFile, DefaultPathIsUnderTheUserConfigFolder)
{
    TempFolder folder;
    const QByteArray savedEnv = qgetenv("XDG_CONFIG_HOME");
    const bool hadEnv = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", folder.path().toUtf8());
    const QString path = RegistryFileBackend::defaultPath();
    if (hadEnv)
        qputenv("XDG_CONFIG_HOME", savedEnv);
    else
        qunsetenv("XDG_CONFIG_HOME");

    EXPECT_EQ(path, folder.path() + QStringLiteral("/orbel/VexaFilePlus14.reg"));
    RegistryFileBackend backend(path);
    EXPECT_FALSE(backend.keyExists());
    TRegistory s;
    s.HPCode = QStringLiteral("1310000001");
    ASSERT_TRUE(s.Save(backend).ok());  // creates the orbel folder
    EXPECT_TRUE(QFileInfo(path).isFile());
    TRegistory loaded;
    EXPECT_EQ(loaded.Load(backend).status, SettingsLoadResult::Status::Loaded);
    EXPECT_EQ(loaded.HPCode, s.HPCode);
}
