/*
 * Reads and writes the encrypted viewer file. readViewerFile takes at most one record's worth of
 * bytes from disk and passes them to decryptViewerFile. decryptViewerFile decrypts and parses
 * them, and accepts the record only when its version text matches. writeViewerFile builds and
 * encrypts a record, then replaces the file whole. An open or read error gives the default
 * CannotRead status; short content or a wrong version gives BadVersion.
 */
#include "viewerfile/viewerfile.h"

#include "files/replacefile.h"

#include <QFile>

namespace vexa {

ViewerFileRead readViewerFile(const QString &path, const ViewerKey &key)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Only the first kViewerRecordSize bytes are read, so anything after the record is ignored; a
    // shorter file yields fewer bytes, which decryptViewerFile rejects.
    const QByteArray content = file.read(kViewerRecordSize);
    if (file.error() != QFileDevice::NoError)
        return {};
    return decryptViewerFile(content, key);
}

ViewerFileRead decryptViewerFile(const QByteArray &content, const ViewerKey &key)
{
    ViewerFileRead result;
    // Set up front so every early return below reports BadVersion; only a record that passes the
    // version check becomes Ok.
    result.status = ViewerFileRead::Status::BadVersion;
    // A cut file would still show the right version if its first 11 bytes
    // survived, with the rest of the record decrypted from nothing.
    if (content.size() < kViewerRecordSize)
        return result;
    const ViewerRecord record = parseViewerRecord(viewerDecrypt(content.left(kViewerRecordSize), key));
    if (!hasViewerVersion(record))
        return result;
    result.status = ViewerFileRead::Status::Ok;
    result.record = record;
    return result;
}

QByteArray encryptViewerRecord(const ViewerRecord &record, const ViewerKey &key)
{
    return viewerEncrypt(buildViewerRecord(record), key);
}

bool writeViewerFile(const QString &path, const ViewerRecord &record, const ViewerKey &key)
{
    const QByteArray content = encryptViewerRecord(record, key);
    // Content of any other size is never written, so the old file stays as it was.
    if (content.size() != kViewerRecordSize)
        return false;
    return replaceFileWhole(path, content);
}

} // namespace vexa
