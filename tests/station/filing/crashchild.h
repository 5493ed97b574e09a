#pragma once
// What the crash child program writes, known to both the child and the test
// that kills it, so the test can tell a whole row or chart from a torn one.

#include "database/charttable.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QTimeZone>

namespace vexa::test::crash {

// The save child's chart: this many pages, each carrying a bookmark on the
// first page naming the round that wrote it.
inline constexpr int kChartPages = 30;

inline QString pageFileName(int index) { return QStringLiteral("page%1.jpg").arg(index, 2, 10, QLatin1Char('0')); }

inline QString roundMark(int round) { return QStringLiteral("round-%1").arg(round, 2, 10, QLatin1Char('0')); }

// The keywords of round's save; the first names the round.
inline QStringList saveKeywords(int round)
{
    return {roundMark(round), QStringLiteral("カルテ")};
}

// The moment of every save and of CreateDateTime.
inline QDateTime saveMoment() { return QDateTime(QDate(2007, 3, 5), QTime(14, 30, 0)); }
inline QString saveMomentText() { return QStringLiteral("2007-03-05 14:30:00"); }

// The append child's n-th row (n from 1): every column follows from n, long
// enough that rows spill over several database pages.
inline ChartRow appendedRow(int n)
{
    ChartRow row;
    row.pidno = n;
    row.subNo = n % 1000;
    row.filePath = QStringLiteral("/共有/カルテ/%1/").arg(n) + QString(120, QLatin1Char('x'))
                   + QStringLiteral("/HP_%1_%2.pdf").arg(n).arg(n % 1000);
    for (int k = 0; k < 8; ++k)
        row.keys[size_t(k)] = QStringLiteral("鍵%1-%2-").arg(k + 1).arg(n) + QString(20, QChar(u'a' + k));
    return row;
}

// The CreateDateTime of the append child's n-th row.
inline QDateTime appendedMoment(int n) { return saveMoment().addSecs(n); }

} // namespace vexa::test::crash
