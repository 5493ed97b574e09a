#pragma once
// A station's chart table copied into the empty chart table on a server,
// when a clinic moves its stations from their SQLite file to a shared
// server. Rows go over as they are stored: CreateDateTime is not stamped
// again, keys are not cut again, and they keep their order (RowNo follows
// the source's rowid order). The copy is one transaction on the server,
// committed only once the rows read back from it match the source row for
// row; otherwise the server's table is left as it was.

#include "database/chartrows.h"

#include <vector>

namespace vexa {

struct ChartCopy {
    enum class Outcome {
        Copied,         // committed; source and target digests match
        TargetNotEmpty, // the server's table holds rows; nothing copied
        BadNumbers,     // rows whose Pidno or SubNo is no whole number; nothing copied
        Differs,        // the rows read back differ from the source; rolled back
        Failed,         // a statement failed; nothing copied (error says why)
    };
    Outcome outcome = Outcome::Failed;
    qint64 targetRows = 0;       // TargetNotEmpty: the rows found there
    std::vector<qint64> badRows; // BadNumbers: the source's row keys, in order
    ChartDigest source;          // Copied, Differs: the source's rows
    ChartDigest target;          // Copied, Differs: the server's rows before the commit
    QString error;               // Failed: why
};

// Whether a Pidno or SubNo value fits the server's integer column: a whole
// number stored as one (not a text or a fraction), within 32 bits.
bool isStoredWholeNumber(const QVariant &value);

// Copies every row of the open source table into the open target table on
// a server. The source is read in one transaction, so that it stays as it
// was while it is read (on SQLite a station that files meanwhile waits and
// then fails rather than add a row that would not be copied); the target
// table is locked against other writers until the end.
ChartCopy copyChartRows(ChartTable &source, ChartTable &target);

// Whether the server answers and its database holds no chart table (the
// one reason to open it that init-db mends).
bool serverLacksChartTable(const PgAddress &server);

} // namespace vexa
