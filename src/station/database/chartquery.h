#pragma once
// Selections on the chart table and the station's shared result set (the
// rows of the last keyword search or existence check).
//
// A selection is a condition with marks and the values bound to them: what
// the operator typed is only ever bound, never spliced into a statement, so
// any character (a quote, a semicolon) is just text.

#include "database/charttable.h"

#include <QSqlQueryModel>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>
#include <optional>

namespace vexa {

struct ChartSelection {
    QString condition;   // text after WHERE; empty selects every row
    QVariantList values; // bound to the condition's marks, in order

    // SELECT of the twelve columns of a chart row, in table order (rows in
    // the order they were added).
    QString selectSql(const ChartSql &sql) const;
    // SELECT of the given expressions (columns of ChartSql).
    QString selectSql(const ChartSql &sql, const QString &expressions) const;
    QString countSql() const;
};

// Rows whose key column N contains texts[N-1] as a substring, for every
// non-empty text (an operator's % and _ still act as LIKE wildcards, ASCII
// letters match without case), written for the table's back-end. Nothing
// when all texts are empty.
std::optional<ChartSelection> keywordSelection(const QStringList &texts, const ChartSql &sql);

ChartSelection allRowsSelection();
ChartSelection patientSelection(qint32 pidno);
// first <= Pidno < last.
ChartSelection patientsBelowSelection(qint32 first, qint32 last);
// first <= Pidno <= last.
ChartSelection patientsThroughSelection(qint32 first, qint32 last);
// Rows that both selections select.
ChartSelection bothSelections(const ChartSelection &a, const ChartSelection &b);

// Runs a prepared selection on a connection; the query is forward-only
// unless asked otherwise. False (with the query's error) when it fails.
bool runSelection(QSqlQuery &query, const QString &sql, const QVariantList &values);

// The shared result set: its own connection to the chart table of the
// station folder (or of a location given), opened when first needed, and a
// read-only model over the last selection for the result grid.
class ChartQuery {
public:
    explicit ChartQuery(const QString &stationFolder);
    ChartQuery(const DatabaseLocation &location, const QString &stationFolder);
    ~ChartQuery();
    ChartQuery(const ChartQuery &) = delete;
    ChartQuery &operator=(const ChartQuery &) = delete;

    // Replaces the result by the rows of the selection and counts them.
    // False when the table cannot be opened or the statement fails; the
    // result is then empty.
    bool select(const ChartSelection &selection);
    // Rows of the last successful selection.
    qint64 count() const { return count_; }
    QSqlQueryModel &model() { return model_; }

    // Steps through the FilePath of every row of the selection without
    // keeping them; visit returns false to stop early. The number of rows
    // visited, or nothing when the statement fails.
    std::optional<qint64> scanPaths(const ChartSelection &selection,
                                    const std::function<bool(const QString &path)> &visit);

    // Lets go of the rows not yet read. A half-read statement keeps the
    // file's read lock, which would make other connections' writes (a save)
    // wait and fail.
    void release();

    QString lastError() const { return lastError_; }

    // Opens the table now if it is not open yet; false when it cannot be.
    bool ensureOpen();
    // The back-end's statements (valid once the table has been opened).
    const ChartSql &sql() const { return store_.sql(); }
    // Given the first time a statement waits for a table held elsewhere.
    void setBusyNotice(std::function<void()> notice) { store_.setBusyNotice(std::move(notice)); }

private:
    bool run(QSqlQuery &query, const QString &sql, const QVariantList &values);

    QString folder_;
    std::optional<DatabaseLocation> location_; // nothing: the folder's own
    ChartTable store_;
    QSqlQueryModel model_;
    qint64 count_ = 0;
    QString lastError_;
};

} // namespace vexa
