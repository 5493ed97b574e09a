// Chart PDFs checked by independent tools (qpdf for structure, pdftoppm for
// where the image lands, poppler and mupdf for the texts readers show).

#include "filing/pdf/pdfcreate.h"

#include "fixtures.h"
#include "pdfprobe.h"
#include "support/qtprint.h"
#include "support/tempfolder.h"

#include <QDir>
#include <QFileInfo>

#include <poppler-annotation.h>
#include <poppler-qt6.h>

#include <gtest/gtest.h>

#include <algorithm>

using namespace vexa::pageimage;
using namespace vexa::pdf;
using namespace vexa::test;

namespace {

// Builds a JSON array of integers so that arrays such as /MediaBox and /Rect can be compared whole
// against what qpdf reports.
QJsonArray numbers(std::initializer_list<int> values)
{
    QJsonArray out;
    for (const int v : values)
        out.append(v);
    return out;
}

// A destination as qpdf shows it: the page reference, /XYZ, left 0, the given top and zoom 1.
// Every test passes the page height as top, so the view opens at the page's upper edge.
QJsonArray xyz(const QString &pageRef, int top)
{
    return QJsonArray{pageRef, QStringLiteral("/XYZ"), 0, top, 1};
}

// What one page looks like through qpdf.
struct PageView {
    QJsonObject page;
    QJsonObject image;
    QByteArray content;
    QJsonObject note; // empty when the page has none
};

// Follows the page dictionary to its image, content stream and note. It reads only the XObject
// named /Im1 and the first entry of /Annots; a page without /Annots leaves note as an empty
// object.
PageView pageView(const QpdfObjects &objects, const QString &pageRef)
{
    PageView view;
    view.page = objects.dict(pageRef);
    const QString imageRef = view.page[QStringLiteral("/Resources")].toObject()[QStringLiteral("/XObject")]
                                 .toObject()[QStringLiteral("/Im1")].toString();
    view.image = objects.dict(imageRef);
    view.content = objects.streamData(view.page[QStringLiteral("/Contents")].toString());
    const QJsonArray annots = view.page[QStringLiteral("/Annots")].toArray();
    if (!annots.isEmpty())
        view.note = objects.dict(annots.at(0).toString());
    return view;
}

// Outline titles (as qpdf decodes them) with their destinations, in order.
std::vector<std::pair<QString, QJsonArray>> outlineEntries(const QpdfObjects &objects)
{
    // Walks the top-level /First → /Next chain of the outline root; child entries are not visited.
    std::vector<std::pair<QString, QJsonArray>> out;
    const QJsonObject root = objects.dict(objects.catalog()[QStringLiteral("/Outlines")].toString());
    QString ref = root[QStringLiteral("/First")].toString();
    // The cap of 100 stops the walk if a /Next chain loops back on itself.
    while (!ref.isEmpty() && out.size() < 100) {
        const QJsonObject item = objects.dict(ref);
        out.emplace_back(item[QStringLiteral("/Title")].toString(), item[QStringLiteral("/Dest")].toArray());
        ref = item[QStringLiteral("/Next")].toString();
    }
    return out;
}

} // namespace

