// The cover-sheet patient list on any bytes: split into lines and checked
// line by line as the list window does it, each good line's fields taken
// as the printing does, and every line cut field by field.
#include "cover/csvline.h"
#include "cover/patientlist.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QList<QByteArray> lines = vexa::splitPatientLines(bytes);
    vexa::TCsvLine parser;
    const vexa::PatientListCheck check = vexa::checkPatientList(lines, parser);
    if (check.report.size() < lines.size())
        std::abort(); // every line has its numbered report line

    for (const QByteArray &line : lines) {
        if (line.contains('\r') || line.contains('\n'))
            std::abort();
        vexa::TCsvLine one;
        if (one.Parse(line) == 0) {
            // A line that passes holds fields the sheet can carry.
            if (one.IdNoBytes().size() > vexa::TCsvLine::kIdNoMax || one.NameBytes().size() > vexa::TCsvLine::kNameMax
                || one.SexBytes().size() > vexa::TCsvLine::kSexMax
                || one.BirthBytes().size() > vexa::TCsvLine::kBirthMax
                || one.AddressBytes().size() > vexa::TCsvLine::kAddressMax
                || vexa::coverPatientNumber(one.IdNo()) == 0)
                std::abort();
            (void)(one.Name() + one.Sex() + one.Birth() + one.Address());
        } else if (one.Message().isEmpty()) {
            std::abort();
        }
        // Field by field to the end: the position only moves forward.
        int position = 1;
        QByteArray field;
        while (position <= line.size()) {
            const int before = position;
            vexa::TCsvLine::GetField(line, position, field);
            if (position <= before)
                std::abort();
        }
    }
    return 0;
}
