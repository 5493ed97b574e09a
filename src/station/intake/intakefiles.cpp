/*
 * Decides which files of a folder are intake pages from a table of enabled types, lists them in a
 * fixed order, and turns "Name|masks" filter texts into chooser filters that ignore letter case.
 * Files are copied in and images written through QSaveFile, so a target is replaced only when
 * complete. Clearing either deletes every visible file of the folder, or, through TakenInFiles,
 * only files whose lstat identity still matches what remember recorded. Call rewritten after the
 * station writes a known file itself; otherwise deleteUnchanged keeps it. FeederPageFiles picks a
 * free stem from the run's start and writes numbered pages in a scan save entry's format.
 */
#include "intake/intakefiles.h"

#include "pageimage/pdfpages.h"
#include "settings/registory.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QSaveFile>
#include <algorithm>
#include <optional>

#include <sys/stat.h>

namespace vexa {

namespace {

// Each row ties one IntakeTypes flag to its filter masks and its accepted lower-case extensions.
// The flag is reached through a pointer to member, so one loop serves every type.
struct TypeMasks {
    bool IntakeTypes::*enabled;
    const char *masks;       // as the filter text shows them
    QStringList extensions;  // accepted, lower case
};

// The row order fixes the order of masks in buildTypeFilter. A mask may differ in case from its
// extension because chooserFilter makes every pattern ignore case.
const TypeMasks kTypes[] = {
    {&IntakeTypes::jpeg, "*.jpg;*.Jpeg;", {QStringLiteral("jpg"), QStringLiteral("jpeg")}},
    {&IntakeTypes::tiff, "*.tif;*.tiff;", {QStringLiteral("tif"), QStringLiteral("tiff")}},
    {&IntakeTypes::bitmap, "*.bmp;", {QStringLiteral("bmp")}},
    {&IntakeTypes::png, "*.png;", {QStringLiteral("png")}},
    {&IntakeTypes::dicom, "*.dcm;", {QStringLiteral("dcm")}},
};

// The extension after the last dot of the name, lower case; empty without one.
QString extensionOf(const QString &fileName)
{
    // "scan.PNG" gives "png" and "a.tar.gz" gives "gz"; "README" and "name." both give an empty
    // string.
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : fileName.mid(dot + 1).toLower();
}

// "*.Jpeg" as a pattern that matches the extension in any letter case, since
// the chooser itself compares names exactly on this platform.
QString caseFreePattern(const QString &mask)
{
    QString pattern;
    // "*.Jpeg" becomes "*.[jJ][pP][eE][gG]": each letter that has an upper-case form is bracketed
    // with it, while '*', '.' and digits pass unchanged.
    for (const QChar c : mask.toLower()) {
        if (c.isLetter() && c.toUpper() != c)
            pattern += QLatin1Char('[') + c + c.toUpper() + QLatin1Char(']');
        else
            pattern += c;
    }
    return pattern;
}

// What clearing deletes: files and links to files the intake would list
// (hidden files and everything else stay).
bool isClearable(const QFileInfo &info)
{
    return info.isFile() && !info.isHidden();
}

// The file system's identity of the name itself (a link's own, not its
// target's); none when the name is gone.
std::optional<TakenInFiles::Identity> identityOf(const QString &path)
{
    // lstat rather than stat records the link's own inode, size and time, so a change to a link's
    // target does not count as a change of the name.
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    TakenInFiles::Identity identity;
    identity.device = quint64(st.st_dev);
    identity.inode = quint64(st.st_ino);
    identity.size = qint64(st.st_size);
    // Seconds and nanoseconds are folded into one count (2 s and 5 ns give 2000000005), so
    // equality compares both at once.
    identity.modifiedNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return identity;
}

} // namespace

// Each "Name|masks" pair becomes its own chooser entry; importChooserFilter appends the PDF entry
// after them.
const QString kImportFilter =
    QStringLiteral("JPEG|*.jpg;*.jpeg;|BITMAP|*.bmp;|TIFF|*.tif;*.tiff|PNG|*.png;|Dicom|*.dcm;");
// Its four entries, in this order, are the scan save entries 1 to 4 used by scanSaveEntryFor,
// scanSaveEntryOf and withScanSaveExtension.
const QString kScanSaveFilter = QStringLiteral("JPEG|*.jpg;*.jpeg|BMP|*.bmp|TIFF|*.tiff;*.tif|PNG|*.png");

QString pageChooserFilter(const QString &typeFilter)
{
    // "*.pdf;" is appended to the masks of the type filter's single entry, so PDF files show in
    // that same entry.
    return chooserFilter(typeFilter + QStringLiteral("*.pdf;"));
}

QString importChooserFilter()
{
    return chooserFilter(kImportFilter + QStringLiteral("|PDF|*.pdf;"));
}

QString buildTypeFilter(const IntakeTypes &types)
{
    QString masks;
    // For example, with only jpeg and png enabled the masks are "*.jpg;*.Jpeg;*.png;".
    for (const TypeMasks &t : kTypes) {
        if (types.*t.enabled)
            masks += QLatin1String(t.masks);
    }
    if (masks.isEmpty())
        return {};
    return QStringLiteral("ファイル形式|") + masks;
}

bool isAcceptedPageName(const QString &fileName, const IntakeTypes &types)
{
    const QString extension = extensionOf(fileName);
    if (extension.isEmpty())
        return false;
    for (const TypeMasks &t : kTypes) {
        // extensionOf has already lowered the extension, so "PHOTO.JPG" is accepted whenever jpeg
        // is on.
        if (types.*t.enabled && t.extensions.contains(extension))
            return true;
    }
    return false;
}

QStringList listPageFiles(const QString &folder, const IntakeTypes &types)
{
    QStringList names;
    const QDir dir(folder);
    // No QDir::Hidden and no QDir::System: hidden files and special files
    // are never pages.
    for (const QFileInfo &info : dir.entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::NoSort)) {
        // PDF files pass through isPdfFile whatever the flags say; every other type passes only
        // when its flag is set.
        if (info.isFile() && !info.isHidden()
            && (isAcceptedPageName(info.fileName(), types) || isPdfFile(info.fileName())))
            names << info.fileName();
    }
    // "b.jpg", "B.jpg", "a.jpg" sort to "a.jpg", "B.jpg", "b.jpg": case-insensitive first, then
    // the exact comparison, in which 'B' precedes 'b'. The listing uses NoSort because the order
    // comes only from here.
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        const int c = QString::compare(a, b, Qt::CaseInsensitive);
        // Names that differ only in case keep one fixed order.
        return c != 0 ? c < 0 : a < b;
    });
    return names;
}

