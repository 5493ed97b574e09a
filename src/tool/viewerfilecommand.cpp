/*
 * Runs the viewerfile subcommands. runViewerFileCommand picks dump, write or new-key by the first
 * word and passes them the remaining words. dump and write both get their key through keyFor and
 * print a record through printRecord as tab-separated name and value lines. write starts from the
 * station settings, applies the options, checks the texts, writes the file and reads it back with
 * the same key to print what was stored. new-key only creates a fresh key file. Failures go
 * through fail (exit 1) and bad usage through badUsage (exit 2), both on err.
 */
#include "viewerfilecommand.h"

#include "toolcommand.h"

#include "settings/registory.h"
#include "settings/registryfilebackend.h"
#include "text/cp932.h"
#include "viewerfile/viewerentries.h"
#include "viewerfile/viewerfile.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

namespace vexa::tool {

namespace {

// The command's own bad-usage text: all three forms, laid out for a
// terminal and naming every level option, unlike the overview's lines.
constexpr char kUsage[] =
    "usage: vexatool viewerfile dump [--show-passwords] [--key-file KEYFILE] FILE\n"
    "       vexatool viewerfile write FILE --base PATH [--user NUMBER:PASSWORD]...\n"
    "                [--front1 T] [--back1 T] ... [--front4 T] [--back4 T] [--key-file KEYFILE]\n"
    "       vexatool viewerfile new-key KEYFILE\n";

// Writes the full three-form text rather than the single line of writeUsage, because this command
// has several forms.
int badUsage(QIODevice &err)
{
    err.write(kUsage);
    return 2;
}

// Puts the reason on one line after "viewerfile: " and returns exit code 1.
int fail(QIODevice &err, const QString &reason)
{
    writeLine(err, QStringLiteral("viewerfile: ") + reason);
    return 1;
}

// The key of --key-file, or the one the programs would use from this folder.
ViewerKeySource keyFor(const QString &keyFile)
{
    // An empty keyFile means no --key-file was given. In that case the key is looked up in the
    // running program's folder, not in the current directory.
    return keyFile.isEmpty() ? loadViewerKey(QCoreApplication::applicationDirPath()) : loadViewerKeyFile(keyFile);
}

void printRecord(const ViewerRecord &record, bool showPasswords, QIODevice &out)
{
    // Each line is the name, a tab and the stored bytes decoded from CP932.
    auto line = [&out](const QString &name, const QByteArray &value) {
        writeLine(out, name + QLatin1Char('\t') + text::fromCp932(value));
    };
    line(QStringLiteral("version"), record.version);
    line(QStringLiteral("base"), record.basePath);
    // Levels print 1-based, so index 0 appears as L1Front and L1Back.
    for (int level = 0; level < 4; ++level) {
        line(QStringLiteral("L%1Front").arg(level + 1), record.front[level]);
        line(QStringLiteral("L%1Back").arg(level + 1), record.back[level]);
    }
    for (int user = 0; user < kViewerUserSlots; ++user) {
        const ViewerUser &slot = record.users[user];
        QString password;
        // Without --show-passwords, an empty password prints as empty and any other password as
        // "(hidden)". This way the output still shows which slots have one.
        if (showPasswords)
            password = text::fromCp932(slot.password);
        else if (!slot.password.isEmpty())
            password = QStringLiteral("(hidden)");
        // Every slot prints, empty ones included, as userN, a tab, the number, a tab and the
        // password column.
        writeLine(out, QStringLiteral("user%1\t").arg(user + 1) + text::fromCp932(slot.number) + QLatin1Char('\t')
                           + password);
    }
}

int dump(const QStringList &args, QIODevice &out, QIODevice &err)
{
    bool showPasswords = false;
    QString keyFile;
    QString file;
    // Options and the single FILE may come in any order. A second FILE, an empty word, an unknown
    // word starting with a dash, or --key-file without a following word is bad usage.
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &arg = args[i];
        if (arg == QLatin1String("--show-passwords")) {
            showPasswords = true;
        } else if (arg == QLatin1String("--key-file")) {
            if (i + 1 >= args.size() || !keyFile.isEmpty())
                return badUsage(err);
            // The next word becomes the key file even if it starts with a dash.
            keyFile = args[++i];
        } else if (arg.startsWith(QLatin1Char('-')) || !file.isEmpty() || arg.isEmpty()) {
            return badUsage(err);
        } else {
            file = arg;
        }
    }
    if (file.isEmpty())
        return badUsage(err);
    // The key is loaded only after the arguments pass, so bad usage is never reported as a key
    // problem.
    const ViewerKeySource key = keyFor(keyFile);
    if (!key.ok())
        return fail(err, viewerKeyProblemText(key));
    const ViewerFileRead read = readViewerFile(file, key.key);
    switch (read.status) {
    case ViewerFileRead::Status::CannotRead:
        return fail(err, QStringLiteral("cannot read %1").arg(file));
    case ViewerFileRead::Status::BadVersion:
        return fail(err, QStringLiteral("%1: version error (a wrong key, or a damaged or cut file)").arg(file));
    case ViewerFileRead::Status::Ok:
        break;
    }
    printRecord(read.record, showPasswords, out);
    return 0;
}

int write(const QStringList &args, QIODevice &out, QIODevice &err)
{
    // The level texts start from the current user's saved settings, so only the --frontN and
    // --backN options that are given replace them. The backend lives only inside this block and is
    // gone once loading ends.
    TRegistory settings;
    {
        RegistryFileBackend backend(RegistryFileBackend::defaultPath());
        settings.Load(backend);
    }
    std::array<QString, 4> front = settings.folderLevelTexts(LevelSide::Front);
    std::array<QString, 4> back = settings.folderLevelTexts(LevelSide::Back);
    ViewerEntries entries;
    bool haveBase = false;
    int users = 0;
    QString keyFile;
    QString file;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &arg = args[i];
        // Any word not starting with "--" is taken as FILE. Unlike dump, a single-dash word here
        // becomes a file name.
        if (!arg.startsWith(QLatin1String("--"))) {
            if (!file.isEmpty() || arg.isEmpty())
                return badUsage(err);
            file = arg;
            continue;
        }
        // Every "--" option takes a value. One with nothing after it is bad usage before its name
        // is even checked, even when the name is unknown.
        if (i + 1 >= args.size())
            return badUsage(err);
        const QString value = args[++i];
        // A repeated --base or --key-file keeps the last value.
        if (arg == QLatin1String("--base")) {
            entries.basePath = value;
            haveBase = true;
        } else if (arg == QLatin1String("--key-file")) {
            keyFile = value;
        } else if (arg == QLatin1String("--user")) {
            const qsizetype colon = value.indexOf(QLatin1Char(':'));
            // The number is the text before the first colon and the password everything after it,
            // so "12:a:b" gives number 12 and password "a:b". A value with no colon, or more
            // --user options than kViewerUserSlots, is bad usage.
            if (colon < 0 || users >= kViewerUserSlots)
                return badUsage(err);
            entries.numbers[users] = value.left(colon);
            entries.passwords[users] = value.mid(colon + 1);
            ++users;
        } else {
            bool matched = false;
            // Only N from 1 to 4 matches, so --front0 or --back5 falls through to bad usage.
            for (int level = 0; level < 4; ++level) {
                if (arg == QStringLiteral("--front%1").arg(level + 1)) {
                    front[level] = value;
                    matched = true;
                } else if (arg == QStringLiteral("--back%1").arg(level + 1)) {
                    back[level] = value;
                    matched = true;
                }
            }
            if (!matched)
                return badUsage(err);
        }
    }
    // haveBase records that the option was given, so "--base ''" passes this test. The empty path
    // then falls to checkViewerEntries.
    if (file.isEmpty() || !haveBase)
        return badUsage(err);

