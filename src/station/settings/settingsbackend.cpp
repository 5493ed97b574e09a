/*
 * An in-memory key whose flags let tests make it absent, refuse opening or fail on one value name.
 * Writes land in values at once; close only counts and never fails.
 */
#include "settings/settingsbackend.h"

namespace vexa {

bool MemorySettingsBackend::keyExists()
{
    return keyPresent;
}

bool MemorySettingsBackend::openForReading()
{
    // Reading needs the key to be present and openable.
    open_ = keyPresent && canOpen;
    return open_;
}

std::optional<RawValue> MemorySettingsBackend::readValue(const QString &name)
{
    if (!open_)
        return std::nullopt;
    const auto it = values.find(name);
    if (it == values.end())
        return std::nullopt;
    return it->second;
}

bool MemorySettingsBackend::openForWriting()
{
    if (!canOpen)
        return false;
    // Opening for writing creates the key.
    keyPresent = true;
    open_ = true;
    return true;
}

bool MemorySettingsBackend::writeValue(const QString &name, const RawValue &value)
{
    // An empty failWritingValue fails no name.
    if (!open_ || (!failWritingValue.isEmpty() && name == failWritingValue))
        return false;
    values[name] = value;
    return true;
}

bool MemorySettingsBackend::close()
{
    open_ = false;
    ++closeCount;
    return true;
}

} // namespace vexa