QString fileNamePart(const QString &path)
{
    // Without a slash, lastIndexOf gives -1 and the whole string is returned; a path ending in '/'
    // gives an empty name.
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

QString folderPart(const QString &path)
{
    // "a/b" gives "a", "/x" gives "/", and "x" gives an empty string.
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return {};
    // The root folder keeps its separator.
    return slash == 0 ? QStringLiteral("/") : path.left(slash);
}

bool isPageListed(const PageList &pages, const QString &fileOrPath)
{
    // Only names are compared, so a page from another folder with the same file name counts as
    // listed.
    const QString name = fileNamePart(fileOrPath);
    return std::any_of(pages.begin(), pages.end(),
                       [&](const APageList &page) { return fileNamePart(page.file) == name; });
}

QString chooserFilter(const QString &filterText)
{
    const QStringList parts = filterText.split(QLatin1Char('|'));
    QStringList entries;
    // Parts alternate between name and masks. Stepping by two while requiring part i+1 drops a
    // trailing name that has no masks.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns;
        for (const QString &mask : parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            // Masks that become equal after case folding, such as "*.jpg" and "*.JPG", are kept
            // once.
            const QString pattern = caseFreePattern(mask.trimmed());
            if (!patterns.contains(pattern))
                patterns << pattern;
        }
        // "PNG|*.png;" gives "PNG (*.[pP][nN][gG])".
        entries << QStringLiteral("%1 (%2)").arg(parts[i], patterns.join(QLatin1Char(' ')));
    }
    return entries.join(QStringLiteral(";;"));
}

int scanSaveEntryFor(const QString &fileName)
{
    // "x.TIFF" gives 3; "x.jpeg", "x.gif" and "x" all give 1.
    const QString extension = extensionOf(fileNamePart(fileName));
    if (extension == QLatin1String("bmp"))
        return 2;
    if (extension == QLatin1String("tif") || extension == QLatin1String("tiff"))
        return 3;
    if (extension == QLatin1String("png"))
        return 4;
    return 1;
}

