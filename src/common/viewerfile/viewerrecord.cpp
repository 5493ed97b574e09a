/*
 * Maps a ViewerRecord to and from the fixed 326-byte plain layout. Each text goes into a Slot (an
 * offset and a capacity) as a length byte followed by at most capacity bytes. buildViewerRecord
 * and parseViewerRecord walk the same slots in the same order, so a text that fits its slot comes
 * back unchanged. The slot helpers compute the offsets, and a static_assert ties the end of the
 * last slot to the record size. matchViewerUser then compares typed credentials with the parsed
 * user slots.
 */
#include "viewerfile/viewerrecord.h"

#include "text/cp932.h"

#include <algorithm>

namespace vexa {

namespace {

struct Slot {
    int offset;
    int capacity;
};

constexpr Slot kVersionSlot{0, 10};
constexpr Slot kBaseSlot{11, kViewerBasePathCapacity};

// The level texts lie in the order L1Front, L1Back, L2Front, L2Back, ...
constexpr Slot frontSlot(int level) { return {62 + 26 * level, kViewerLevelCapacity}; }
// Each level takes 26 bytes, as two 13-byte slots: level 0 front at 62 and back at 75, level 1 at
// 88 and 101; level 3's back ends at 166, where the user slots begin.
constexpr Slot backSlot(int level) { return {75 + 26 * level, kViewerLevelCapacity}; }
// Each user takes 32 bytes, an 11-byte number slot then a 21-byte password slot: user 0 at 166 and
// 177, user 4 at 294 and 305.
constexpr Slot numberSlot(int user) { return {166 + 32 * user, kViewerUserNumberCapacity}; }
constexpr Slot passwordSlot(int user) { return {177 + 32 * user, kViewerPasswordCapacity}; }

// The last password slot starts at 305, and 305 + 20 + 1 = 326, so the slots fill the record
// exactly.
static_assert(passwordSlot(kViewerUserSlots - 1).offset + kViewerPasswordCapacity + 1 == kViewerRecordSize);

void put(QByteArray &record, Slot slot, const QByteArray &text)
{
    // The text is cut before its length is stored, so the length byte is never above the slot's
    // capacity and the copy stays inside the slot.
    const QByteArray cut = text::cutCp932Bytes(text, slot.capacity);
    record[slot.offset] = static_cast<char>(cut.size());
    // Bytes after the text keep the zeros the record was created with.
    std::copy(cut.cbegin(), cut.cend(), record.begin() + slot.offset + 1);
}

QByteArray get(const QByteArray &record, Slot slot)
{
    // A length byte above capacity, as in a damaged or wrongly decrypted record, is clamped: a
    // byte of 200 in the 10-byte version slot reads 10 bytes.
    const int length = std::min<int>(static_cast<unsigned char>(record[slot.offset]), slot.capacity);
    return record.mid(slot.offset + 1, length);
}

} // namespace

QByteArray buildViewerRecord(const ViewerRecord &r)
{
    QByteArray record(kViewerRecordSize, '\0');
    put(record, kVersionSlot, r.version);
    put(record, kBaseSlot, r.basePath);
    for (int level = 0; level < 4; ++level) {
        put(record, frontSlot(level), r.front[level]);
        put(record, backSlot(level), r.back[level]);
    }
    for (int user = 0; user < kViewerUserSlots; ++user) {
        put(record, numberSlot(user), r.users[user].number);
        put(record, passwordSlot(user), r.users[user].password);
    }
    return record;
}

ViewerRecord parseViewerRecord(const QByteArray &plain)
{
    QByteArray record = plain.left(kViewerRecordSize);
    // A shorter input is padded with zeros to the full size, so every slot reads inside the
    // buffer; a zero length byte gives an empty text.
    record.append(QByteArray(kViewerRecordSize - record.size(), '\0'));
    ViewerRecord r;
    r.version = get(record, kVersionSlot);
    r.basePath = get(record, kBaseSlot);
    for (int level = 0; level < 4; ++level) {
        r.front[level] = get(record, frontSlot(level));
        r.back[level] = get(record, backSlot(level));
    }
    for (int user = 0; user < kViewerUserSlots; ++user) {
        r.users[user].number = get(record, numberSlot(user));
        r.users[user].password = get(record, passwordSlot(user));
    }
    return r;
}

bool hasViewerVersion(const ViewerRecord &record)
{
    return record.version == QByteArray(kViewerVersion);
}

int matchViewerUser(const ViewerRecord &record, const QByteArray &typedNumber, const QByteArray &typedPassword)
{
    for (int user = 0; user < kViewerUserSlots; ++user) {
        const ViewerUser &slot = record.users[user];
        // The empty-number test keeps an unused slot from matching an empty typed number and
        // password.
        if (!slot.number.isEmpty() && slot.number == typedNumber && slot.password == typedPassword)
            return user;
    }
    return -1;
}

} // namespace vexa