TEST(PdfDocument, StructureAsQpdfSeesIt)
{
    REQUIRE_TOOL("qpdf");
    TempFolder folder;
    // A 200 × 100 image with red and blue halves, kept at its own size because stretch is still
    // false.
    const QString split = saveImage(folder, QStringLiteral("split.png"), splitImage(200, 100, Qt::red, Qt::blue));
    // An A4-sized grey scan at 300 dpi, far larger than the page, so the stretched page has to
    // scale it down.
    QImage greyScan(2480, 3508, QImage::Format_Grayscale8);
    greyScan.fill(160);
    const QString scan = saveImage(folder, QStringLiteral("scan.jpg"), greyScan, 80);
    const QString small = saveImage(folder, QStringLiteral("small.bmp"), quadrantImage(100, 100));
    const QString out = folder.file(QStringLiteral("chart.pdf"));

    // The fixed clock makes the /CreationDate checked at the end predictable.
    TPdfCreate writer({}, fixedTime);
    ASSERT_TRUE(writer.BeginDocument(out));
    ASSERT_TRUE(writer.AddPage(split, {QStringLiteral("a"), QStringLiteral("b")}));
    ASSERT_TRUE(writer.AddOutlineEntry(QStringLiteral("表紙")));
    // stretch applies to every page added while it is set; it is switched back off before the
    // third page.
    writer.stretch = true;
    ASSERT_TRUE(writer.AddPage(scan, {}));
    ASSERT_TRUE(writer.AddOutlineEntry(QStringLiteral("a(b)\\c")));
    // A missing image makes AddPage fail without leaving a page behind, which is why three pages
    // are expected, not four.
    ASSERT_FALSE(writer.AddPage(folder.file(QStringLiteral("missing.png")), {}));
    writer.stretch = false;
    ASSERT_TRUE(writer.AddPage(small, {QStringLiteral(" 所見あり "), QString()}));
    ASSERT_TRUE(writer.AddOutlineEntry(QStringLiteral("ｶﾙﾃ")));
    ASSERT_TRUE(writer.EndDocument().ok);

    std::string report;
    EXPECT_TRUE(qpdfAccepts(out, &report)) << report;
    const QJsonObject json = qpdfJson(out);
    ASSERT_FALSE(json.isEmpty());
    const QpdfObjects objects(json);
    const QJsonArray pages = objects.pageRefs();
    // Three pages: the failed AddPage left no page in the page tree.
    ASSERT_EQ(pages.size(), 3);

    struct Expected {
        int width, height;
        QString colourSpace;
        QByteArray content;
        QString noteContents; // empty: no note
    } expected[] = {
        {200, 100, QStringLiteral("/DeviceRGB"), "q\n200 0 0 100 33 867 cm\n/Im1 Do\nQ\n", QStringLiteral("u:a\rb")},
        {633, 896, QStringLiteral("/DeviceGray"), "q\n633 0 0 896 33 71 cm\n/Im1 Do\nQ\n", QString()},
        {100, 100, QStringLiteral("/DeviceRGB"), "q\n100 0 0 100 33 867 cm\n/Im1 Do\nQ\n",
         QStringLiteral("u:所見あり")},
    };
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const PageView view = pageView(objects, pages.at(i).toString());
        const Expected &e = expected[i];
        // Every page keeps the default 700 × 1000 media box whatever its image size is.
        EXPECT_EQ(view.page[QStringLiteral("/MediaBox")].toArray(), numbers({0, 0, 700, 1000}));
        EXPECT_EQ(view.image[QStringLiteral("/Subtype")].toString(), QStringLiteral("/Image"));
        EXPECT_EQ(view.image[QStringLiteral("/Width")].toInt(), e.width);
        EXPECT_EQ(view.image[QStringLiteral("/Height")].toInt(), e.height);
        EXPECT_EQ(view.image[QStringLiteral("/Filter")].toString(), QStringLiteral("/DCTDecode"));
        EXPECT_EQ(view.image[QStringLiteral("/ColorSpace")].toString(), e.colourSpace);
        EXPECT_EQ(view.content, e.content);
        if (e.noteContents.isEmpty()) {
            EXPECT_TRUE(view.note.isEmpty());
        } else {
            EXPECT_EQ(view.note[QStringLiteral("/Subtype")].toString(), QStringLiteral("/Text"));
            EXPECT_EQ(view.note[QStringLiteral("/Contents")].toString(), e.noteContents);
            EXPECT_EQ(view.note[QStringLiteral("/Open")], QJsonValue(false));
            // Printable: the note prints with its page.
            EXPECT_EQ(view.note[QStringLiteral("/F")], QJsonValue(4));
            // 777/41 from the top-left even where that is off this 700-unit page.
            EXPECT_EQ(view.note[QStringLiteral("/Rect")].toArray(), numbers({777, 929, 877, 959}));
        }
    }

    // Outline: top level, page order, each pointing at its page's XYZ.
    const auto entries = outlineEntries(objects);
    // Exactly one entry per successful AddOutlineEntry, each attached to the page added just
    // before it.
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].first, QStringLiteral("u:表紙"));
    EXPECT_EQ(entries[1].first, QStringLiteral("u:a(b)\\c"));
    EXPECT_EQ(entries[2].first, QStringLiteral("u:ｶﾙﾃ"));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(entries[size_t(i)].second, xyz(pages.at(i).toString(), 1000));
    // qpdf's own outline summary: every entry starts open and none has children.
    for (const QJsonValue &entry : json[QStringLiteral("outlines")].toArray()) {
        EXPECT_TRUE(entry[QStringLiteral("open")].toBool());
        EXPECT_TRUE(entry[QStringLiteral("kids")].toArray().isEmpty());
    }
    // The spelling of the strings in the file itself.
    const QByteArray raw = readAll(out);
    // The non-ASCII titles are stored as hex strings beginning with a byte-order mark, and the
    // ASCII title as a literal string with its parentheses and backslash escaped.
    EXPECT_TRUE(raw.contains("/Title <FEFF88687D19>"));
    EXPECT_TRUE(raw.contains("/Title (a\\(b\\)\\\\c)"));
    EXPECT_TRUE(raw.contains("/Title <FEFFFF76FF99FF83>"));
    // The note's line break is written as the \r escape inside a literal string.
    EXPECT_TRUE(raw.contains("/Contents (a\\rb)"));

    const QJsonObject catalog = objects.catalog();
    // Opens with the outline panel shown.
    EXPECT_EQ(catalog[QStringLiteral("/PageMode")].toString(), QStringLiteral("/UseOutlines"));
    // The document opens on its last page, at the top of that page.
    EXPECT_EQ(catalog[QStringLiteral("/OpenAction")].toArray(), xyz(pages.at(2).toString(), 1000));
    EXPECT_FALSE(catalog.contains(QStringLiteral("/ViewerPreferences")));
    const QJsonObject info = objects.dict(objects.trailer()[QStringLiteral("/Info")].toString());
    EXPECT_EQ(info[QStringLiteral("/CreationDate")].toString(), QStringLiteral("u:D:20070305143000+09'00'"));
}

