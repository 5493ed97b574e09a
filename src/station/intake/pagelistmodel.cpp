/*
 * Keeps the station's page list as a Qt list model: every intake reads each page file once into a
 * thumbnail square (DICOM files through the shared DICOM reader, all others through the general
 * loader) and appends it as a row. Rows hold an index into the thumbnail list, and -1 marks a page
 * without a square, so any reset of that list must also clear those indexes. Each file is recorded
 * in takenIn_ so deleteTakenIn can remove it after a save. The busy_ counter refuses operator
 * edits while a long operation lets events through.
 */
#include "intake/pagelistmodel.h"

#include "dicom/dicomimage.h"
#include "intake/pagemoves.h"
#include "pageimage/pageimage.h"
#include "settings/registory.h"
#include "text/cp932.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QIcon>

#include <utility>

namespace vexa {

namespace {

// What the operator is told of a multi-page file the intake refused or cut.
QString filePagesMessage(const QString &path, const FilePages &pages)
{
    // The two refusal messages name a PDF file. A refused file never reaches the capped check, so
    // only a file that was read can be reported as cut.
    switch (pages.status) {
    case FilePages::Status::CannotOpen:
        return QStringLiteral("PDFファイル \"%1\" を読み込めません。").arg(path);
    case FilePages::Status::Encrypted:
        return QStringLiteral("PDFファイル \"%1\" は暗号化されているため読み込めません。").arg(path);
    case FilePages::Status::Ok:
        break;
    }
    if (pages.capped)
        return QStringLiteral("ファイル \"%1\" は%2ページを超えるため、初めの%2ページだけを読み込みました。")
            .arg(path)
            .arg(kMaxFilePages);
    // An empty text means there is nothing to tell, and appendPage then emits nothing.
    return {};
}

} // namespace

PageThumbnail makePageThumbnail(const QString &file, const TRegistory &settings, TDicomImage &dicom, int pageInFile)
{
    // A relative name is resolved against the scanner folder, for example "a.tif" becomes
    // "<ScannerDir>/a.tif". An absolute path is used as it is.
    const QString path = QFileInfo(file).isRelative() ? QDir(settings.ScannerDir).filePath(file) : file;
    const int side = thumbnailSide(settings.ImSize);
    PageThumbnail made;
    // A non-DICOM page leaves noteLines unset and messages empty.
    if (!isDicomFile(path)) {
        made.square = loadThumbnail(path, side, settings.ThumbStrech, pageInFile);
        return made;
    }
    // When the file cannot be opened, the square stays null but the reader's messages are still
    // passed on.
    const bool opened = dicom.Open(path);
    if (opened) {
        const QStringList lines = settings.DicomText ? dicom.TextLines() : QStringList();
        // An empty text list leaves noteLines unset, so the page gets no note rather than an empty
        // one.
        if (!lines.isEmpty())
            made.noteLines = lines;
        dicom.RenderFrame(1, true, path);
        made.square = thumbnailSquare(dicom.Bitmap(), side, settings.ThumbStrech);
        // The bitmap is released only after thumbnailSquare has made its own square from it.
        dicom.ReleaseBitmap();
    }
    made.messages = dicom.messages();
    return made;
}

PageListModel::PageListModel(const TRegistory &settings, TDicomImage &dicom, QObject *parent)
    : QAbstractListModel(parent), settings_(settings), dicom_(dicom), selection_(this)
{
}

PageListModel::~PageListModel() = default;

int PageListModel::rowCount(const QModelIndex &parent) const
{
    // The list is flat: a valid parent has no children.
    return parent.isValid() ? 0 : int(pages_.size());
}

QVariant PageListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || !validRow(index.row()))
        return {};
    const APageList &page = pages_[size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return page.bookmark;
    case Qt::DecorationRole:
        return thumbnails_.icon(page.thumbnailIndex);
    default:
        return {};
    }
}

Qt::ItemFlags PageListModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsDragEnabled;
}

QString PageListModel::pageFilePath(const APageList &page) const
{
    return resolvePageFile(page, settings_.ScannerDir);
}

int PageListModel::selectedPage() const
{
    // The result is -1 when no row is selected and also when several rows are.
    const QModelIndexList rows = selection_.selectedIndexes();
    return rows.size() == 1 ? rows.first().row() : -1;
}