int scanSaveEntryOf(const QString &chosenFilter, const QString &fileName)
{
    // The chosen text is looked up among the same generated entries, so it must equal
    // chooserFilter's output exactly. Index 1 (the BMP entry) gives entry 2.
    const qsizetype entry = chooserFilter(kScanSaveFilter).split(QStringLiteral(";;")).indexOf(chosenFilter);
    return entry >= 0 ? int(entry) + 1 : scanSaveEntryFor(fileName);
}

QString withScanSaveExtension(const QString &fileName, int entry)
{
    static const char *const kExtensions[] = {".jpg", ".bmp", ".tif", ".png"};
    // Out-of-range entries are clamped: 0 gives ".jpg" and 7 gives ".png".
    const QString extension = QLatin1String(kExtensions[std::clamp(entry, 1, 4) - 1]);
    const QString name = fileNamePart(fileName);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // The dot is searched for only in the name part, so dots in folder names stay. "/a/scan.png"
    // with entry 2 gives "/a/scan.bmp"; "/a.b/scan" with entry 1 gives "/a.b/scan.jpg".
    const QString stem = dot < 0 ? fileName : fileName.left(fileName.size() - name.size() + dot);
    return stem + extension;
}

ImportResult importFiles(const QStringList &files, const QString &folder)
{
    // The default result means success. Each failure sets ok to false, records the path, and marks
    // whether the source (true) or the target (false) failed.
    ImportResult result;
    QByteArray chunk;
    for (const QString &source : files) {
        QFile in(source);
        if (!in.open(QIODevice::ReadOnly)) {
            result = {false, source, true};
            return result;
        }
        // Each target is named after its source's name part, so of two sources with one name, the
        // later replaces the earlier.
        const QString target = QDir(folder).filePath(fileNamePart(source));
        // The copy goes to a temporary file that replaces the old one only
        // when complete, so importing a file onto itself keeps it whole.
        QSaveFile out(target);
        if (!out.open(QIODevice::WriteOnly)) {
            result = {false, target, false};
            return result;
        }
        // Copying in 1 MiB chunks means a large file is never held whole in memory.
        constexpr qint64 kChunk = qint64(1) << 20;
        for (;;) {
            chunk = in.read(kChunk);
            // An empty read is either the end of the file or a read error, and error() tells them
            // apart. cancelWriting discards the temporary file and leaves any existing target as
            // it was.
            if (chunk.isEmpty()) {
                if (in.error() != QFileDevice::NoError) {
                    out.cancelWriting();
                    result = {false, source, true};
                    return result;
                }
                break;
            }
            if (out.write(chunk) != chunk.size()) {
                out.cancelWriting();
                result = {false, target, false};
                return result;
            }
        }
        // commit is where the temporary file replaces the target, so a failure here is reported
        // against the target.
        if (!out.commit()) {
            result = {false, target, false};
            return result;
        }
    }
    return result;
}

void clearFolderFiles(const QString &folder, const std::function<bool(const QString &name)> &onFailure)
{
    const QDir dir(folder);
    // Hidden and system entries are listed so that isClearable is the one place that decides what
    // goes. Sorting by name fixes the order in which failures are reported.
    const QFileInfoList entries =
        dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo &info : entries) {
        // A failed remove asks onFailure; an answer of false stops the clearing and leaves the
        // remaining files in place.
        if (!isClearable(info))
            continue;
        // Removing a name needs no write permission on the file itself, so
        // read-only files go as they are (and a link's target keeps its own).
        if (!QFile::remove(info.filePath()) && !onFailure(info.fileName()))
            return;
    }
}

void TakenInFiles::remember(const QString &path)
{
    // A name that no longer exists is not recorded; if the path was already known, its earlier
    // identity stays.
    if (const std::optional<Identity> identity = identityOf(path))
        files_[path] = *identity;
}

void TakenInFiles::rewritten(const QString &path)
{
    // Only paths already known are updated, so a file the station wrote but never took in stays
    // unknown.
    const auto known = files_.find(path);
    if (known == files_.end())
        return;
    if (const std::optional<Identity> identity = identityOf(path))
        known->second = *identity;
}

