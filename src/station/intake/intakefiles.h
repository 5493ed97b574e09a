#pragma once
// The file side of the intake: which files of the scanner folder are pages,
// in which order, the chooser filters, copying files into the scanner folder
// and emptying it. Nothing here knows of windows.
#include "intake/pagerecord.h"

#include <QImage>
#include <QString>
#include <QStringList>
#include <functional>

namespace vexa {

// The page file types the intake accepts (the five type settings).
struct IntakeTypes {
    bool jpeg = true;
    bool tiff = true;
    bool bitmap = true;
    bool png = true;
    bool dicom = true;
};

// "ファイル形式|" followed by the masks of the enabled types, in the order
// JPEG, TIFF, BMP, PNG, DICOM; empty when no type is enabled.
QString buildTypeFilter(const IntakeTypes &types);

// True when the name's extension, in any letter case, is one of the enabled
// types' extensions.
bool isAcceptedPageName(const QString &fileName, const IntakeTypes &types);

// The names of the folder's plain files (no folders, no hidden files) that
// are accepted pages, each once, in ascending order of name compared without
// regard to letter case.
QStringList listPageFiles(const QString &folder, const IntakeTypes &types);

// The part of a path after its last folder separator.
QString fileNamePart(const QString &path);
// The part of a path before its last folder separator (empty without one).
QString folderPart(const QString &path);

// True when some page's file has the same name as the given path's name
// part, compared exactly.
bool isPageListed(const PageList &pages, const QString &fileOrPath);

// A filter text of the form "Name|*.a;*.b;|Name2|*.c" as the file chooser
// takes it: "Name (*.a *.b);;Name2 (*.c)".
QString chooserFilter(const QString &filterText);

// The file import's fixed filter and the scan save filter.
extern const QString kImportFilter;
extern const QString kScanSaveFilter;

// The scan save filter's entry (1 JPEG, 2 BMP, 3 TIFF, 4 PNG) that a chosen
// name stands for: the entry its extension belongs to, JPEG otherwise.
int scanSaveEntryFor(const QString &fileName);
// The name with its extension replaced by the entry's: ".jpg", ".bmp",
// ".tif" or ".png" (appended when the name has none).
QString withScanSaveExtension(const QString &fileName, int entry);

// Copies each file, in order, into the folder under its own name, replacing
// a file of that name. Stops at the first file that cannot be read or
// written; the files before it stay copied.
struct ImportResult {
    bool ok = true;
    QString failedPath;  // the file that could not be read, or the target not written
    bool readFailed = false;
};
ImportResult importFiles(const QStringList &files, const QString &folder);

// Empties the folder of its plain files (read-only ones included; folders,
// hidden files and links stay). When a file cannot be deleted, onFailure is
// asked with its name whether to go on with the next one. When onlyNames is
// given, only entries with those names are deleted.
void clearFolderFiles(const QString &folder, const std::function<bool(const QString &name)> &onFailure,
                      const QStringList *onlyNames = nullptr);

// Writes the image in the format its extension names (JPEG, BMP, TIFF or
// PNG), replacing the file only when the whole image was written.
bool writeImageFile(const QImage &image, const QString &path);

class TRegistory;
// The type settings.
IntakeTypes intakeTypesOf(const TRegistory &settings);

} // namespace vexa
