/*
 * Builds a patient's folder path. The number, zero-padded, gives four two-digit levels, each
 * wrapped in its front and back texts; these are joined after base, and runs of separators are
 * collapsed.
 */
#include "folders/pathstring.h"

#include "folders/patientnumber.h"

#include <QDir>

namespace vexa {

TPathString::TPathString()
    : base(QDir::homePath()), front{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D")}
{
}

std::uint32_t TPathString::SetNumber(std::uint32_t n)
{
    // Keeps the remainder below kPatientNumberLimit and returns the quotient, which is nonzero
    // when n reached the limit.
    number_ = n % kPatientNumberLimit;
    return n / kPatientNumberLimit;
}

QString TPathString::RelativePath() const
{
    const QString digits = QStringLiteral("%1").arg(number_, kPatientNumberDigits, 10, QLatin1Char('0'));
    QString result;
    for (int level = 0; level < 4; ++level)
        result += QDir::separator() + front[level] + digits.mid(level * 2, 2) + back[level];
    return result;
}

QString TPathString::FolderPath() const
{
    const QString joined = base + RelativePath();
    const QChar sep = QDir::separator();
    QString result;
    result.reserve(joined.size());
    qsizetype i = 0;
    // A network path ("//server/share") must keep its leading double
    // separator; collapsing it would turn the share into a local path.
    if (base.size() >= 3 && base[0] == sep && base[1] == sep && base[2] != sep) {
        result += sep;
        result += sep;
        i = 2;
    }
    for (; i < joined.size(); ++i) {
        // A separator followed by another is skipped, so each run shrinks to one; for example, a
        // base ending in a separator gives a single separator before the first level.
        if (joined[i] == sep && i + 1 < joined.size() && joined[i + 1] == sep)
            continue;
        result += joined[i];
    }
    return result;
}

} // namespace vexa
