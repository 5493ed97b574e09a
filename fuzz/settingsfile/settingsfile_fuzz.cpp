// The settings file on any bytes, read the way the station reads it at
// start: the file back-end under the settings object's Load. A file that
// loads is saved and loaded again and must give the same settings; the key
// as read is written and read again and must keep every value, as the
// station keeps the values it does not know when it rewrites the file.
#include "common/scratchfile.h"
#include "settings/regfile.h"
#include "settings/registory.h"
#include "settings/registryfilebackend.h"

#include <QFile>

#include <cstdlib>

namespace {

QStringList settingTexts(const vexa::TRegistory &settings)
{
    QStringList texts;
    for (const vexa::SettingInfo &info : vexa::settingsTable()) {
        const std::optional<QString> text = vexa::settingText(settings, QString::fromLatin1(info.name));
        if (!text)
            std::abort();
        texts << *text;
    }
    return texts;
}

bool allValidUtf16(const std::vector<vexa::regfile::Value> &values)
{
    for (const vexa::regfile::Value &v : values) {
        if (!QStringView(v.name).isValidUtf16())
            return false;
        if (v.type == 1 || v.type == 2 || v.type == 7) {
            QString text;
            for (qsizetype i = 0; i + 1 < v.data.size(); i += 2)
                text += QChar(char16_t(std::uint8_t(v.data[i]) | std::uint8_t(v.data[i + 1]) << 8));
            if (!QStringView(text).isValidUtf16())
                return false;
        }
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString path = vexa::fuzz::writeScratch(QStringLiteral("VexaFilePlus14.reg"), data, size);
    if (path.isEmpty())
        return 0;
    vexa::RegistryFileBackend backend(path);
    vexa::TRegistory settings;
    const vexa::SettingsLoadResult loaded = settings.Load(backend);
    if (loaded.status == vexa::SettingsLoadResult::Status::Loaded) {
        const QStringList before = settingTexts(settings);
        const QString again = vexa::fuzz::scratchPath(QStringLiteral("saved.reg"));
        QFile::remove(again);
        vexa::RegistryFileBackend saved(again);
        if (!settings.Save(saved).ok())
            std::abort();
        vexa::TRegistory reread;
        if (reread.Load(saved).status != vexa::SettingsLoadResult::Status::Loaded || settingTexts(reread) != before)
            std::abort();
    }

    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString keyName = vexa::RegistryFileBackend::keyName();
    const std::optional<vexa::regfile::Key> key = vexa::regfile::readKey(bytes, keyName);
    if (key && key->present && allValidUtf16(key->values)) {
        const std::optional<vexa::regfile::Key> back =
            vexa::regfile::readKey(vexa::regfile::writeKey(keyName, key->values), keyName);
        if (!back || !back->present || back->values != key->values)
            std::abort();
    }
    return 0;
}
