/*
 * Converts between the typed viewer settings and the CP932 record, and checks the typed settings
 * before a record is built from them. The check stops at the first bad user slot in order and only
 * then looks at the base path. Building the record copies every slot, whether it is used or empty.
 */
#include "viewerfile/viewerentries.h"

#include "folders/patientnumber.h"
#include "text/cp932.h"

namespace vexa {

ViewerCheck checkViewerEntries(const ViewerEntries &entries)
{
    ViewerCheck check;
    for (int user = 0; user < kViewerUserSlots; ++user) {
        if (entries.numbers[user].isEmpty())
            continue;
        // Lengths are CP932 byte lengths, so a password of 9 full-width characters is 18 bytes and
        // passes, while 10 such characters do not.
        if (!parsePatientNumber(entries.numbers[user])
            || text::cp932Length(entries.passwords[user]) > kViewerMaxPasswordBytes) {
            check.status = ViewerCheck::Status::BadUser;
            check.user = user;
            return check;
        }
    }
    // The base path is only reached when every used slot has passed, so BadBasePath leaves user at
    // -1.
    if (text::cp932Length(entries.basePath) < kViewerMinBasePathBytes)
        check.status = ViewerCheck::Status::BadBasePath;
    return check;
}

ViewerRecord viewerRecordOf(const ViewerEntries &entries, const std::array<QString, 4> &front,
                            const std::array<QString, 4> &back)
{
    ViewerRecord record;
    record.version = QByteArray(kViewerVersion);
    record.basePath = text::toCp932(entries.basePath);
    for (int level = 0; level < 4; ++level) {
        record.front[level] = text::toCp932(front[level]);
        record.back[level] = text::toCp932(back[level]);
    }
    for (int user = 0; user < kViewerUserSlots; ++user) {
        record.users[user].number = text::toCp932(entries.numbers[user]);
        record.users[user].password = text::toCp932(entries.passwords[user]);
    }
    return record;
}

ViewerEntries viewerEntriesOf(const ViewerRecord &record)
{
    ViewerEntries entries;
    entries.basePath = text::fromCp932(record.basePath);
    for (int user = 0; user < kViewerUserSlots; ++user) {
        entries.numbers[user] = text::fromCp932(record.users[user].number);
        entries.passwords[user] = text::fromCp932(record.users[user].password);
    }
    return entries;
}

} // namespace vexa