    // What the station's boxes would refuse while typing is refused here.
    QStringList texts = {entries.basePath};
    // Empty user slots are checked too. The first text outside CP932 stops the command and is
    // quoted in the message.
    for (int user = 0; user < kViewerUserSlots; ++user)
        texts << entries.numbers[user] << entries.passwords[user];
    for (int level = 0; level < 4; ++level)
        texts << front[level] << back[level];
    for (const QString &t : texts)
        if (!text::fitsCp932(t))
            return fail(err, QStringLiteral("\"%1\" has characters the code page CP932 cannot hold").arg(t));

    const ViewerCheck check = checkViewerEntries(entries);
    // check.user is 0-based, so it is reported plus one.
    if (check.status == ViewerCheck::Status::BadUser)
        return fail(err, QStringLiteral("user %1: the number must read as a whole number from 1 to 99999999 "
                                   "and the password have at most %2 bytes")
                        .arg(check.user + 1)
                        .arg(kViewerMaxPasswordBytes));
    if (check.status == ViewerCheck::Status::BadBasePath)
        return fail(err, QStringLiteral("the base path must have at least %1 bytes").arg(kViewerMinBasePathBytes));
    // Overlong texts are not refused: only a note goes to err and the command goes on.
    if (text::cp932Length(entries.basePath) > kViewerBasePathCapacity)
        writeLine(err, QStringLiteral("viewerfile: note: the base path is cut to %1 bytes").arg(kViewerBasePathCapacity));
    for (int level = 0; level < 4; ++level)
        if (text::cp932Length(front[level]) > kViewerLevelCapacity || text::cp932Length(back[level]) > kViewerLevelCapacity)
            writeLine(err, QStringLiteral("viewerfile: note: level %1 texts are cut to %2 bytes")
                               .arg(level + 1)
                               .arg(kViewerLevelCapacity));

