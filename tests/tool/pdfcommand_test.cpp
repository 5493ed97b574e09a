// vexatool pdf: the document written as a save writes it, checked by qpdf;
// bad usage; a failed write that leaves the output alone.

#include "filing/pdf/pdfcreate.h"
#include "tool/pdfcommand.h"

#include "station/filing/pdf/fixtures.h"
#include "station/filing/pdf/pdfprobe.h"
#include "support/multipagefiles.h"
#include "support/qtprint.h"
#include "support/tempfolder.h"
#include "support/toolrun.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <algorithm>

using namespace vexa::pageimage;
using namespace vexa::test;

namespace {

// The exit code and standard-error text of one in-process run of the pdf command.
struct CommandRun {
    int exitCode;
    std::string err;
};

// The loader supplies the images for DICOM pages and defaults to a default-constructed
// DicomPageLoader; standard output is not kept.
CommandRun runCommand(const QStringList &args, const DicomPageLoader &loader = {})
{
    const ToolRun run = runInProcess(
        [&loader](const QStringList &a, QIODevice &out, QIODevice &err) {
            return vexa::tool::runPdfCommand(a, out, err, loader);
        },
        args);
    return {run.exitCode, run.err.toStdString()};
}

// Every file of the folder, hidden ones too, in code point order.
QStringList filesIn(const TempFolder &folder)
{
    // Hidden files are listed too, so a leftover hidden temporary file would show in the
    // comparisons.
    QStringList names = QDir(folder.path()).entryList(QDir::Files | QDir::Hidden);
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

TEST(PdfCommand, WritesTheDocumentAsASaveDoes)
{
    TempFolder folder;
    const QString a = saveImage(folder, QStringLiteral("a.png"), quadrantImage(300, 300));
    const QString b = saveImage(folder, QStringLiteral("b.jpg"), quadrantImage(300, 300));
    // The DICOM file holds a single byte; its page image comes from the loader below, whatever the
    // file holds.
    folder.write(QStringLiteral("c.dcm"), "x");
    const QString out = folder.file(QStringLiteral("HP_52_0.pdf"));
    // An older file already at the output path is there to be replaced by the run.
    folder.write(QStringLiteral("HP_52_0.pdf"), "an older chart");
    // Every DICOM page becomes a 64 by 64 grey image of level 40, whatever its path.
    DicomPageLoader loader = [](const QString &) -> std::optional<QImage> {
        QImage grey(64, 64, QImage::Format_Grayscale8);
        grey.fill(40);
        return grey;
    };

    // Four pages are named: a with a bookmark and two notes, a missing file with a bookmark, b
    // with an empty bookmark, and the DICOM file with bookmark CT; width, height given as $4B0,
    // quality and stretch apply to all.
    const CommandRun run = runCommand(
        {QStringLiteral("--output"), out, QStringLiteral("--width"), QStringLiteral("900"), QStringLiteral("--height"),
         QStringLiteral("$4B0"), QStringLiteral("--quality"), QStringLiteral("120"), QStringLiteral("--stretch"),
         QStringLiteral("--page"), a, QStringLiteral("--bookmark"), QStringLiteral("表紙"), QStringLiteral("--note"),
         QStringLiteral("x"), QStringLiteral("--note"), QStringLiteral("y"),
         QStringLiteral("--page"), folder.file(QStringLiteral("missing.png")), QStringLiteral("--bookmark"), QStringLiteral("lost"),
         QStringLiteral("--page"), b, QStringLiteral("--bookmark"), QString(),
         QStringLiteral("--page"), folder.file(QStringLiteral("c.dcm")), QStringLiteral("--bookmark"), QStringLiteral("CT")},
        loader);
    // A missing page does not fail the run: it exits 0 but names the file on standard error.
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.err.find("missing.png"), std::string::npos) << run.err;

    const QByteArray pdf = readAll(out);
    // Three pages remain once the missing file is left out, each with a 900 by 1200 media box, the
    // height coming from the $4B0 argument.
    EXPECT_EQ(pdf.count("/Type /Page\n"), 3);
    EXPECT_EQ(pdf.count("/MediaBox [0 0 900 1200]"), 3);
    // Stretched into the 834 x 1134 area; the float factor 834 / 300 leaves
    // the 300-pixel images one short, 834 / 64 is exact.
    EXPECT_EQ(pdf.count("/Width 833\n/Height 833\n"), 2);
    EXPECT_EQ(pdf.count("/Width 834\n/Height 834\n"), 1);
    // Outline entries only for added pages with a bookmark.
    EXPECT_EQ(pdf.count("/Title "), 2);
    // The non-ASCII bookmark appears in hex form and the ASCII one as a literal string; the empty
    // bookmark on b and the one on the missing page add no title.
    EXPECT_TRUE(pdf.contains("/Title <FEFF88687D19>"));
    EXPECT_TRUE(pdf.contains("/Title (CT)"));
    // The two notes on a are joined by a carriage return in one Contents string.
    EXPECT_TRUE(pdf.contains("/Contents (x\\ry)"));
    const auto jpegs = embeddedJpegs(pdf);
    // One JPEG is expected per written page, in page order.
    ASSERT_EQ(jpegs.size(), 3u);
    EXPECT_EQ(jpegFacts(jpegs[0]).firstLumaQuant, 1); // quality 120 written as 100
    // The third image is the DICOM page, since the missing file took no place; its grey source
    // gives a single component.
    EXPECT_EQ(jpegFacts(jpegs[2]).components, 1);
    // Nothing but the inputs and the output is left in the folder.
    EXPECT_EQ(filesIn(folder), QStringList({QStringLiteral("HP_52_0.pdf"), QStringLiteral("a.png"),
                                            QStringLiteral("b.jpg"), QStringLiteral("c.dcm")}));
    std::string report;
    // The finished file must also pass qpdf's checks, with its report shown on failure.
    EXPECT_TRUE(qpdfAccepts(out, &report)) << report;
}

TEST(PdfCommand, TakesTheNamedPageOfAMultiPageFile)
{
    REQUIRE_TOOL("pdftoppm");
    TempFolder folder;
    const QColor colours[] = {QColor(220, 30, 30), QColor(30, 30, 220), QColor(30, 200, 30)};
    const QString tiff = folder.file(QStringLiteral("three.tif"));
    ASSERT_TRUE(writeTiffPages(tiff, {solidPage(colours[0]), solidPage(colours[1]), solidPage(colours[2])}));
    const QString out = folder.file(QStringLiteral("out.pdf"));
    const QString p = QStringLiteral("--page"), n = QStringLiteral("--page-in-file");
    // The pages are the TIFF's third page, the TIFF with no page number, its second page, and a
    // fourth page it does not have.
    const CommandRun run = runCommand({QStringLiteral("--output"), out, p, tiff, n, QStringLiteral("3"), p, tiff,
                                       p, tiff, n, QStringLiteral("2"), p, tiff, n, QStringLiteral("4")});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // A page number past the end of the file is left out with a message, not a failure.
    EXPECT_NE(run.err.find("left out page 4 of"), std::string::npos) << run.err;
    // A page with no --page-in-file takes the file's first page, so the written order is third,
    // first, second.
    const QColor expected[] = {colours[2], colours[0], colours[1]};
    for (int page = 1; page <= 3; ++page) {
        SCOPED_TRACE(page);
        const QImage shown = renderPage(out, page);
        ASSERT_FALSE(shown.isNull());
        // The sampled point lies 33 pixels of margin in plus an offset inside the image; red and
        // blue alone tell the three colours apart, their summed difference within 30.
        const QColor c = shown.pixelColor(33 + 150, 33 + 100);
        EXPECT_LE(std::abs(c.red() - expected[page - 1].red()) + std::abs(c.blue() - expected[page - 1].blue()), 30)
            << c.name().toStdString();
    }
    // Only three pages were written, so a fourth cannot be rendered.
    EXPECT_TRUE(renderPage(out, 4).isNull());
}

TEST(PdfCommand, BadUsageExitsWith2)
{
    TempFolder folder;
    const QString page = saveImage(folder, QStringLiteral("p.png"), quadrantImage(20, 20));
    const QString out = folder.file(QStringLiteral("out.pdf"));
    const QString o = QStringLiteral("--output"), p = QStringLiteral("--page");
    // Each list must be refused: no output or page, a missing or non-numeric value, an overflowing
    // quality, bookmark, note or page number before any page or twice for one page, a repeated
    // output, an unknown option, an empty output path, and page number 0.
    const QList<QStringList> cases = {
        {},
        {p, page},                                                         // no output
        {o, out},                                                          // no page
        {o, out, p},                                                       // missing value
        {o, out, QStringLiteral("--width"), QStringLiteral("wide"), p, page},
        {o, out, QStringLiteral("--height"), QStringLiteral("1000px"), p, page},
        {o, out, QStringLiteral("--quality"), QStringLiteral("99999999999"), p, page},
        {o, out, QStringLiteral("--bookmark"), QStringLiteral("b"), p, page},   // before any page
        {o, out, QStringLiteral("--note"), QStringLiteral("n"), p, page},
        {o, out, p, page, QStringLiteral("--bookmark"), QStringLiteral("1"), QStringLiteral("--bookmark"), QStringLiteral("2")},
        {o, out, o, out, p, page},
        {o, out, p, page, QStringLiteral("--colour")},
        {o, QString(), p, page},
        {o, out, QStringLiteral("--page-in-file"), QStringLiteral("1"), p, page}, // before any page
        {o, out, p, page, QStringLiteral("--page-in-file"), QStringLiteral("0")},
        {o, out, p, page, QStringLiteral("--page-in-file"), QStringLiteral("second")},
        {o, out, p, page, QStringLiteral("--page-in-file"), QStringLiteral("1"), QStringLiteral("--page-in-file"), QStringLiteral("2")},
    };
    for (const QStringList &args : cases) {
        SCOPED_TRACE(args.join(QLatin1Char(' ')).toStdString());
        const CommandRun run = runCommand(args);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_NE(run.err.find("usage: vexatool pdf --output"), std::string::npos) << run.err;
        // A refused command never creates the output file.
        EXPECT_FALSE(QFileInfo::exists(out));
    }
}

TEST(PdfCommand, WriteFailureExitsWith1AndLeavesTheOutputAlone)
{
    TempFolder folder;
    const QString page = saveImage(folder, QStringLiteral("p.png"), quadrantImage(20, 20));
    const QString existing = folder.file(QStringLiteral("chart.pdf"));
    folder.write(QStringLiteral("chart.pdf"), "the chart filed before");

    // A directory that does not exist cannot take the output, which gives exit 1 and an error
    // message.
    CommandRun run = runCommand({QStringLiteral("--output"), folder.file(QStringLiteral("no/such/dir/x.pdf")),
                                 QStringLiteral("--page"), page});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_FALSE(run.err.empty());

    // A page size the writer cannot use fails before anything replaces the
    // file already there.
    run = runCommand({QStringLiteral("--output"), existing, QStringLiteral("--width"), QStringLiteral("50"),
                      QStringLiteral("--page"), page});
    EXPECT_EQ(run.exitCode, 1);
    // The message names the width that was refused.
    EXPECT_NE(run.err.find("50"), std::string::npos) << run.err;
    EXPECT_EQ(folder.read(QStringLiteral("chart.pdf")), QByteArray("the chart filed before"));
    // No temporary file is left beside the unchanged chart and the page image.
    EXPECT_EQ(filesIn(folder), QStringList({QStringLiteral("chart.pdf"), QStringLiteral("p.png")}));
}