void PageListModel::selectPage(int row)
{
    // A row out of range clears the selection. After the last row is deleted, nothing is selected.
    if (validRow(row))
        selection_.setCurrentIndex(index(row), QItemSelectionModel::ClearAndSelect);
    else
        selection_.clear();
}

PageThumbnail PageListModel::readPage(const APageList &page)
{
    PageThumbnail made = makePageThumbnail(pageFilePath(page), settings_, dicom_, page.pageInFile);
    for (const QString &text : made.messages)
        emit readerMessage(text);
    return made;
}

int PageListModel::addThumbnail(const QImage &square)
{
    // A null square adds no entry and gives -1, the mark that pageRewritten and deleteTakenIn test
    // for.
    return square.isNull() ? -1 : thumbnails_.append(square);
}

void PageListModel::appendPage(const QString &file, const QString &folder)
{
    APageList first;
    first.file = file;
    first.folder = folder;
    const QString path = pageFilePath(first);
    // The file is remembered before its pages are counted, so a refused or unreadable file is
    // still deleted after a save.
    takenIn_.remember(path);
    const FilePages filePages = countFilePages(path);
    if (const QString message = filePagesMessage(path, filePages); !message.isEmpty())
        emit readerMessage(message);
    // The pages of a refused file are listed without being read, so they get no thumbnail here.
    // Otherwise a count of 3 gives three rows sharing file and folder, with pageInFile 0, 1 and 2.
    const bool refused = filePages.status != FilePages::Status::Ok;
    for (int inFile = 0; inFile < filePages.count; ++inFile) {
        // Each page is shown as it is made: a long file shows its progress.
        APageList page = first;
        page.pageInFile = inFile;
        if (!refused) {
            PageThumbnail made = readPage(page);
            page.thumbnailIndex = addThumbnail(made.square);
            page.noteLines = std::move(made.noteLines);
        }
        insertPage(std::move(page));
    }
}

void PageListModel::appendRecord(const APageList &record)
{
    APageList page = record;
    takenIn_.remember(pageFilePath(page));
    PageThumbnail made = readPage(page);
    page.thumbnailIndex = addThumbnail(made.square);
    // The record's own note lines win over the reader's.
    if (!page.noteLines)
        page.noteLines = std::move(made.noteLines);
    insertPage(std::move(page));
}

void PageListModel::insertPage(APageList page)
{
    const int row = int(pages_.size());
    // The begin and end calls bracket the push so that views learn of the row. pageShown comes
    // after, when the row already exists.
    beginInsertRows(QModelIndex(), row, row);
    pages_.push_back(std::move(page));
    endInsertRows();
    emit pageShown(row);
}

void PageListModel::takeIn(const QStringList &files, const QString &folder, bool replace)
{
    // Replacing also forgets the taken-in files. Adding skips files that are already listed.
    if (replace) {
        clear();
        takenIn_.forget();
    }
    for (const QString &file : files) {
        if (!replace && isPageListed(pages_, file))
            continue;
        appendPage(file, folder);
    }
    // On an empty list this clears the selection.
    selectPage(0);
}

void PageListModel::clear()
{
    beginResetModel();
    pages_.clear();
    // The thumbnails are emptied inside the reset, so no view sees a row pointing at a square that
    // has gone.
    resetThumbnails();
    endResetModel();
}

void PageListModel::resetThumbnails()
{
    const int side = thumbnailSide(settings_.ImSize);
    thumbnails_.reset(side);
    emit thumbnailsReset(side);
}

void PageListModel::refreshPages(int first, int last)
{
    // Clamping to the rows, refreshPages(-2, 10) on four pages signals rows 0 to 3. An empty list
    // gives last = -1, so no signal is sent.
    first = std::max(first, 0);
    last = std::min(last, int(pages_.size()) - 1);
    if (first <= last)
        emit dataChanged(index(first), index(last));
}

bool PageListModel::movePage(int source, int target)
{
    if (busy())
        return false;
    // pageMoveFor gives nothing for a move it does not allow, and the list is left as it was.
    const std::optional<PageMove> move = pageMoveFor(int(pages_.size()), source, target);
    if (!move)
        return false;
    // The rows stay where they are and show their new pages, so the selected
    // row is the same row after the move.
    applyPageMove(pages_, *move);
    refreshPages(move->refreshFirst, move->refreshLast);
    return true;
}

