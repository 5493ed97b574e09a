#pragma once
// The system's byte code page. Every place where the system defines bytes
// (list files, logs, the patient list, byte-length limits, DICOM text,
// ViewerFile.dat, registry text values) converts through these functions.

#include <QByteArray>
#include <QString>

namespace vexa::text {

// Characters the code page cannot hold become "?".
QByteArray toCp932(const QString &text);

// Invalid byte sequences become a substitute character; a lead byte left
// alone at the very end is dropped.
QString fromCp932(const QByteArray &bytes);

// True when every character of the text has a code page form.
bool fitsCp932(const QString &text);

// Length of the text in code page bytes (a full-width character counts 2).
int cp932Length(const QString &text);

// The longest leading part of the text whose code page form has at most
// maxBytes bytes. A double-byte character is never split.
QString cutToCp932Bytes(const QString &text, int maxBytes);

// The longest leading part of a byte string of at most maxBytes bytes that
// ends on a character boundary (a lead byte is never left without its trail).
QByteArray cutCp932Bytes(const QByteArray &bytes, int maxBytes);

// True when the byte is the first byte of a double-byte character.
bool isCp932LeadByte(unsigned char byte);

} // namespace vexa::text