    // The key is loaded only after every entry check, so an entry problem is reported before any
    // key problem.
    const ViewerKeySource key = keyFor(keyFile);
    if (!key.ok())
        return fail(err, viewerKeyProblemText(key));
    const ViewerRecord record = viewerRecordOf(entries, front, back);
    if (!writeViewerFile(file, record, key.key))
        return fail(err, QStringLiteral("cannot write %1").arg(file));
    // What the viewer will read back, passwords left out.
    const ViewerFileRead written = readViewerFile(file, key.key);
    // Reading back with the same key confirms the file decodes. If it does not, the command exits
    // 1 even though the file was written.
    if (written.status != ViewerFileRead::Status::Ok)
        return fail(err, QStringLiteral("%1 does not read back").arg(file));
    // false here means passwords always print as "(hidden)" or empty, whatever the options.
    printRecord(written.record, false, out);
    return 0;
}

int newKey(const QStringList &args, QIODevice &out, QIODevice &err)
{
    // Exactly one word is allowed, and it must be non-empty and must not start with a dash.
    if (args.size() != 1 || args[0].startsWith(QLatin1Char('-')) || args[0].isEmpty())
        return badUsage(err);
    const QString &path = args[0];
    // This check gives a clear message up front. NewOnly on the open below also refuses a file
    // that appears between the two steps.
    if (QFileInfo::exists(path))
        return fail(err, QStringLiteral("%1 exists; a key file is never overwritten").arg(path));
    QFile file(path);
    // Readable by its owner only: whoever has the key reads the passwords.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return fail(err, QStringLiteral("cannot write %1").arg(path));
    const QByteArray text = viewerKeyFileText(randomViewerKey());
    // A short write or a failed flush counts as failure.
    if (file.write(text) != text.size() || !file.flush())
        return fail(err, QStringLiteral("cannot write %1").arg(path));
    // On success, only the key file's path goes to out.
    writeLine(out, path);
    return 0;
}

} // namespace

// No words at all, or an unknown first word, is bad usage with the full three-form text.
int runViewerFileCommand(const QStringList &args, QIODevice &out, QIODevice &err)
{
    if (args.isEmpty())
        return badUsage(err);
    const QString sub = args[0];
    const QStringList rest = args.mid(1);
    if (sub == QLatin1String("dump"))
        return dump(rest, out, err);
    if (sub == QLatin1String("write"))
        return write(rest, out, err);
    if (sub == QLatin1String("new-key"))
        return newKey(rest, out, err);
    return badUsage(err);
}

} // namespace vexa::tool