namespace {

// What mupdf reads of a chart: the outline titles, and each note's contents
// and flags, as one JSON object printed by a script that mutool runs.
constexpr const char *kMupdfTextsScript = R"(
var doc = new PDFDocument(scriptArgs[0]);
var out = { titles: [], notes: [], flags: [] };
var outline = doc.loadOutline() || [];
for (var i = 0; i < outline.length; ++i)
    out.titles.push(outline[i].title);
for (var p = 0; p < doc.countPages(); ++p) {
    var annots = doc.loadPage(p).getAnnotations();
    for (var j = 0; j < annots.length; ++j) {
        out.notes.push(annots[j].getContents());
        out.flags.push(annots[j].getFlags());
    }
}
print(JSON.stringify(out));
)";

} // namespace

// The desktop readers clinics use: poppler (behind the common Linux readers)
// in-process, and mupdf through mutool. Each must show the texts as typed.
TEST(PdfDocument, TitlesAndNotesReadAsTypedInPopplerAndMupdf)
{
    REQUIRE_TOOL("mutool");
    TempFolder folder;
    const QString image = saveImage(folder, QStringLiteral("p.png"), quadrantImage(50, 50));
    struct Case {
        QString title;
        QStringList noteLines;
        QString note; // as the readers give it
    } cases[] = {
        {QStringLiteral("表紙"), {QStringLiteral("所見あり"), QStringLiteral("再診")}, QStringLiteral("所見あり\r再診")},
        {QStringLiteral("ｶﾙﾃ ２"), {QStringLiteral("ﾒﾓ")}, QStringLiteral("ﾒﾓ")},
        {QStringLiteral("x(血液)\\"), {QStringLiteral("検査(済)")}, QStringLiteral("検査(済)")},
        {QStringLiteral("Page 1"), {QStringLiteral("a(b)")}, QStringLiteral("a(b)")},
    };
    const QString out = folder.file(QStringLiteral("texts.pdf"));
    TPdfCreate writer({}, fixedTime);
    ASSERT_TRUE(writer.BeginDocument(out));
    for (const Case &c : cases) {
        ASSERT_TRUE(writer.AddPage(image, c.noteLines));
        ASSERT_TRUE(writer.AddOutlineEntry(c.title));
    }
    ASSERT_TRUE(writer.EndDocument().ok);

    // poppler reads the file inside this process; mupdf is run as a separate mutool process on the
    // same file.
    const std::unique_ptr<Poppler::Document> poppler = Poppler::Document::load(out);
    ASSERT_TRUE(poppler && !poppler->isLocked());
    const QList<Poppler::OutlineItem> outline = poppler->outline();
    // One top-level outline item and one page per case.
    ASSERT_EQ(outline.size(), int(std::size(cases)));
    ASSERT_EQ(poppler->numPages(), int(std::size(cases)));

    // The script is written next to the chart because mutool run takes a script file, followed by
    // the script's arguments.
    folder.write(QStringLiteral("texts.js"), kMupdfTextsScript);
    const ToolRun mupdfRun = runTool(QStringLiteral("mutool"), {QStringLiteral("run"), folder.file(QStringLiteral("texts.js")), out});
    ASSERT_EQ(mupdfRun.exitCode, 0) << mupdfRun.err.toStdString();
    const QJsonObject mupdf = QJsonDocument::fromJson(mupdfRun.out).object();
    // On failure the raw mutool output is printed, because a parse failure leaves an empty object.
    ASSERT_EQ(mupdf[QStringLiteral("titles")].toArray().size(), qsizetype(std::size(cases))) << mupdfRun.out.toStdString();
    ASSERT_EQ(mupdf[QStringLiteral("notes")].toArray().size(), qsizetype(std::size(cases)));

    for (int i = 0; i < int(std::size(cases)); ++i) {
        const Case &c = cases[i];
        SCOPED_TRACE(c.title.toStdString());
        EXPECT_EQ(outline.at(i).name(), c.title);
        // Each page carries exactly one note, built from that case's note lines.
        const std::vector<std::unique_ptr<Poppler::Annotation>> notes = poppler->page(i)->annotations();
        ASSERT_EQ(notes.size(), 1u);
        EXPECT_EQ(notes[0]->contents(), c.note);
        // poppler marks a note without the print flag as one not to print.
        EXPECT_FALSE(notes[0]->flags() & Poppler::Annotation::DenyPrint);

        // mupdf returns titles, notes and flags in page order, so index i lines up with case i.
        EXPECT_EQ(mupdf[QStringLiteral("titles")][i].toString(), c.title);
        EXPECT_EQ(mupdf[QStringLiteral("notes")][i].toString(), c.note);
        // Flag 4 is the PDF print flag, the same value qpdf shows as /F in the structure test.
        EXPECT_EQ(mupdf[QStringLiteral("flags")][i].toInt(), 4);
    }
}

