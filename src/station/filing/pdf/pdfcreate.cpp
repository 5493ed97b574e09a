/*
 * Writes a chart PDF as it goes. BeginDocument sets up a Document, either a file the writer
 * creates or a device the caller has opened, and writes the header. Each AddPage or
 * AddPreparedPage writes an image, a content stream, an optional note and a page object straight
 * to the output, recording each object's byte offset by its number. EndDocument then writes the
 * outline items, the outline root, the page tree, the catalog, the info object, the
 * cross-reference table and the trailer. Objects 1 to 4 are numbered in advance so that pages can
 * point at the page tree before it exists. The first failed write is kept in Document::error and
 * stops all later writes.
 */
#include "filing/pdf/pdfcreate.h"

#include "filing/pdf/pdfstrings.h"
#include "pageimage/jpegcodec.h"

#include <QFile>
#include <QIODevice>

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

namespace vexa::pdf {

namespace {

// The image sits inside a 32-unit margin and a 1-unit border.
constexpr int kContentOrigin = 33;
// Margin and border on both sides: a 700 x 1000 page leaves a 634 x 934 content area.
constexpr int kContentInset = 2 * kContentOrigin;

// The note's place, measured from the page's top-left corner.
constexpr int kNoteLeft = 777;
constexpr int kNoteTop = 41;
// The note rectangle's size in page units; its y values are measured up from the bottom edge, so
// they are derived from the page height when written.
constexpr int kNoteWidth = 100;
constexpr int kNoteHeight = 30;

// Objects whose numbers pages refer to before they are written.
constexpr int kCatalogObject = 1;
constexpr int kPagesObject = 2;
constexpr int kInfoObject = 3;
constexpr int kOutlinesObject = 4;
// newObject hands out numbers from here on, because offsets starts with this many slots: slot 0 is
// the free entry of the cross-reference table and slots 1 to 4 are the objects above.
constexpr int kFirstFreeObject = 5;

QByteArray num(qint64 value) { return QByteArray::number(value); }
// An indirect reference such as "7 0 R"; every object this writer makes has generation 0.
QByteArray ref(int object) { return num(object) + " 0 R"; }

} // namespace

// Works in 64 bits so that a large page cannot overflow the product. A page narrower or shorter
// than the inset clamps to 0 and passes. Example: 700 x 1000 gives 634 x 934 = 592156 pixels,
// which is then compared with kMaxPagePixels.
bool contentAreaWithinPixelBound(int pageWidth, int pageHeight)
{
    const qint64 width = std::max<qint64>(0, qint64(pageWidth) - kContentInset);
    const qint64 height = std::max<qint64>(0, qint64(pageHeight) - kContentInset);
    return width * height <= kMaxPagePixels;
}

struct TPdfCreate::Document {
    // A file of the writer's own, created by begin.
    explicit Document(const QString &path) : ownFile(std::make_unique<QFile>(path)), out(ownFile.get()), name(path)
    {
    }
    // The caller's device.
    explicit Document(QIODevice &device) : out(&device)
    {
        // Only file devices have a name for error messages; any other device gets a generic one.
        const auto *file = qobject_cast<QFileDevice *>(&device);
        name = file ? file->fileName() : QStringLiteral("the output device");
    }

    std::unique_ptr<QFile> ownFile;
    QIODevice *out = nullptr;
    QString name;         // the file or device as failures name it
    // discard removes the file only when this is set, and begin sets it only after the open
    // succeeds.
    bool created = false; // ownFile was created (or truncated) by us
    QString error;        // the first failure; nothing more is written after it
    int width = 0;
    int height = 0;
    QSize content;
    QByteArray creationDate;
    qint64 position = 0;
    // Indexed by object number; -1 means not yet written. Entries 1 to 4 are filled only by
    // EndDocument.
    std::vector<qint64> offsets = std::vector<qint64>(kFirstFreeObject, -1); // by object number
    std::vector<int> pageObjects;
    struct Outline {
        QByteArray title; // already a PDF string token
        int page;         // index into pageObjects
    };
    std::vector<Outline> outlines;
    // Index of the last page added; outline entries and the open action point at it.
    int currentPage = -1; // the current page destination
    int fittedPages = 0;

