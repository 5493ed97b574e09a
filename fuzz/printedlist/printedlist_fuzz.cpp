// The patients of the last cover print run on any bytes: what reads is
// patient numbers only, and written again it reads back the same.
#include "cover/printedlist.h"
#include "folders/patientnumber.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    int badLine = 0;
    const std::optional<std::vector<int>> patients = vexa::parsePrintedList(bytes, &badLine);
    if (!patients) {
        // The line named is one of the file's.
        if (badLine < 1 || badLine > bytes.count('\n') + 1)
            std::abort();
        return 0;
    }
    for (const int patient : *patients) {
        if (!vexa::isPatientNumber(patient))
            std::abort();
    }
    if (vexa::parsePrintedList(vexa::printedListBytes(*patients)) != patients)
        std::abort();
    return 0;
}