void TakenInFiles::deleteUnchanged(const QStringList &keep,
                                   const std::function<bool(const QString &name)> &onFailure)
{
    // Moving the map out and clearing files_ before the loop means everything is forgotten even
    // when onFailure ends the loop early. std::map iterates in path order.
    const std::map<QString, Identity> files = std::move(files_);
    files_.clear();
    for (const auto &[path, identity] : files) {
        // identityOf returns nullopt for a vanished name, and nullopt never equals a stored
        // identity. Files that are gone, replaced or modified are therefore skipped.
        if (keep.contains(path) || identityOf(path) != identity)
            continue;
        if (!QFile::remove(path) && !onFailure(fileNamePart(path)))
            return;
    }
}

bool writeImageFile(const QImage &image, const QString &path)
{
    // An unknown extension returns false before the file is opened, so nothing on disk is touched.
    const QString extension = extensionOf(fileNamePart(path));
    QByteArray format;
    if (extension == QLatin1String("jpg") || extension == QLatin1String("jpeg"))
        format = "jpeg";
    else if (extension == QLatin1String("tif") || extension == QLatin1String("tiff"))
        format = "tiff";
    else if (extension == QLatin1String("bmp") || extension == QLatin1String("png"))
        format = extension.toLatin1();
    else
        return false;
    // QSaveFile writes to a temporary file, and commit replaces path only after the whole image
    // was encoded.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QImageWriter writer(&file, format);
    if (!writer.write(image)) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

namespace {
// Four digits hold every number up to 9999, and zero padding keeps the names in page order when
// sorted as text.
constexpr int kFeederPageDigits = 4;
// The most pages one run numbers; also the end of a run on a device whose
// feeder never reports itself empty.
constexpr int kFeederMostPages = 9999;
} // namespace

// Names are lowered once so that inUse compares by prefix regardless of case. Any entry beginning
// with the stem, such as the stem plus "-0001.jpg", makes the loop try the stamp one second later,
// until no name begins with it.
FeederPageFiles::FeederPageFiles(const QString &folder, const QDateTime &start, int entry)
    : folder_(folder), entry_(entry)
{
    // Every name in the folder, compared without regard to letter case, as
    // the intake lists them.
    QStringList taken = QDir(folder).entryList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::System
                                               | QDir::NoDotAndDotDot);
    for (QString &name : taken)
        name = name.toLower();
    const auto inUse = [&taken](const QString &stem) {
        const QString lower = stem.toLower();
        return std::any_of(taken.cbegin(), taken.cend(),
                           [&lower](const QString &name) { return name.startsWith(lower); });
    };
    QDateTime stamp = start;
    do {
        stem_ = QStringLiteral("scan-") + stamp.toString(QStringLiteral("yyyyMMdd-HHmmss"));
        stamp = stamp.addSecs(1);
    } while (inUse(stem_));
}

bool FeederPageFiles::write(const QImage &page)
{
    if (written_.size() >= kFeederMostPages)
        return false;
    // The page number is one more than the count of pages written, so the third page gets "-0003".
    const QString name = stem_ + QLatin1Char('-')
                         + QStringLiteral("%1").arg(written_.size() + 1, kFeederPageDigits, 10, QLatin1Char('0'));
    // The stem has no dot, so withScanSaveExtension appends the entry's extension to it.
    const QString path = withScanSaveExtension(QDir(folder_).filePath(name), entry_);
    // Another program may have put a file there since the run began.
    if (QFileInfo::exists(path) || QFileInfo(path).isSymLink())
        return false;
    // A failed write leaves written_ unchanged, so the next call tries the same number again.
    if (!writeImageFile(page, path))
        return false;
    // The size of written_ drives both the next page number and the 9999-page limit.
    written_ << path;
    return true;
}

int feederSaveEntry(const IntakeTypes &types)
{
    // The checks follow entry order 1 to 4, not the member order of IntakeTypes; dicom never
    // selects an entry.
    if (types.jpeg)
        return 1;
    if (types.bitmap)
        return 2;
    if (types.tiff)
        return 3;
    if (types.png)
        return 4;
    return 1;
}

IntakeTypes intakeTypesOf(const TRegistory &s)
{
    // Positional initialisation that follows the member order jpeg, tiff, bitmap, png, dicom.
    return {s.JpegType, s.TiffType, s.BitmapType, s.PngType, s.DicomType};
}

} // namespace vexa
