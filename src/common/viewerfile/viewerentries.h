#pragma once
// The viewer settings as the station's window and vexatool take them: the
// texts as typed, their check before writing, and the record built from them.
#include "viewerfile/viewerrecord.h"

#include <QString>
#include <array>

namespace vexa {

struct ViewerEntries {
    std::array<QString, kViewerUserSlots> numbers;   // as typed; empty marks an unused slot
    std::array<QString, kViewerUserSlots> passwords;
    QString basePath;
};

struct ViewerCheck {
    enum class Status { Passed, BadUser, BadBasePath };
    Status status = Status::Passed;
    int user = -1; // with BadUser: the first failing user, 0 .. 4
    bool passed() const { return status == Status::Passed; }
};

inline constexpr int kViewerMaxPasswordBytes = 18;
inline constexpr int kViewerMinBasePathBytes = 3;

// Users in order: a user with a number must have a number that reads as a
// whole number from 1 to 99999999 and a password of at most 18 bytes; a user
// without a number is not checked. Then the base path must have at least 3
// bytes.
ViewerCheck checkViewerEntries(const ViewerEntries &entries);

// The record to write: version "Viewer V1", the base path, the level texts
// (the station's L1Front .. L4Front and L1Back .. L4Back) and every user slot
// as typed, all in CP932 (an empty number gives an unused slot; its password
// is still copied).
ViewerRecord viewerRecordOf(const ViewerEntries &entries, const std::array<QString, 4> &front,
                            const std::array<QString, 4> &back);

// The texts of a record read back (its level texts are not part of them).
ViewerEntries viewerEntriesOf(const ViewerRecord &record);

} // namespace vexa
