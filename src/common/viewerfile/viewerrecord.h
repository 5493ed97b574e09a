#pragma once
// The plain record of ViewerFile.dat: 326 bytes, a row of fixed-size short
// strings. A slot of capacity n takes n + 1 bytes: a length byte, the text in
// CP932, then zero bytes to the end of the slot. Every text is kept here as
// its CP932 bytes, so that the viewer compares user numbers and passwords
// byte for byte, exactly as they were typed at the station.
#include <QByteArray>
#include <array>

namespace vexa {

inline constexpr int kViewerRecordSize = 326;
inline constexpr int kViewerUserSlots = 5;
inline constexpr int kViewerUserNumberCapacity = 10;
inline constexpr int kViewerPasswordCapacity = 20;
inline constexpr int kViewerBasePathCapacity = 50;
inline constexpr int kViewerLevelCapacity = 12;
inline constexpr char kViewerVersion[] = "Viewer V1";

struct ViewerUser {
    QByteArray number;   // decimal digits as typed; empty marks an unused slot
    QByteArray password;
    bool operator==(const ViewerUser &) const = default;
};

struct ViewerRecord {
    QByteArray version;
    QByteArray basePath;                 // the base folder as the viewer reaches it
    std::array<QByteArray, 4> front;     // L1Front .. L4Front
    std::array<QByteArray, 4> back;      // L1Back .. L4Back
    std::array<ViewerUser, kViewerUserSlots> users;
    bool operator==(const ViewerRecord &) const = default;
};

// The 326 plain bytes. A text longer than its slot is cut to the slot's
// capacity, on a character boundary.
QByteArray buildViewerRecord(const ViewerRecord &record);

// The slots of a plain record. Bytes past the end of a shorter input read as
// zero; a length byte above its slot's capacity is taken as the capacity, so
// a damaged record never reads outside its slot.
ViewerRecord parseViewerRecord(const QByteArray &plain);

// True when the version text is exactly "Viewer V1".
bool hasViewerVersion(const ViewerRecord &record);

// The first user slot (0 .. 4) whose number is not empty and equals the typed
// number, and whose password equals the typed password, both byte for byte;
// -1 when none does.
int matchViewerUser(const ViewerRecord &record, const QByteArray &typedNumber, const QByteArray &typedPassword);

} // namespace vexa
