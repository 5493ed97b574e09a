// ViewerFile.dat and its key file on any bytes, read the way the station's
// viewer settings window, the viewer's login and vexatool read them.
//
// The first byte chooses what the rest is: 0 the file itself; 1 the plain
// record, encrypted with the test key before it is written, so that the
// version check passes and the slots are read; 2 a key file.
#include "common/fuzzkeys.h"
#include "common/scratchfile.h"
#include "viewerfile/viewerentries.h"
#include "viewerfile/viewerfile.h"

#include <cstdlib>

namespace {

void useRecord(const vexa::ViewerRecord &record)
{
    const vexa::ViewerEntries entries = vexa::viewerEntriesOf(record);
    (void)vexa::checkViewerEntries(entries);
    // The login compares typed texts with the slots byte for byte.
    for (int user = 0; user < vexa::kViewerUserSlots; ++user) {
        const vexa::ViewerUser &slot = record.users[user];
        const int match = vexa::matchViewerUser(record, slot.number, slot.password);
        if (slot.number.isEmpty() ? match != -1 : (match < 0 || match > user))
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 1)
        return 0;
    const vexa::ViewerKey key = vexa::fuzz::testViewerKey();
    const QByteArray rest(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    switch (data[0] % 3) {
    case 0: {
        const QString path = vexa::fuzz::writeScratch(QStringLiteral("ViewerFile.dat"), data + 1, size - 1);
        const vexa::ViewerFileRead read = vexa::readViewerFile(path, key);
        if (read.status == vexa::ViewerFileRead::Status::Ok)
            useRecord(read.record);
        break;
    }
    case 1: {
        const QByteArray content = vexa::viewerEncrypt(rest, key);
        if (content.size() != rest.size())
            std::abort();
        const QString path = vexa::fuzz::writeScratch(
            QStringLiteral("ViewerFile.dat"), reinterpret_cast<const std::uint8_t *>(content.constData()),
            std::size_t(content.size()));
        const vexa::ViewerFileRead read = vexa::readViewerFile(path, key);
        if (read.status == vexa::ViewerFileRead::Status::Ok) {
            if (read.record != vexa::parseViewerRecord(rest))
                std::abort();
            useRecord(read.record);
        }
        break;
    }
    default: {
        const QString path = vexa::fuzz::writeScratch(QStringLiteral("ViewerFile.key"), data + 1, size - 1);
        const vexa::ViewerKeySource source = vexa::loadViewerKeyFile(path);
        if (source.ok() && !vexa::isValidViewerKey(source.key))
            std::abort();
        if (!source.ok())
            (void)vexa::viewerKeyProblemText(source);
        break;
    }
    }
    return 0;
}
