#pragma once
// Reading and writing ViewerFile.dat: the 326 encrypted bytes of the record,
// nothing else.
#include "viewerfile/viewercipher.h"
#include "viewerfile/viewerrecord.h"

#include <QString>

namespace vexa {

inline constexpr char kViewerFileName[] = "ViewerFile.dat";

struct ViewerFileRead {
    enum class Status {
        Ok,
        CannotRead, // the file cannot be opened or read
        BadVersion, // the version text is not "Viewer V1": wrong key, damaged or cut file
    };
    Status status = Status::CannotRead;
    ViewerRecord record; // with Ok
};

// Reads the first 326 bytes and decrypts them. A file shorter than the record
// is a damaged file and reads as BadVersion, whatever its first bytes say.
ViewerFileRead readViewerFile(const QString &path, const ViewerKey &key);

// The encrypted file content of the record.
QByteArray encryptViewerRecord(const ViewerRecord &record, const ViewerKey &key);

// The record of encrypted file content, with the version check.
ViewerFileRead decryptViewerFile(const QByteArray &content, const ViewerKey &key);

// Replaces the file whole with the encrypted record; false when it cannot be
// written (the old file then stays as it was).
bool writeViewerFile(const QString &path, const ViewerRecord &record, const ViewerKey &key);

} // namespace vexa
