/*
 * Command-line versions of two administration tasks: printing a patient's folder path, and showing
 * or changing the settings file. Both start from loadSettings, which never fails but reports on
 * err when defaults are used. folder lets options override the loaded base and level texts and
 * needs one patient number. settings applies every --set in order, saves only when there was one,
 * then prints the whole settings table.
 */
#include "admincommands.h"

#include "toolcommand.h"

#include "folders/pathstring.h"
#include "folders/patientnumber.h"
#include "settings/registory.h"
#include "settings/registryfilebackend.h"
#include "text/wholenumber.h"

#include <QFileInfo>

namespace vexa::tool {

// A missing key is reported only when the file exists, so a first run with no file loads the
// defaults silently.
void loadSettings(TRegistory &settings, const QString &file, QIODevice &err)
{
    RegistryFileBackend backend(file);
    const SettingsLoadResult result = settings.Load(backend);
    switch (result.status) {
    case SettingsLoadResult::Status::Loaded:
        break;
    case SettingsLoadResult::Status::KeyMissing:
        if (QFileInfo::exists(file))
            writeLine(err, QStringLiteral("settings: no settings key in ") + file + QStringLiteral("; defaults in use"));
        break;
    case SettingsLoadResult::Status::KeyNotOpened:
        writeLine(err, QStringLiteral("settings: cannot read ") + file + QStringLiteral("; defaults in use"));
        break;
    case SettingsLoadResult::Status::ValueFailed:
        writeLine(err, QStringLiteral("settings: value ") + result.failedValue
                           + QStringLiteral(" is missing or of the wrong kind in ") + file
                           + QStringLiteral("; defaults in use"));
        break;
    }
}

int runFolderCommand(const QStringList &args, QIODevice &out, QIODevice &err)
{
    const char *const kUsage = kFolderUsage[0];
    TRegistory settings;
    loadSettings(settings, RegistryFileBackend::defaultPath(), err);
    TPathString path;
    path.base = settings.Target;
    path.front = settings.folderLevelTexts(LevelSide::Front);
    path.back = settings.folderLevelTexts(LevelSide::Back);

    QString number;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &arg = args[i];
        // Every option takes the next argument as its value even if that starts with --, so --base
        // --front1 sets the base to "--front1"; a trailing option with no value is a usage error.
        if (arg.startsWith(QLatin1String("--"))) {
            if (i + 1 >= args.size())
                return writeUsage(err, kUsage);
            const QString value = args[++i];
            if (arg == QLatin1String("--base")) {
                path.base = value;
                continue;
            }
            bool matched = false;
            // --front1..--front4 and --back1..--back4 set indexes 0..3; any other option, such as
            // --front5, is a usage error.
            for (int level = 0; level < 4; ++level) {
                if (arg == QStringLiteral("--front%1").arg(level + 1)) {
                    path.front[level] = value;
                    matched = true;
                } else if (arg == QStringLiteral("--back%1").arg(level + 1)) {
                    path.back[level] = value;
                    matched = true;
                }
            }
            if (!matched)
                return writeUsage(err, kUsage);
        } else if (number.isNull()) {
            // Only the first plain argument is the number; a second one is a usage error.
            number = arg;
        } else {
            return writeUsage(err, kUsage);
        }
    }
    const auto n = text::parseWholeNumber(number);
    // A missing number, or one that is not a whole number, is a usage error; a whole number out of
    // range gets its own message and exit code 1.
    if (number.isNull() || !n)
        return writeUsage(err, kUsage);
    if (!isPatientNumber(*n)) {
        writeLine(err, QStringLiteral("folder: the patient number must lie in 1..99999999"));
        return 1;
    }
    path.SetNumber(static_cast<std::uint32_t>(*n));
    writeLine(out, path.FolderPath());
    return 0;
}

int runSettingsCommand(const QStringList &args, QIODevice &out, QIODevice &err)
{
    const char *const kUsage = kSettingsUsage[0];
    QString file = RegistryFileBackend::defaultPath();
    QStringList assignments;
    // Every option takes a value, so a trailing option is a usage error; a repeated --file uses
    // the last one, and repeated --set values pile up.
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (i + 1 >= args.size())
            return writeUsage(err, kUsage);
        if (args[i] == QLatin1String("--file"))
            file = args[++i];
        else if (args[i] == QLatin1String("--set"))
            assignments << args[++i];
        else
            return writeUsage(err, kUsage);
    }

    TRegistory settings;
    loadSettings(settings, file, err);
    for (const QString &assignment : assignments) {
        const qsizetype eq = assignment.indexOf(QLatin1Char('='));
        // eq is -1 without '=' and 0 for an empty name, and both are usage errors; the value is
        // everything after the first '=', so "name=" passes an empty text.
        if (eq <= 0)
            return writeUsage(err, kUsage);
        const QString name = assignment.left(eq);
        // A failing assignment ends the command before saving, so the file is left as it was.
        if (!setSettingText(settings, name, assignment.mid(eq + 1))) {
            writeLine(err, QStringLiteral("settings: cannot set ") + name + QStringLiteral(" to \"") + assignment.mid(eq + 1)
                               + QLatin1Char('"'));
            return 1;
        }
    }
    if (!assignments.isEmpty()) {
        RegistryFileBackend backend(file);
        // Reached only with at least one assignment; a failed save reports the failing value when
        // Save names one.
        const SettingsSaveResult saved = settings.Save(backend);
        if (!saved.ok()) {
            writeLine(err, QStringLiteral("settings: cannot write ") + file
                               + (saved.failedValue.isEmpty() ? QString()
                                                              : QStringLiteral(" (value %1)").arg(saved.failedValue)));
            return 1;
        }
    }
    // One tab-separated line per table entry: name, kind and current text, empty when the setting
    // has no text.
    for (const SettingInfo &info : settingsTable()) {
        const QString name = QString::fromLatin1(info.name);
        writeLine(out, name + QLatin1Char('\t') + settingKindName(info.kind) + QLatin1Char('\t')
                           + settingText(settings, name).value_or(QString()));
    }
    return 0;
}

} // namespace vexa::tool
