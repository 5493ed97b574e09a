#include "toolcommands.h"

#include "database/charttable.h"
#include "folders/pathstring.h"
#include "folders/patientnumber.h"
#include "settings/registory.h"
#include "settings/registryfilebackend.h"
#include "text/wholenumber.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTextStream>

namespace vexa::tool {

namespace {

QTextStream &out()
{
    static QTextStream stream(stdout);
    return stream;
}

QTextStream &err()
{
    static QTextStream stream(stderr);
    return stream;
}

int badUsage(const char *line)
{
    err() << "usage: vexatool " << line << Qt::endl;
    return 2;
}

// Loads the settings from a file, telling on stderr when they fell back to
// their defaults, as the station would silently do.
void loadSettings(TRegistory &settings, const QString &file)
{
    RegistryFileBackend backend(file);
    const SettingsLoadResult result = settings.Load(backend);
    switch (result.status) {
    case SettingsLoadResult::Status::Loaded:
        break;
    case SettingsLoadResult::Status::KeyMissing:
        if (QFileInfo::exists(file))
            err() << "settings: no settings key in " << file << "; defaults in use" << Qt::endl;
        break;
    case SettingsLoadResult::Status::KeyNotOpened:
        err() << "settings: cannot read " << file << "; defaults in use" << Qt::endl;
        break;
    case SettingsLoadResult::Status::ValueFailed:
        err() << "settings: value " << result.failedValue << " is missing or of the wrong kind in " << file
              << "; defaults in use" << Qt::endl;
        break;
    }
}

} // namespace

int runInitDbCommand(const QStringList &args)
{
    if (args.size() > 1 || (!args.isEmpty() && args[0].startsWith(QLatin1String("--"))))
        return badUsage("init-db [DIR]");
    const QString folder = args.isEmpty() ? QCoreApplication::applicationDirPath() : args[0];
    QString error;
    if (!ChartTable::create(folder, &error)) {
        err() << "init-db: " << error << Qt::endl;
        return 1;
    }
    out() << ChartTable::filePathIn(folder) << Qt::endl;
    return 0;
}

int runFolderCommand(const QStringList &args)
{
    constexpr const char *kUsage =
        "folder [--base DIR] [--front1 T] [--back1 T] ... [--front4 T] [--back4 T] NUMBER";
    TRegistory settings;
    loadSettings(settings, RegistryFileBackend::defaultPath());
    TPathString path;
    path.base = settings.Target;
    path.front = settings.folderLevelTexts(LevelSide::Front);
    path.back = settings.folderLevelTexts(LevelSide::Back);

    QString number;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &arg = args[i];
        if (arg.startsWith(QLatin1String("--"))) {
            if (i + 1 >= args.size())
                return badUsage(kUsage);
            const QString value = args[++i];
            if (arg == QLatin1String("--base")) {
                path.base = value;
                continue;
            }
            bool matched = false;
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
                return badUsage(kUsage);
        } else if (number.isNull()) {
            number = arg;
        } else {
            return badUsage(kUsage);
        }
    }
    const auto n = text::parseWholeNumber(number);
    if (number.isNull() || !n)
        return badUsage(kUsage);
    if (!isPatientNumber(*n)) {
        err() << "folder: the patient number must lie in 1..99999999" << Qt::endl;
        return 1;
    }
    path.SetNumber(static_cast<std::uint32_t>(*n));
    out() << path.FolderPath() << Qt::endl;
    return 0;
}

int runSettingsCommand(const QStringList &args)
{
    constexpr const char *kUsage = "settings [--file PATH] [--set NAME=VALUE]...";
    QString file = RegistryFileBackend::defaultPath();
    QStringList assignments;
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (i + 1 >= args.size())
            return badUsage(kUsage);
        if (args[i] == QLatin1String("--file"))
            file = args[++i];
        else if (args[i] == QLatin1String("--set"))
            assignments << args[++i];
        else
            return badUsage(kUsage);
    }

    TRegistory settings;
    loadSettings(settings, file);
    for (const QString &assignment : assignments) {
        const qsizetype eq = assignment.indexOf(QLatin1Char('='));
        if (eq <= 0)
            return badUsage(kUsage);
        const QString name = assignment.left(eq);
        if (!setSettingText(settings, name, assignment.mid(eq + 1))) {
            err() << "settings: cannot set " << name << " to \"" << assignment.mid(eq + 1) << '"' << Qt::endl;
            return 1;
        }
    }
    if (!assignments.isEmpty()) {
        RegistryFileBackend backend(file);
        const SettingsSaveResult saved = settings.Save(backend);
        if (!saved.ok()) {
            err() << "settings: cannot write " << file
                  << (saved.failedValue.isEmpty() ? QString() : QStringLiteral(" (value %1)").arg(saved.failedValue))
                  << Qt::endl;
            return 1;
        }
    }
    for (const SettingInfo &info : settingsTable()) {
        const QString name = QString::fromLatin1(info.name);
        out() << name << '\t' << settingKindName(info.kind) << '\t' << settingText(settings, name).value_or(QString())
              << '\n';
    }
    out().flush();
    return 0;
}

} // namespace vexa::tool
