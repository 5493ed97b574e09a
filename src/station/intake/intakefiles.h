#pragma once
// The file side of the intake: which files of the scanner folder are pages,
// in which order, the chooser filters, copying files into the scanner folder
// and emptying it. Nothing here knows of windows.
#include "pageimage/pagerecord.h"

#include <QDateTime>
#include <QImage>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>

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
// are accepted pages or PDF files, each once, in ascending order of name
// compared without regard to letter case. PDF files are what scanners
// deliver besides image files; no type setting names them, so they are
// always taken in.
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

// The choosers of the intakes, which offer PDF files too: the folder
// import's one entry of the type filter with PDF files in it (the chooser
// shows what the listing takes in), the file import's entries with one for
// PDF files after them.
QString pageChooserFilter(const QString &typeFilter);
QString importChooserFilter();

// The scan save filter's entry (1 JPEG, 2 BMP, 3 TIFF, 4 PNG) that a chosen
// name stands for: the entry its extension belongs to, JPEG otherwise.
int scanSaveEntryFor(const QString &fileName);
// The entry the chooser reports as chosen (an entry of
// chooserFilter(kScanSaveFilter)); for a chooser that reports none, the
// entry the name stands for.
int scanSaveEntryOf(const QString &chosenFilter, const QString &fileName);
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

// Empties the folder of its files (read-only ones included; folders and
// hidden files stay). A link to a file is taken in by the intake like a file,
// so it goes too: the link, never its target. When a file cannot be deleted,
// onFailure is asked with its name whether to go on with the next one.
void clearFolderFiles(const QString &folder, const std::function<bool(const QString &name)> &onFailure);

// The files the intakes of the page list took in, each as it was then, so
// that clearing after a save deletes exactly those: also the pages deleted
// from the list and the pages that could not be read, never a file that
// arrived, or was written anew, after the intake.
class TakenInFiles {
public:
    // Remembers the file as it is now (again, when it is already known).
    void remember(const QString &path);
    // The station itself wrote a known file anew (the page editor): it is
    // still the one the intake took in. Unknown files stay unknown.
    void rewritten(const QString &path);
    void forget() { files_.clear(); }
    bool isEmpty() const { return files_.empty(); }

    // Deletes every remembered file that is still as it was taken in, in
    // order of path, except the paths in keep; a link goes, never its
    // target. onFailure as for clearFolderFiles. Everything is forgotten
    // afterwards.
    void deleteUnchanged(const QStringList &keep, const std::function<bool(const QString &name)> &onFailure);

    // What tells a file from another one put under its name: the file system
    // object, its size and its modification time.
    struct Identity {
        quint64 device = 0;
        quint64 inode = 0;
        qint64 size = 0;
        qint64 modifiedNs = 0;
        bool operator==(const Identity &) const = default;
    };

private:
    std::map<QString, Identity> files_;
};

// Writes the image in the format its extension names (JPEG, BMP, TIFF or
// PNG), replacing the file only when the whole image was written.
bool writeImageFile(const QImage &image, const QString &path);

// The pages of one feeder run, written into the scanner folder one by one as
// the device delivers them: "scan-YYYYMMDD-HHMMSS-0001.jpg" and on, named
// after the run's start so that the names sort in page order. A run whose
// start stamp some file of the folder already begins with takes the next
// free second; a page whose name is taken all the same is not written, so
// no file already there is ever replaced. Used by one thread at a time.
class FeederPageFiles {
public:
    // entry: the scan save filter's entry the pages are written in.
    FeederPageFiles(const QString &folder, const QDateTime &start, int entry);

    // Writes the next page; false when it could not be written (the number
    // is then not used up) or when the run has its 9999 pages already.
    bool write(const QImage &page);
    // The files written so far, in page order.
    const QStringList &written() const { return written_; }
    // The name the run's page files begin with.
    const QString &stem() const { return stem_; }

private:
    QString folder_;
    QString stem_;
    int entry_ = 1;
    QStringList written_;
};

// The scan save filter's entry feeder pages are written in: the first of
// JPEG, BMP, TIFF and PNG that the intake takes in, JPEG when none does.
int feederSaveEntry(const IntakeTypes &types);

class TRegistory;
// The type settings.
IntakeTypes intakeTypesOf(const TRegistory &settings);

} // namespace vexa
