#pragma once
// Where the station's settings key lives. The settings object reads and
// writes it only through this interface: one registry-like key holding
// named values of a registry kind. The real store is a file in the registry
// export format (registryfilebackend.h); tests use the in-memory one below.

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <map>
#include <optional>

namespace vexa {

// The key every settings back-end stands for (under the per-user hive).
inline constexpr char kSettingsKeyPath[] = "Software\\orbel\\VexaFilePlus14";

// Value kinds by their registry type numbers. Other numbers are valid too
// (a value of an unknown kind keeps its number and bytes).
enum class RegType : std::uint32_t {
    None = 0,
    String = 1,          // text
    ExpandString = 2,    // text with %VARIABLES%
    Binary = 3,
    DWord = 4,           // 32-bit integer, little-endian
    DWordBigEndian = 5,
    Link = 6,
    MultiString = 7,
    QWord = 11,
};

// One stored value as the settings see it. Bytes of the text kinds
// (String, ExpandString, MultiString) are in the system code page (CP932),
// including any NUL the value holds; a DWord is 4 bytes little-endian.
struct RawValue {
    RegType type = RegType::Binary;
    QByteArray data;

    bool operator==(const RawValue &) const = default;
};

class SettingsBackend {
public:
    virtual ~SettingsBackend() = default;

    // True when the settings key is present.
    virtual bool keyExists() = 0;
    // Opens the key for reading without creating it; false when it cannot be.
    virtual bool openForReading() = 0;
    // The value of that name in the open key; no value when it is missing
    // (or nothing is open).
    virtual std::optional<RawValue> readValue(const QString &name) = 0;
    // Opens the key for writing, creating it and its parents when missing.
    virtual bool openForWriting() = 0;
    // Creates or replaces one value; false when it could not be written.
    virtual bool writeValue(const QString &name, const RawValue &value) = 0;
    // Closes the open key. After writing this commits what was written;
    // false when that failed (nothing of this writing session was kept).
    virtual bool close() = 0;
};

// A key held in memory, for tests and tools. It can be told to be absent,
// to refuse opening, or to fail writing one named value.
class MemorySettingsBackend : public SettingsBackend {
public:
    bool keyPresent = false;
    bool canOpen = true;
    QString failWritingValue;            // writeValue of this name fails
    std::map<QString, RawValue> values;  // the key's values
    int closeCount = 0;

    bool keyExists() override;
    bool openForReading() override;
    std::optional<RawValue> readValue(const QString &name) override;
    bool openForWriting() override;
    bool writeValue(const QString &name, const RawValue &value) override;
    bool close() override;

private:
    bool open_ = false;
};

} // namespace vexa
