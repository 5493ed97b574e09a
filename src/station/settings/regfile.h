#pragma once
// The registry export text format, as far as one key of it goes:
//
//   Windows Registry Editor Version 5.00       (or REGEDIT4)
//
//   [HKEY_CURRENT_USER\Software\...]
//   "Name"="text"                  \\ and \" escaped
//   "Name"=dword:0000000a
//   "Name"=hex:01,02,...           binary; long lists continue after ",\"
//   "Name"=hex(2):41,00,00,00      any other kind by its type number
//   "Name"=-                       the value is deleted
//   @="text"                       the key's default value (empty name)
//   ; comment
//
// Reading accepts UTF-8 (with or without BOM), UTF-16 with BOM (as Windows
// exports it) and the older REGEDIT4 files in CP932. Other keys' sections
// are skipped. A line that does not read is skipped; a file that is not in
// this format, or larger than kMaxFileBytes, does not read at all.

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace vexa::regfile {

inline constexpr qint64 kMaxFileBytes = 16 * 1024 * 1024;

// One value as the registry holds it: the text kinds (1, 2, 7) are UTF-16LE
// bytes, a quoted string with its terminating NUL.
struct Value {
    QString name;  // empty for the default value "@"
    std::uint32_t type = 3;
    QByteArray data;

    bool operator==(const Value &) const = default;
};

struct Key {
    bool present = false;  // the file has a section for the key
    std::vector<Value> values;
};

// The key's values in a file's bytes; keyName is the full name as in the
// section line ("HKEY_CURRENT_USER\Software\..."), compared ignoring case.
// No value when the bytes are not a registry export.
std::optional<Key> readKey(const QByteArray &fileBytes, const QString &keyName);

// A whole file holding just this key: UTF-8, LF line ends.
QByteArray writeKey(const QString &keyName, const std::vector<Value> &values);

// Registry value names ignore case.
bool sameName(const QString &a, const QString &b);

} // namespace vexa::regfile