    // Appends a slot and returns its index, so numbers run consecutively and are never reused.
    int newObject()
    {
        offsets.push_back(-1);
        return int(offsets.size() - 1);
    }

    void write(const QByteArray &bytes) { write(bytes.constData(), bytes.size()); }

    // After the first failure every write does nothing; a short write counts as a failure.
    // position counts bytes from the writer's first byte, which is what the offsets are measured
    // from.
    void write(const char *data, qint64 size)
    {
        if (!error.isEmpty())
            return;
        if (out->write(data, size) != size) {
            fail();
            return;
        }
        position += size;
    }

    void fail()
    {
        // Keeps only the first failure's message, since later ones follow from it.
        if (error.isEmpty())
            error = QStringLiteral("Cannot write %1: %2").arg(name, out->errorString());
    }

    // Pages go to the disk as they are made, not into memory.
    void flush()
    {
        // Only file devices are flushed; other devices keep their own buffering.
        auto *file = qobject_cast<QFileDevice *>(out);
        if (error.isEmpty() && file && !file->flush())
            fail();
    }

    void beginObject(int object)
    {
        // The offset is taken before the "N 0 obj" header, which is where the cross-reference
        // entry must point.
        offsets[object] = position;
        write(num(object) + " 0 obj\n");
    }

    void endObject() { write("endobj\n"); }

    void writeObject(int object, const QByteArray &body)
    {
        beginObject(object);
        write(body);
        endObject();
    }

    void writeStream(int object, const QByteArray &dictionaryEntries, const char *data, qint64 size)
    {
        beginObject(object);
        // /Length counts only the data, not the newline written before endstream.
        write("<<\n" + dictionaryEntries + "/Length " + num(size) + "\n>>\nstream\n");
        write(data, size);
        write("\nendstream\n");
        endObject();
    }