// The probe takes only what qpdf reads without complaint: a file it has to
// repair first (exit 3, warnings) is a broken chart, not one to look into.
TEST(PdfProbe, AChartQpdfHasToRepairIsRefused)
{
    REQUIRE_TOOL("qpdf");
    TempFolder folder;
    const QString image = saveImage(folder, QStringLiteral("p.png"), quadrantImage(50, 50));
    TPdfCreate writer({}, fixedTime);
    ASSERT_TRUE(writer.BeginDocument(folder.file(QStringLiteral("good.pdf"))));
    ASSERT_TRUE(writer.AddPage(image, {}));
    ASSERT_TRUE(writer.EndDocument().ok);
    // The undamaged file is read without complaint, so the empty result below comes from the
    // damage alone.
    ASSERT_FALSE(qpdfJson(folder.file(QStringLiteral("good.pdf"))).isEmpty());

    // The cross-reference table is not where the file says it is.
    QByteArray pdf = folder.read(QStringLiteral("good.pdf"));
    // 10 is the length of "startxref\n", so at points at the byte offset that follows it.
    const qsizetype at = pdf.lastIndexOf("startxref\n") + 10;
    // Replaces the offset up to the end of its line with 12, which points into the file header
    // instead of at the cross-reference table.
    pdf.replace(at, pdf.indexOf('\n', at) - at, "12");
    folder.write(QStringLiteral("damaged.pdf"), pdf);
    const ToolRun check = runTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), folder.file(QStringLiteral("damaged.pdf"))});
    // qpdf repairs such a file and exits with 3, so qpdfJson sees a non-zero exit and must return
    // an empty object.
    ASSERT_EQ(check.exitCode, 3) << "qpdf should repair this file with warnings";
    EXPECT_TRUE(qpdfJson(folder.file(QStringLiteral("damaged.pdf"))).isEmpty());
}

TEST(PdfDocument, NoteKeepsItsPlaceOnWidePages)
{
    REQUIRE_TOOL("qpdf");
    TempFolder folder;
    const QString page = saveImage(folder, QStringLiteral("p.png"), quadrantImage(1000, 1500));
    const QString out = folder.file(QStringLiteral("wide.pdf"));
    TPdfCreate writer({}, fixedTime);
    // A 900 × 1200 page; with 33-unit margins the content area is 834 × 1134.
    writer.pageWidth = 900;
    writer.pageHeight = 1200;
    ASSERT_TRUE(writer.BeginDocument(out));
    ASSERT_TRUE(writer.AddPage(page, {QStringLiteral("n")}));
    ASSERT_TRUE(writer.AddOutlineEntry(QStringLiteral("p")));
    ASSERT_TRUE(writer.EndDocument().ok);

    std::string report;
    EXPECT_TRUE(qpdfAccepts(out, &report)) << report;
    const QpdfObjects objects(qpdfJson(out));
    const QString pageRef = objects.pageRefs().at(0).toString();
    const PageView view = pageView(objects, pageRef);
    EXPECT_EQ(view.page[QStringLiteral("/MediaBox")].toArray(), numbers({0, 0, 900, 1200}));
    // Scaled down whole into the 834 x 1134 content area.
    EXPECT_EQ(view.content, QByteArray("q\n755 0 0 1133 33 34 cm\n/Im1 Do\nQ\n"));
    // The note keeps the same offset from the top-left as on the 1000-unit page: 1200 − 41 = 1159
    // and 1159 − 30 = 1129, still x 777 to 877.
    EXPECT_EQ(view.note[QStringLiteral("/Rect")].toArray(), numbers({777, 1129, 877, 1159}));
    // The open action's top follows the page height, 1200 here.
    EXPECT_EQ(objects.catalog()[QStringLiteral("/OpenAction")].toArray(), xyz(pageRef, 1200));
}

