#pragma once
// Plain text as a rich-text (RTF) document for the check logs, readable by
// word processors on a Japanese system and elsewhere: the document declares
// code page 932, and every character beyond ASCII is written as a Unicode
// escape followed by its code page bytes (\'hh) for readers that know no
// Unicode escapes ("?" when the code page has no such character). The file
// itself is 7-bit.

#include <QByteArray>
#include <QString>

namespace vexa {

// Lines are separated by "\n" (a "\r" before it is dropped); each becomes a
// paragraph. The font is named in the document's font table.
QByteArray plainTextToRtf(const QString &text, const QString &fontFamily, int pointSize);

} // namespace vexa
