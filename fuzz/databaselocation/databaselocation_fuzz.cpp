// The station's DatabaseLocation.ini on any bytes, and its server URL on
// any text: what is refused names a line of the file (or says why the URL
// is no server), and what is taken is written again and reads back the same.
#include "database/databaselocation.h"

#include <QStringDecoder>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));

    int badLine = -1;
    vexa::PgUrlError urlError = vexa::PgUrlError::None;
    const std::optional<vexa::DatabaseLocation> location = vexa::parseDatabaseLocation(bytes, &badLine, &urlError);
    if (!location) {
        if (badLine < 0 || badLine > bytes.count('\n') + 1)
            std::abort();
    } else if (vexa::parseDatabaseLocation(vexa::databaseLocationBytes(*location)) != location) {
        std::abort();
    }

    // The same bytes as one URL.
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString url = utf8.decode(bytes);
    vexa::PgUrlError why = vexa::PgUrlError::None;
    const std::optional<vexa::PgAddress> address = vexa::parsePgUrl(url, &why);
    if (!address) {
        if (why == vexa::PgUrlError::None || vexa::pgUrlErrorText(why).isEmpty())
            std::abort();
        return 0;
    }
    if (address->user.isEmpty() || address->host.isEmpty() || address->database.isEmpty() || address->port < 1
        || address->port > 65535)
        std::abort();
    if (vexa::parsePgUrl(vexa::pgUrl(*address)) != address)
        std::abort();
    return 0;
}
