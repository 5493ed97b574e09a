#pragma once
// The chart table's rows exactly as they are stored: the twelve values of a
// row in table order, stepped through in the order the rows were added, as
// one line of text each, and a digest of them all. vexatool prints rows
// with these lines and checks a copied table against its source with the
// digest; both read the same on either back-end.

#include "database/chartquery.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <array>
#include <functional>
#include <optional>

namespace vexa {

// A NULL stays a null QVariant: the station never stores one, but a table
// another program wrote may hold them.
using ChartValues = std::array<QVariant, ChartSql::kColumnCount>;

// One row as a line (without its line end): the values separated by tabs;
// inside a value a backslash is written \\, a tab \t, a line feed \n and a
// carriage return \r, and a NULL is \N. Different rows give different lines.
QString chartRowLine(const ChartValues &values);

// Steps through the rows of a selection on an open table, in the order they
// were added (statements that find the table held wait as execPatiently
// does). visit gets the row's key (rowid, or RowNo on the server) and its
// values, and returns false to stop. The number of rows visited; nothing
// when a statement fails (*error, if given, says why).
std::optional<qint64> scanChartRows(ChartTable &table, const ChartSelection &selection,
                                    const std::function<bool(qint64 key, const ChartValues &values)> &visit,
                                    QString *error = nullptr);

struct ChartDigest {
    qint64 rows = 0;
    QByteArray sha256; // the raw 32 bytes

    bool operator==(const ChartDigest &) const = default;
};

// The number of rows and the SHA-256 of the lines of every row
// (chartRowLine, UTF-8, each followed by a line feed) in the order they were
// added: the same for two tables holding the same values in the same order,
// whichever back-end holds them. It is the SHA-256 of what
// `vexatool search` prints for the table.
std::optional<ChartDigest> digestChartRows(ChartTable &table, QString *error = nullptr);

} // namespace vexa
