#pragma once
// The settings key kept in a file in the registry export format (regfile.h),
// standing for HKEY_CURRENT_USER\Software\orbel\VexaFilePlus14.
//
// Reading: a missing or unreadable file, or one without the key's section,
// is a missing key. Writing: the file holds only this key; the values
// written come first in the order written, followed by any other values the
// key already had. The file is replaced whole and atomically on close (a
// failed write leaves the old file as it was); its folder is created when
// missing. Written as UTF-8 with LF line ends.

#include "settings/regfile.h"
#include "settings/settingsbackend.h"

#include <QString>
#include <memory>
#include <vector>

class QSaveFile;

namespace vexa {

class RegistryFileBackend : public SettingsBackend {
public:
    explicit RegistryFileBackend(const QString &path);
    ~RegistryFileBackend() override;

    // $XDG_CONFIG_HOME/orbel/VexaFilePlus14.reg (~/.config when unset).
    static QString defaultPath();
    // "HKEY_CURRENT_USER\Software\orbel\VexaFilePlus14", the section name.
    static QString keyName();

    const QString &path() const { return path_; }

    bool keyExists() override;
    bool openForReading() override;
    std::optional<RawValue> readValue(const QString &name) override;
    bool openForWriting() override;
    bool writeValue(const QString &name, const RawValue &value) override;
    bool close() override;

private:
    std::optional<regfile::Key> readFile() const;

    QString path_;
    enum class Mode { Closed, Reading, Writing } mode_ = Mode::Closed;
    std::vector<regfile::Value> read_;     // the key's values while reading
    std::vector<regfile::Value> written_;  // this session's values, in order
    std::vector<regfile::Value> kept_;     // values the key had and not rewritten
    std::unique_ptr<QSaveFile> out_;
};

} // namespace vexa