bool PageListModel::deletePage(int row)
{
    if (busy() || !validRow(row))
        return false;
    beginRemoveRows(QModelIndex(), row, row);
    pages_.erase(pages_.begin() + row);
    endRemoveRows();
    // After the erase, row names the page that followed, or lies past the end, which clears the
    // selection. The thumbnail entry stays in the list.
    selectPage(row);
    return true;
}

bool PageListModel::renamePage(int row, const QString &text)
{
    if (busy() || !validRow(row))
        return false;
    // The bookmark is stored cut to kBookmarkBytes code-page bytes.
    pages_[size_t(row)].bookmark = text::cutToCp932Bytes(text, kBookmarkBytes);
    refreshPages(row, row);
    return true;
}

void PageListModel::setPageTexts(int row, const QString &bookmark, const QStringList &noteLines)
{
    if (!validRow(row))
        return;
    APageList &page = pages_[size_t(row)];
    page.bookmark = bookmark;
    // An empty list is stored as no note at all.
    page.noteLines = noteLines.isEmpty() ? std::nullopt : std::optional<QStringList>(noteLines);
    refreshPages(row, row);
}

void PageListModel::pageRewritten(int row)
{
    if (!validRow(row))
        return;
    const APageList &page = pages_[size_t(row)];
    const QString path = pageFilePath(page);
    // The taken-in record is updated before the thumbnail checks, so this happens even when no new
    // square can be shown.
    takenIn_.rewritten(path);
    const int thumbnail = page.thumbnailIndex;
    // A page that had no thumbnail keeps none, and an unreadable file keeps the old square.
    if (thumbnail < 0 || thumbnail >= thumbnails_.count())
        return;
    const QImage square = loadThumbnail(path, thumbnails_.side(), settings_.ThumbStrech, page.pageInFile);
    if (square.isNull())
        return;
    thumbnails_.replace(thumbnail, square);
    // Every page showing that thumbnail shows the new one.
    for (int i = 0; i < int(pages_.size()); ++i)
        if (pages_[size_t(i)].thumbnailIndex == thumbnail)
            refreshPages(i, i);
}

void PageListModel::pageWrittenApart(int row, const QString &file)
{
    if (!validRow(row))
        return;
    APageList &page = pages_[size_t(row)];
    // A bare name stays in the intake's folder, where it was written.
    page.file = page.file.startsWith(QLatin1Char('/')) ? file : fileNamePart(file);
    page.pageInFile = 0;
    takenIn_.remember(pageFilePath(page));
    const QImage square = loadThumbnail(pageFilePath(page), thumbnails_.side(), settings_.ThumbStrech);
    if (square.isNull())
        return;
    // The page's own thumbnail: no other page shares it, since pages of one
    // file have one each.
    if (page.thumbnailIndex >= 0 && page.thumbnailIndex < thumbnails_.count())
        thumbnails_.replace(page.thumbnailIndex, square);
    else
        page.thumbnailIndex = addThumbnail(square);
    refreshPages(row, row);
}

bool PageListModel::rebuild()
{
    if (pages_.empty() || busy())
        return false;
    // The scope keeps the list busy until return, across every processEvents call.
    PageListBusyScope busy(*this);
    resetThumbnails();
    // No page points into the emptied list while the others are made.
    for (APageList &page : pages_)
        page.thumbnailIndex = -1;
    refreshPages(0, int(pages_.size()) - 1);
    for (int row = 0; row < int(pages_.size()); ++row) {
        // Input that arrives meanwhile finds the page list busy.
        QCoreApplication::processEvents();
        APageList &page = pages_[size_t(row)];
        // readPage may emit reader messages in the middle of the rebuild.
        page.thumbnailIndex = addThumbnail(readPage(page).square);
        refreshPages(row, row);
        emit pageShown(row);
    }
    return true;
}

void PageListModel::deleteTakenIn(const QStringList &notFiled,
                                  const std::function<bool(const QString &name)> &onFailure)
{
    QStringList keep;
    for (const APageList &page : pages_) {
        const QString path = pageFilePath(page);
        // A page is kept only when it had a thumbnail and its path is in notFiled. Pages of one
        // multi-page file share a path, so keeping one of them keeps the whole file, possibly
        // listed more than once.
        if (page.thumbnailIndex >= 0 && notFiled.contains(path))
            keep << path;
    }
    takenIn_.deleteUnchanged(keep, onFailure);
}

} // namespace vexa
