#pragma once
// The chart PDF writer: one page per page image, each image embedded as a
// baseline JPEG, a closed, printable note on pages with note lines, and
// top-level outline entries for bookmarked pages. Pages are written to the file
// or device as they are added; only object offsets, page numbers and outline
// titles are kept until the document ends.

#include "pageimage/pagebitmap.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

class QIODevice;

#include <functional>
#include <memory>

namespace vexa::pdf {

using Clock = std::function<QDateTime()>;

// Whether the content area of a page of width x height units holds no more
// than kMaxPagePixels pixels, so that no image placed on it is beyond the
// pixel bound.
bool contentAreaWithinPixelBound(int pageWidth, int pageHeight);

struct PdfResult {
    bool ok = false;
    QString error; // why the file could not be written, when !ok
    int pages = 0;       // pages in the written document
    int fittedPages = 0; // of those, pages scaled down to fit without stretch
};

// Why AddPage left a page out.
enum class PageRefusal {
    None,           // the page was added
    NoDocument,     // no document was begun
    DocumentFailed, // the document failed before; EndDocument says why
    Unreadable,     // the page file cannot be read, or is beyond the page bounds
    NotEncoded,     // the page's bitmap could not be compressed
    NotWritten,     // writing the page failed; EndDocument says why
};

struct AddedPage {
    PageRefusal refusal = PageRefusal::None;
    QString detail; // with NotEncoded: the compressor's reason

    bool added() const { return refusal == PageRefusal::None; }
    explicit operator bool() const { return added(); }
};

// The look of a document's pages that a page is read and compressed for.
struct PageForm {
    QSize content;         // the content area of a page
    bool stretch = false;
    int jpegQuality = 80;  // clamped to 50..100 as AddPage does
    bool operator==(const PageForm &) const = default;
};
// The form AddPage uses for a document of pages pageWidth x pageHeight.
PageForm pageFormOf(int pageWidth, int pageHeight, bool stretch, int jpegQuality);

// A page read, placed and compressed as AddPage does before it writes:
// made apart so that pages can be made ready on other threads while the
// document is written in order.
struct PreparedPage {
    PageRefusal refusal = PageRefusal::None; // Unreadable or NotEncoded when the page cannot go in
    QString detail;                          // with NotEncoded: the compressor's reason
    QByteArray jpeg;
    QSize size;
    bool grey = false;
    bool fitted = false;
};
// Thread-safe when the DICOM loader is (or no page is a DICOM page).
// `seen` is shown the page as it was read (pagebitmap.h).
PreparedPage preparePage(const QString &pageFile, int pageInFile, const PageForm &form,
                         const pageimage::DicomPageLoader &dicomLoader, const pageimage::SourceSeen &seen = {});

class TPdfCreate {
public:
    // Without a DICOM loader ".dcm" pages cannot be read; without a clock the
    // creation date is the current local time.
    explicit TPdfCreate(pageimage::DicomPageLoader dicomLoader = {}, Clock clock = {});
    ~TPdfCreate(); // an unfinished document is discarded
    TPdfCreate(const TPdfCreate &) = delete;
    TPdfCreate &operator=(const TPdfCreate &) = delete;

    // Set before BeginDocument; used for the whole document.
    int pageWidth = 700;
    int pageHeight = 1000;
    // Used by each AddPage.
    bool stretch = false;
    int jpegQuality = 80; // clamped to 50..100 by AddPage, and kept so

    // Starts a document written to path (created or truncated now). A
    // document begun before and not ended is discarded, its file removed.
    // False when the file cannot be created or the page leaves no content
    // area; EndDocument then reports why.
    bool BeginDocument(const QString &path);
    // The same written to a device the caller owns and has opened for
    // writing; it stays open. A discarded document leaves what was written
    // on the device to the caller.
    bool BeginDocument(QIODevice &device);

    // Reads page pageInFile (0-based; of a multi-page TIFF or a PDF file)
    // of pageFile and adds one page for it, with a note when noteLines is
    // not empty. Refused, and nothing added, when the image cannot be read (the
    // current page destination stays as it was) or writing failed.
    AddedPage AddPage(const QString &pageFile, int pageInFile, const QStringList &noteLines);
    // The first page of the file.
    AddedPage AddPage(const QString &pageFile, const QStringList &noteLines)
    {
        return AddPage(pageFile, 0, noteLines);
    }

    // Adds a page made by preparePage with this writer's form (pageFormOf
    // its page size, stretch and quality); the file and bytes are then the
    // same as AddPage's.
    AddedPage AddPreparedPage(const PreparedPage &page, const QStringList &noteLines);

    // True once a page was added to the open document.
    bool hasPageDestination() const;

    // Appends a top-level outline entry titled title that points at the
    // current page destination. False, and nothing added, when no page has
    // been added to the open document.
    bool AddOutlineEntry(const QString &title);

    // Completes the file. On failure the incomplete file is removed.
    PdfResult EndDocument();

private:
    struct Document;
    bool begin(std::unique_ptr<Document> doc);
    void discard();

    pageimage::DicomPageLoader dicomLoader_;
    Clock clock_;
    std::unique_ptr<Document> doc_;
};

} // namespace vexa::pdf