    // XYZ with left 0, top at the page's top edge, zoom 1.
    QByteArray destination(int page) const
    {
        // PDF y grows upward, so the page height is its top. Example: the first page without a
        // note is object 7, which on a 1000-high page gives "[7 0 R /XYZ 0 1000 1]".
        return '[' + ref(pageObjects[size_t(page)]) + " /XYZ 0 " + num(height) + " 1]";
    }
};

TPdfCreate::TPdfCreate(pageimage::DicomPageLoader dicomLoader, Clock clock)
    : dicomLoader_(std::move(dicomLoader)), clock_(std::move(clock))
{
}

TPdfCreate::~TPdfCreate() { discard(); }

// A device document never has created set, so nothing is removed and the device is left open; the
// error_code form of is_regular_file does not throw.
void TPdfCreate::discard()
{
    if (doc_ && doc_->created) {
        QFile &file = *doc_->ownFile;
        file.close();
        // Only a regular file is ours to remove; a path naming a device or
        // pipe was written through, not created.
        std::error_code ignored;
        if (std::filesystem::is_regular_file(QFile::encodeName(file.fileName()).toStdString(), ignored))
            file.remove();
    }
    doc_.reset();
}

bool TPdfCreate::BeginDocument(const QString &path)
{
    // A document still open is dropped, and its own file removed, before the new one starts.
    discard();
    return begin(std::make_unique<Document>(path));
}

bool TPdfCreate::BeginDocument(QIODevice &device)
{
    discard();
    return begin(std::make_unique<Document>(device));
}

// The page size is fixed here, so changes to pageWidth or pageHeight afterwards do not affect the
// open document. On failure doc_ stays set with the error, so AddPage answers DocumentFailed and
// EndDocument reports the reason.
bool TPdfCreate::begin(std::unique_ptr<Document> doc)
{
    doc_ = std::move(doc);
    Document &d = *doc_;
    d.width = pageWidth;
    d.height = pageHeight;
    d.content = QSize(pageWidth - kContentInset, pageHeight - kContentInset);
    d.creationDate = pdfDateString(clock_ ? clock_() : QDateTime::currentDateTime());
    // Checked before any file is opened, so a bad size never creates or truncates a file. Example:
    // width 66 leaves content width 0.
    if (d.content.width() < 1 || d.content.height() < 1) {
        d.error = QStringLiteral("Page size %1 x %2 leaves no room for an image").arg(pageWidth).arg(pageHeight);
        return false;
    }
    if (d.ownFile) {
        if (!d.ownFile->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            d.error = QStringLiteral("Cannot create %1: %2").arg(d.name, d.ownFile->errorString());
            return false;
        }
        d.created = true;
    } else if (!d.out->isWritable()) {
        d.error = QStringLiteral("%1 is not open for writing").arg(d.name);
        return false;
    }
    // The comment of high bytes marks the file as binary for transfer tools.
    d.write("%PDF-1.5\n%\xE2\xE3\xCF\xD3\n");
    // False when the header write itself failed.
    return d.error.isEmpty();
}

PageForm pageFormOf(int pageWidth, int pageHeight, bool stretch, int jpegQuality)
{
    // The same content size and quality clamp that AddPage uses, so a page prepared with this form
    // gives the same bytes.
    return {QSize(pageWidth - kContentInset, pageHeight - kContentInset), stretch, std::clamp(jpegQuality, 50, 100)};
}

PreparedPage preparePage(const QString &pageFile, int pageInFile, const PageForm &form,
                         const pageimage::DicomPageLoader &dicomLoader, const pageimage::SourceSeen &seen)
{
    // Loads the page scaled into the content area. Any format other than Grayscale8 is written as
    // RGB.
    PreparedPage prepared;
    std::optional<pageimage::PageBitmap> bitmap =
        pageimage::loadPageBitmap(pageFile, pageInFile, form.content, form.stretch, dicomLoader, seen);
    if (!bitmap) {
        prepared.refusal = PageRefusal::Unreadable;
        return prepared;
    }
    prepared.size = bitmap->image.size();
    prepared.grey = bitmap->image.format() == QImage::Format_Grayscale8;
    prepared.fitted = bitmap->fitted;
    const pageimage::TurboJpegBuffer jpeg = pageimage::encodeJpeg(bitmap->image, form.jpegQuality, &prepared.detail);
    bitmap.reset(); // only the compressed form is needed from here on
    // An empty buffer means compression failed; encodeJpeg has already put its reason in detail.
    if (jpeg.size() == 0) {
        prepared.refusal = PageRefusal::NotEncoded;
        return prepared;
    }
    prepared.jpeg = QByteArray(jpeg.data(), jpeg.size());
    return prepared;
}

AddedPage TPdfCreate::AddPage(const QString &pageFile, int pageInFile, const QStringList &noteLines)
{
    if (!doc_)
        return {PageRefusal::NoDocument, QString()};
    if (!doc_->error.isEmpty())
        return {PageRefusal::DocumentFailed, QString()};
    // The clamped value is written back to the member, so it stays within range.
    jpegQuality = std::clamp(jpegQuality, 50, 100);
    return AddPreparedPage(preparePage(pageFile, pageInFile, {doc_->content, stretch, jpegQuality}, dicomLoader_),
                           noteLines);
}

AddedPage TPdfCreate::AddPreparedPage(const PreparedPage &prepared, const QStringList &noteLines)
{
    if (!doc_)
        return {PageRefusal::NoDocument, QString()};
    if (!doc_->error.isEmpty())
        return {PageRefusal::DocumentFailed, QString()};
    // Only NotEncoded carries a detail. A refused page adds nothing, and currentPage keeps its
    // value.
    if (prepared.refusal != PageRefusal::None)
        return {prepared.refusal, prepared.refusal == PageRefusal::NotEncoded ? prepared.detail : QString()};
    Document &d = *doc_;
    const QSize size = prepared.size;
    const bool grey = prepared.grey;
    const bool fitted = prepared.fitted;

    const int imageObject = d.newObject();
    const int contentObject = d.newObject();
    // 0 means no note; it is never handed out as a real number because slot 0 is reserved.
    const int noteObject = noteLines.isEmpty() ? 0 : d.newObject();
    const int pageObject = d.newObject();

    d.writeStream(imageObject,
                  "/Type /XObject\n/Subtype /Image\n/Width " + num(size.width()) + "\n/Height "
                      + num(size.height()) + "\n/ColorSpace " + (grey ? "/DeviceGray" : "/DeviceRGB")
                      + "\n/BitsPerComponent 8\n/Filter /DCTDecode\n",
                  prepared.jpeg.constData(), prepared.jpeg.size());

    // One unit per pixel, top-left corner at the content origin.
    const QByteArray content = "q\n" + num(size.width()) + " 0 0 " + num(size.height()) + ' '
                               + num(kContentOrigin) + ' '
                               + num(d.height - kContentOrigin - size.height()) + " cm\n/Im1 Do\nQ\n";
    // The cm matrix scales the unit square to the image and moves it so its top sits at the
    // content origin. Example: on a 1000-high page a 934-high image gets y = 1000 - 33 - 934 = 33.
    d.writeStream(contentObject, QByteArray(), content.constData(), content.size());

    if (noteObject) {
        // The note keeps its fixed place, 777/41 from the top-left; on pages
        // narrower than 877 units that lies beyond the right edge, as charts
        // filed so far have it. /F 4: printed with the page.
        const int left = kNoteLeft;
        const int top = kNoteTop;
        // Example: on a 1000-high page the rectangle is [777 929 877 959].
        d.writeObject(noteObject,
                      "<<\n/Type /Annot\n/Subtype /Text\n/Rect [" + num(left) + ' '
                          + num(d.height - top - kNoteHeight) + ' ' + num(left + kNoteWidth) + ' '
                          + num(d.height - top) + "]\n/Contents "
                          + pdfTextString(joinNoteLines(noteLines)) + "\n/Open false\n/F 4\n>>\n");
    }

    // Each page names its image /Im1 in its own resources, so every content stream can use the
    // same name.
    QByteArray page = "<<\n/Type /Page\n/Parent " + ref(kPagesObject) + "\n/MediaBox [0 0 "
                      + num(d.width) + ' ' + num(d.height) + "]\n/Resources <<\n/ProcSet [/PDF "
                      + (grey ? "/ImageB" : "/ImageC") + "]\n/XObject << /Im1 " + ref(imageObject)
                      + " >>\n>>\n/Contents " + ref(contentObject) + '\n';
    if (noteObject)
        page += "/Annots [" + ref(noteObject) + "]\n";
    page += ">>\n";
    d.writeObject(pageObject, page);

    // A failure leaves partial objects in the output, but the page is not recorded and the
    // document is failed from then on.
    d.flush();
    if (!d.error.isEmpty())
        return {PageRefusal::NotWritten, QString()};
    d.pageObjects.push_back(pageObject);
    d.currentPage = int(d.pageObjects.size() - 1);
    if (fitted)
        ++d.fittedPages;
    return {};
}

bool TPdfCreate::hasPageDestination() const { return doc_ && doc_->currentPage >= 0; }

bool TPdfCreate::AddOutlineEntry(const QString &title)
{
    if (!hasPageDestination())
        return false;
    // The title is converted now, and the entry points at the page current at call time, so it
    // must be called after the page it marks has been added.
    doc_->outlines.push_back({pdfTextString(title), doc_->currentPage});
    return true;
}

PdfResult TPdfCreate::EndDocument()
{
    if (!doc_)
        return {false, QStringLiteral("No document has been begun")};
    Document &d = *doc_;

    // Outline items get consecutive numbers after all page objects, so item i is firstOutline + i
    // and Prev and Next can be computed. Example: with 11 slots and 2 items, the items are 11 and
    // 12; 11 has Next 12 and 12 has Prev 11.
    if (d.error.isEmpty()) {
        const int firstOutline = int(d.offsets.size());
        for (size_t i = 0; i < d.outlines.size(); ++i)
            d.newObject();
        const int count = int(d.outlines.size());
        for (int i = 0; i < count; ++i) {
            QByteArray item = "<<\n/Title " + d.outlines[size_t(i)].title + "\n/Parent "
                              + ref(kOutlinesObject) + "\n/Dest "
                              + d.destination(d.outlines[size_t(i)].page) + '\n';
            if (i > 0)
                item += "/Prev " + ref(firstOutline + i - 1) + '\n';
            if (i + 1 < count)
                item += "/Next " + ref(firstOutline + i + 1) + '\n';
            d.writeObject(firstOutline + i, item + ">>\n");
        }
        QByteArray outlines = "<<\n/Type /Outlines\n";
        // With no entries the root has only /Count 0.
        if (count > 0)
            outlines += "/First " + ref(firstOutline) + "\n/Last " + ref(firstOutline + count - 1) + '\n';
        d.writeObject(kOutlinesObject, outlines + "/Count " + num(count) + "\n>>\n");

        QByteArray kids;
        for (const int page : d.pageObjects)
            kids += (kids.isEmpty() ? "" : " ") + ref(page);
        d.writeObject(kPagesObject, "<<\n/Type /Pages\n/Kids [" + kids + "]\n/Count "
                                        + num(qint64(d.pageObjects.size())) + "\n>>\n");

        QByteArray catalog = "<<\n/Type /Catalog\n/Pages " + ref(kPagesObject) + "\n/Outlines "
                             + ref(kOutlinesObject) + "\n/PageMode /UseOutlines\n";
        // The document opens at the last page added; this is left out when there are no pages.
        if (d.currentPage >= 0)
            catalog += "/OpenAction " + d.destination(d.currentPage) + '\n';
        d.writeObject(kCatalogObject, catalog + ">>\n");

        d.writeObject(kInfoObject, "<<\n/CreationDate " + d.creationDate + "\n>>\n");

        const qint64 xref = d.position;
        // Object 0 is the free-list head with generation 65535. Each entry is 20 bytes, e.g.
        // offset 15 gives "0000000015 00000 n \n".
        QByteArray table = "xref\n0 " + num(qint64(d.offsets.size())) + "\n0000000000 65535 f \n";
        for (size_t object = 1; object < d.offsets.size(); ++object)
            table += num(d.offsets[object]).rightJustified(10, '0') + " 00000 n \n";
        table += "trailer\n<<\n/Size " + num(qint64(d.offsets.size())) + "\n/Root " + ref(kCatalogObject)
                 + "\n/Info " + ref(kInfoObject) + "\n>>\nstartxref\n" + num(xref) + "\n%%EOF\n";
        d.write(table);
        d.flush();
        // The writer's own file is closed here so that errors that appear only at close are
        // caught; a caller's device stays open.
        if (d.error.isEmpty() && d.ownFile) {
            d.ownFile->close();
            if (d.ownFile->error() != QFileDevice::NoError)
                d.fail();
        }
    }

    if (!d.error.isEmpty()) {
        // The result is copied first because discard destroys the Document that d refers to.
        const PdfResult failed{false, d.error};
        discard();
        return failed;
    }
    const PdfResult written{true, QString(), int(d.pageObjects.size()), d.fittedPages};
    doc_.reset();
    return written;
}

} // namespace vexa::pdf
