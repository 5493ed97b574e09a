#pragma once
// How texts and dates are spelled inside the chart PDFs.

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

namespace vexa::pdf {

// A PDF text string token for an outline title or note. Texts whose code
// page form is plain ASCII are written as a literal string of those bytes
// with "(", ")", "\" and CR, LF, TAB, BS, FF escaped. Any other text (a
// double-byte character or a half-width katakana) is written as a
// hexadecimal UTF-16BE string: FEFF, then the text as the code page reads it
// back. Characters the code page cannot hold become "?" either way.
QByteArray pdfTextString(const QString &text);

// The contents of a page's note: the lines joined with carriage returns
// (every line break becomes one CR) and trimmed at both ends of blanks and
// control characters.
QString joinNoteLines(const QStringList &lines);

// A PDF date string token, e.g. (D:20070305143000+09'00').
QByteArray pdfDateString(const QDateTime &time);

} // namespace vexa::pdf