TEST(PdfDocument, DocumentWithoutPagesIsValid)
{
    REQUIRE_TOOL("qpdf");
    TempFolder folder;
    const QString out = folder.file(QStringLiteral("empty.pdf"));
    TPdfCreate writer({}, fixedTime);
    ASSERT_TRUE(writer.BeginDocument(out));
    // The only AddPage fails, so EndDocument has to finish a document with an empty page tree.
    EXPECT_FALSE(writer.AddPage(folder.file(QStringLiteral("missing.jpg")), {}));
    ASSERT_TRUE(writer.EndDocument().ok);

    std::string report;
    EXPECT_TRUE(qpdfAccepts(out, &report)) << report;
    const QpdfObjects objects(qpdfJson(out));
    EXPECT_TRUE(objects.pageRefs().isEmpty());
    const QJsonObject catalog = objects.catalog();
    // With no pages there is no page to open on, so /OpenAction is left out.
    EXPECT_FALSE(catalog.contains(QStringLiteral("/OpenAction")));
    // The outline root is still written, with a count of 0; the −1 default makes a missing /Count
    // fail the check.
    EXPECT_EQ(objects.dict(catalog[QStringLiteral("/Outlines")].toString())[QStringLiteral("/Count")].toInt(-1), 0);
}

TEST(PdfDocument, RenderedImageLandsAt33FromTheTopLeft)
{
    REQUIRE_TOOL("pdftoppm");
    TempFolder folder;
    const QString split = saveImage(folder, QStringLiteral("split.png"), splitImage(200, 100, Qt::red, Qt::blue));
    const QString out = folder.file(QStringLiteral("render.pdf"));
    TPdfCreate writer({}, fixedTime);
    ASSERT_TRUE(writer.BeginDocument(out));
    ASSERT_TRUE(writer.AddPage(split, {}));
    // The second page uses the same image enlarged to the content width.
    writer.stretch = true;
    ASSERT_TRUE(writer.AddPage(split, {}));
    ASSERT_TRUE(writer.EndDocument().ok);

    struct Sample {
        int x, y;
        QColor colour;
    };
    // pdftoppm renders at 72 dpi, so pixel coordinates equal PDF units measured from the top-left.
    const QColor paper = Qt::white;
    // Page 1: 200 x 100 at one unit per pixel.
    const Sample cut[] = {{36, 36, Qt::red},     {128, 128, Qt::red},  {138, 36, Qt::blue}, {229, 129, Qt::blue},
                          {29, 50, paper},       {50, 29, paper},      {237, 80, paper},    {80, 137, paper}};
    // Page 2: enlarged to 634 x 317, the whole content width.
    const Sample stretched[] = {{36, 36, Qt::red},  {345, 345, Qt::red}, {355, 36, Qt::blue}, {663, 346, Qt::blue},
                                {29, 200, paper},   {671, 200, paper},   {300, 354, paper},   {300, 29, paper}};
    const std::pair<int, const Sample *> pages[] = {{1, cut}, {2, stretched}};
    for (const auto &[number, samples] : pages) {
        SCOPED_TRACE(number);
        const QImage page = renderPage(out, number);
        // The rendered page must be exactly 700 × 1000, so that the sample coordinates land where
        // expected.
        ASSERT_EQ(page.size(), QSize(700, 1000));
        for (int i = 0; i < 8; ++i) {
            const Sample &s = samples[i];
            SCOPED_TRACE(testing::Message() << s.x << "," << s.y);
            // near allows small colour differences; on failure the colour actually found is
            // printed.
            EXPECT_TRUE(near(page.pixel(s.x, s.y), s.colour))
                << QColor(page.pixel(s.x, s.y)).name().toStdString();
        }
    }
}
