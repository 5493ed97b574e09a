/*
 * Adapts the settings interface to a registry export file. Reading loads the key's values once
 * into memory and answers every lookup from them. Writing gathers values in memory and, on close,
 * writes the whole key through a QSaveFile. Text-kind values are converted between the file's
 * UTF-16LE and the code-page bytes the settings use. Each open first closes any earlier session,
 * so a pending write is committed before a new one starts.
 */
#include "settings/registryfilebackend.h"

#include "files/readbounded.h"
#include "text/cp932.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace vexa {

namespace {

// The String, ExpandString and MultiString numbers of RegType.
bool isTextType(std::uint32_t type)
{
    return type == 1 || type == 2 || type == 7;
}

// The settings see text kinds in the code page, as the platform's
// code-page interface shows them; the file holds them as UTF-16LE.
RawValue toRaw(const regfile::Value &v)
{
    // Other kinds pass through with their type number and bytes untouched.
    if (!isTextType(v.type))
        return {static_cast<RegType>(v.type), v.data};
    QString s;
    s.reserve(v.data.size() / 2);
    // Each pair of bytes is low byte then high byte, so 41 00 gives 'A'; a trailing odd byte is
    // dropped.
    for (qsizetype i = 0; i + 1 < v.data.size(); i += 2)
        s += QChar(static_cast<char16_t>(static_cast<std::uint8_t>(v.data[i])
                                         | static_cast<std::uint8_t>(v.data[i + 1]) << 8));
    return {static_cast<RegType>(v.type), text::toCp932(s)};
}

regfile::Value fromRaw(const QString &name, const RawValue &raw)
{
    regfile::Value v{name, static_cast<std::uint32_t>(raw.type), raw.data};
    // The reverse of toRaw: each UTF-16 unit is written low byte first, so 'A' becomes 41 00.
    if (isTextType(v.type)) {
        const QString s = text::fromCp932(raw.data);
        v.data.clear();
        v.data.reserve(s.size() * 2);
        for (const QChar c : s) {
            v.data += static_cast<char>(c.unicode() & 0xFF);
            v.data += static_cast<char>(c.unicode() >> 8);
        }
    }
    return v;
}

} // namespace

RegistryFileBackend::RegistryFileBackend(const QString &path) : path_(path) {}

RegistryFileBackend::~RegistryFileBackend() = default;  // an uncommitted file is discarded

QString RegistryFileBackend::defaultPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
           + QStringLiteral("/orbel/VexaFilePlus14.reg");
}

QString RegistryFileBackend::keyName()
{
    return QStringLiteral("HKEY_CURRENT_USER\\") + QLatin1StringView(kSettingsKeyPath);
}

std::optional<regfile::Key> RegistryFileBackend::readFile() const
{
    const std::optional<QByteArray> bytes = readFileBounded(path_, regfile::kMaxFileBytes);
    // An unreadable file, or one over the size bound, counts as a missing key.
    if (!bytes)
        return std::nullopt;
    auto key = regfile::readKey(*bytes, keyName());
    // A section that is parsed but not marked present is a missing key too.
    if (!key || !key->present)
        return std::nullopt;
    return key;
}

bool RegistryFileBackend::keyExists()
{
    return readFile().has_value();
}

bool RegistryFileBackend::openForReading()
{
    close();
    auto key = readFile();
    if (!key)
        return false;
    // Lookups are answered from this copy; the file is not read again until the next open.
    read_ = std::move(key->values);
    mode_ = Mode::Reading;
    return true;
}

std::optional<RawValue> RegistryFileBackend::readValue(const QString &name)
{
    // Values are looked up only while reading; the first value whose name matches wins.
    if (mode_ != Mode::Reading)
        return std::nullopt;
    for (const regfile::Value &v : read_)
        if (regfile::sameName(v.name, name))
            return toRaw(v);
    return std::nullopt;
}

bool RegistryFileBackend::openForWriting()
{
    close();
    const QFileInfo info(path_);
    if (!QDir().mkpath(info.absolutePath()))
        return false;
    // Values of the key this program does not know stay in it.
    auto key = readFile();
    // The save file writes beside the target, so the old file stays readable and untouched until
    // commit.
    auto out = std::make_unique<QSaveFile>(path_);
    if (!out->open(QIODevice::WriteOnly))
        return false;
    // The session's state is set only after the open succeeded; on failure, the close() above has
    // left it empty and Closed.
    kept_ = key ? std::move(key->values) : std::vector<regfile::Value>{};
    written_.clear();
    out_ = std::move(out);
    mode_ = Mode::Writing;
    return true;
}

bool RegistryFileBackend::writeValue(const QString &name, const RawValue &value)
{
    if (mode_ != Mode::Writing)
        return false;
    // A rewritten name leaves the kept values, so it appears once in the file.
    std::erase_if(kept_, [&](const regfile::Value &v) { return regfile::sameName(v.name, name); });
    const regfile::Value v = fromRaw(name, value);
    // Writing a name again replaces its value but keeps its first position.
    for (regfile::Value &w : written_) {
        if (regfile::sameName(w.name, name)) {
            w = v;
            return true;
        }
    }
    written_.push_back(v);
    return true;
}

bool RegistryFileBackend::close()
{
    bool ok = true;
    if (mode_ == Mode::Writing && out_) {
        // Values written this session come first, then the ones kept.
        std::vector<regfile::Value> all = written_;
        all.insert(all.end(), kept_.begin(), kept_.end());
        const QByteArray bytes = regfile::writeKey(keyName(), all);
        // Flushed and checked here: a write error found only while
        // committing (a full disk) would otherwise replace the old file
        // with a cut one.
        ok = out_->write(bytes) == bytes.size() && out_->flush() && out_->error() == QFileDevice::NoError;
        if (!ok)
            out_->cancelWriting();
        // After cancelWriting, commit fails and leaves the old file; ok keeps the earlier write
        // result.
        ok = out_->commit() && ok;
    }
    // Every path, reading or writing, ends Closed with nothing held.
    out_.reset();
    read_.clear();
    written_.clear();
    kept_.clear();
    mode_ = Mode::Closed;
    return ok;
}

} // namespace vexa
