#pragma once
// The station's page list: the page records in order, their thumbnails, the
// files the intakes took in, the selected page and the busy state, with the
// operations the operator applies to it (take a page in, move, delete,
// rename, a new thumbnail after the page editor, a rebuild at another
// thumbnail size). Views show it and share its selection; nothing here
// knows of widgets, so the filing of a stack can hold a page list without
// a window.
#include "intake/intakefiles.h"
#include "intake/thumbnails.h"
#include "pageimage/pagerecord.h"

#include <QAbstractListModel>
#include <QImage>
#include <QItemSelectionModel>
#include <QStringList>
#include <functional>
#include <optional>

namespace vexa {

class TDicomImage;
class TRegistory;

// One reading of a page file for the page list.
struct PageThumbnail {
    QImage square;                         // null when the page cannot be read
    std::optional<QStringList> noteLines;  // a DICOM page's element text, when the settings want it
    QStringList messages;                  // what the DICOM reader has to tell the operator
};

// The thumbnail of a page of a page file (pageInFile, 0-based, of a
// multi-page file) at the settings' size and stretch; a bare name is taken
// in the scanner folder. A DICOM page goes through the DICOM
// reader, which also gives its element text when DicomText is on: the text
// comes with a header the reader could walk, also when no frame could be
// drawn.
PageThumbnail makePageThumbnail(const QString &file, const TRegistory &settings, TDicomImage &dicom,
                                int pageInFile = 0);

// A bookmark holds at most this many code-page bytes.
constexpr int kBookmarkBytes = 18;

class PageListModel : public QAbstractListModel {
    Q_OBJECT
public:
    // The settings give the thumbnail size and the scanner folder; the
    // DICOM reader reads DICOM pages. Both outlive the model.
    PageListModel(const TRegistory &settings, TDicomImage &dicom, QObject *parent = nullptr);
    ~PageListModel() override;

    // Row i is page i: its bookmark as the text, its thumbnail as the icon.
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // Records changed in place show once refreshPages names them.
    PageList &pages() { return pages_; }
    const PageList &pages() const { return pages_; }
    const ThumbnailList &thumbnails() const { return thumbnails_; }
    TakenInFiles &takenIn() { return takenIn_; }
    // Where a page's file is: a bare name lies in the scanner folder of the
    // intake that listed it.
    QString pageFilePath(const APageList &page) const;

    // The selection every view of the list shares: the selected page is the
    // one row selected, the page the commands act on.
    QItemSelectionModel *selection() { return &selection_; }
    int selectedPage() const;
    // Selects the page; none for a row out of range.
    void selectPage(int row);

    // While a long operation lets events through (a rebuild, a save, the page
    // editor), the list refuses every change the operator asks for.
    bool busy() const { return busy_ > 0; }
    void beginBusy() { ++busy_; }
    void endBusy() { --busy_; }

    // Takes a page file in at the end: one page for each page of a
    // multi-page TIFF or PDF file (at most kMaxFilePages, the operator told
    // of the rest), one for any other file; their thumbnails, a DICOM
    // page's text as note lines, the file remembered as taken in. A PDF
    // file that is damaged or encrypted is one page without a thumbnail, as
    // an unreadable file is, and the operator is told why. The folder is
    // the intake's for a bare name, empty for a full path.
    void appendPage(const QString &file, const QString &folder);
    // Takes one page record in at the end as it is (its page of a
    // multi-page file, its bookmark and note lines), with its thumbnail made
    // anew and its file remembered as taken in; note lines of the page's
    // reader only when the record has none.
    void appendRecord(const APageList &record);
    // An intake of files in order, in place of every page (the files taken
    // in before are forgotten too) or added at the end, where a file whose
    // name is listed already (any page of it) is left out. The first page
    // is selected.
    void takeIn(const QStringList &files, const QString &folder, bool replace);
    // No pages, no thumbnails (the list takes the size the settings give
    // now), no selection. The files taken in stay remembered.
    void clear();
    // An empty thumbnail list at the size the settings give now. Only for a
    // list without pages: theirs would point nowhere.
    void resetThumbnails();
    // Shows pages changed in place (rows out of range are left out).
    void refreshPages(int first, int last);

    // The operator's changes; each refused (false) while the list is busy
    // or for a page that is not there. A move follows the move table and
    // leaves the selected row where it was; after a deletion the page that
    // followed is selected, none after the last.
    bool movePage(int source, int target);
    bool deletePage(int row);
    // The typed bookmark, cut to kBookmarkBytes.
    bool renamePage(int row, const QString &text);

    // What the page editor gives back, taken over as it is (the editor
    // holds the list busy while it is open). Empty note lines leave no note.
    void setPageTexts(int row, const QString &bookmark, const QStringList &noteLines);
    // The page editor wrote the page's file anew: it is still the file the
    // intake took in, and its thumbnail is made again from the general
    // reader (a DICOM page is never written back).
    void pageRewritten(int row);
    // The page editor wrote a page of a multi-page file as a file of its
    // own (the multi-page file stays as it was): the page is that file's
    // now, which counts as taken in, and shows it.
    void pageWrittenApart(int row, const QString &file);

    // Every thumbnail made anew at the size the settings give now, the
    // selection kept; events are let through between pages. False, doing
    // nothing, for an empty or busy list.
    bool rebuild();

    // After a save: deletes the files the intakes took in that are still as
    // they were then. A page the save could not place (notFiled) stays when
    // its thumbnail was made: it is not in the chart. A file the intake could
    // not read goes with the rest. A multi-page file is one file: it stays
    // when any of its pages was left out and one of its pages could be read.
    void deleteTakenIn(const QStringList &notFiled, const std::function<bool(const QString &name)> &onFailure);

signals:
    // A message of the page reader for the operator, in the order read.
    void readerMessage(const QString &text);
    // The thumbnail list was emptied and takes squares of this side now.
    void thumbnailsReset(int side);
    // A page was taken in or got its thumbnail anew: a view shows the
    // progress of a long intake or rebuild at once.
    void pageShown(int row);

private:
    bool validRow(int row) const { return row >= 0 && row < int(pages_.size()); }
    // The page's thumbnail, its reader's messages reported.
    PageThumbnail readPage(const APageList &page);
    int addThumbnail(const QImage &square);
    // Adds the page as the last row and tells that it is shown.
    void insertPage(APageList page);

    const TRegistory &settings_;
    TDicomImage &dicom_;
    PageList pages_;
    ThumbnailList thumbnails_;
    TakenInFiles takenIn_;
    QItemSelectionModel selection_;
    int busy_ = 0;
};

// Holds a page list busy for as long as it lives.
class PageListBusyScope {
public:
    explicit PageListBusyScope(PageListModel &list) : list_(list) { list_.beginBusy(); }
    ~PageListBusyScope() { list_.endBusy(); }
    PageListBusyScope(const PageListBusyScope &) = delete;
    PageListBusyScope &operator=(const PageListBusyScope &) = delete;

private:
    PageListModel &list_;
};

} // namespace vexa
