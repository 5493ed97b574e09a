// Independent checks with dcmtk: the generated fixtures are valid DICOM
// files, and dcmtk's own rendering of them agrees with ours, for files of
// our builder and files made by dcmtk's own tools.

#include "dicom/dicomimage.h"

#include "dcmtktools.h"
#include "dicombuilder.h"
#include "support/qtprint.h"
#include "support/tempfolder.h"
#include "support/tools.h"

#include <QImage>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace vexa::test {
namespace {

// Returns count values, each first + (i * step) % modulo. The modulo applies to the step only, so
// every value lies from first to first + modulo - 1. For example, ramp(18, 3, 41, 250) gives 3,
// 44, 85, … and at i = 7 gives 287 % 250 + 3 = 40.
std::vector<int> ramp(int count, int first, int step, int modulo)
{
    std::vector<int> out;
    for (int i = 0; i < count; ++i)
        out.push_back(first + (i * step) % modulo);
    return out;
}

// Builds a 1×1, 8-bit monochrome image whose pixel data element is opened with a header and
// followed by raw item bytes. It is then wrapped as a file under the JPEG baseline syntax, so the
// reader must walk encapsulated pixel data to reach the size.
QByteArray encapsulatedJpegFile()
{
    DicomBuilder b(DicomSyntax::ExplicitLittle);
    b.add(0x0008, 0x0016, "UI", "1.2.840.10008.5.1.4.1.1.7");
    b.add(0x0008, 0x0018, "UI", "1.2.392.200.1.1");
    b.addUS(0x0028, 0x0002, {1});
    b.add(0x0028, 0x0004, "CS", "MONOCHROME2");
    b.addUS(0x0028, 0x0010, {1});
    b.addUS(0x0028, 0x0011, {1});
    b.addUS(0x0028, 0x0100, {8});
    b.addUS(0x0028, 0x0101, {8});
    b.addUS(0x0028, 0x0102, {7});
    b.addUS(0x0028, 0x0103, {0});
    // The length 0xFFFFFFFF is the DICOM undefined length, so the element's end is found from the
    // raw bytes appended next rather than from a count.
    b.header(0x7FE0, 0x0010, "OB", 0xFFFFFFFF);
    b.raw(QByteArray::fromHex("feff00e000000000" "feff00e004000000" "ffd8ffd9" "feffdde000000000"));
    return dicomFile(kJpegBaselineUid, b.bytes());
}

// One generated file with the sizes both dcmdump and our reader must report. The frames and spread
// fields steer how RenderingAgreesWithDcmtk renders and compares it.
struct Fixture {
    const char *name;
    QByteArray bytes;
    const char *syntaxName; // as dcmdump names the transfer syntax
    int rows;
    int columns;
    int frames = 1;
    // When false, the rendering test asks dcm2pnm for no windowing and requires an exact match.
    // The nested-sequences fixture sets it false as well as the 8-bit one.
    bool spread = true; // values wider than 8 bits, spread from minimum to maximum
};

// Four fixtures for each of the three syntaxes, plus two written in explicit little endian only,
// give 14 files in all.
std::vector<Fixture> fixtures()
{
    std::vector<Fixture> out;
    const struct {
        DicomSyntax syntax;
        const char *name;
    } syntaxes[] = {
        {DicomSyntax::ExplicitLittle, "LittleEndianExplicit"},
        {DicomSyntax::ImplicitLittle, "LittleEndianImplicit"},
        {DicomSyntax::ExplicitBig, "BigEndianExplicit"},
    };
    for (const auto &s : syntaxes) {
        ImageLayout sixteen;
        sixteen.rows = 3;
        sixteen.columns = 13;
        sixteen.bitsStored = 12;
        sixteen.pixelRepresentation = 0;
        sixteen.frames = "2";
        // There are 2 frames × 3 rows × 13 columns = 78 values, from 20 to at most 20 + 3999 =
        // 4019, so all fit the 12 stored bits.
        sixteen.pixels = words(s.syntax, ramp(2 * 3 * 13, 20, 97, 4000));
        out.push_back({"16 bits", imageFile(s.syntax, sixteen), s.name, 3, 13, 2});

        ImageLayout eight;
        eight.rows = 2;
        eight.columns = 9;
        eight.bitsAllocated = 8;
        eight.bitsStored = 8;
        eight.pixelRepresentation = 0;
        // The values run from 3 to at most 252, so each fits in one unsigned byte.
        for (int v : ramp(18, 3, 41, 250))
            eight.pixels += char(v);
        out.push_back({"8 bits", imageFile(s.syntax, eight), s.name, 2, 9, 1, false});
        out.push_back({"CT-like, 1000 private elements", ctLikeFile(s.syntax, 64, 1000), s.name, 64, 64});
        out.push_back({"nested sequences", nestedSequencesFile(s.syntax, 21), s.name, 21, 21, 1, false});
    }
    ImageLayout twelve;
    twelve.rows = 2;
    twelve.columns = 4;
    twelve.bitsAllocated = 12;
    twelve.bitsStored = 12;
    // At 12 bits, 2 × 4 = 8 pixels take 96 bits, which is the 12 bytes filled here.
    twelve.pixels = QByteArray(12, '\x5A');
    out.push_back({"12 bits", imageFile(DicomSyntax::ExplicitLittle, twelve), "LittleEndianExplicit", 2, 4});
    out.push_back({"JPEG", encapsulatedJpegFile(), "JPEGBaseline", 1, 1});
    return out;
}

// Each fixture overwrites the same file name, so a failure's trace names the fixture that was on
// disk. The file passes only if dcmdump exits cleanly with no error output and our reader opens it
// to the same size.
TEST(DicomTools, FixturesAreValidDicomFiles)
{
    REQUIRE_TOOL("dcmdump");
    TempFolder folder;
    for (const Fixture &f : fixtures()) {
        SCOPED_TRACE(std::string(f.name) + " " + f.syntaxName);
        folder.write("fixture.dcm", f.bytes);
        const ToolRun run = runTool("dcmdump", {"+fo", "-dc", folder.file("fixture.dcm")});
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        EXPECT_TRUE(run.err.isEmpty()) << run.err.toStdString();
        EXPECT_TRUE(run.out.contains("# Dicom-File-Format"));
        // The trailing space keeps one syntax name from matching another that begins with it, for
        // example "=LittleEndianExplicit ".
        EXPECT_TRUE(run.outText().contains(QStringLiteral("=%1 ").arg(f.syntaxName))) << run.out.toStdString();
        EXPECT_TRUE(run.outText().contains(QRegularExpression(QStringLiteral("\\(0028,0010\\) US %1 ").arg(f.rows))));
        EXPECT_TRUE(run.outText().contains(QRegularExpression(QStringLiteral("\\(0028,0011\\) US %1 ").arg(f.columns))));
        EXPECT_TRUE(run.out.contains("(7fe0,0010)"));

        // And our reader walks them to the pixel data, with the same size.
        TDicomImage image;
        EXPECT_TRUE(image.Open(folder.file("fixture.dcm")));
        EXPECT_EQ(image.description().height, f.rows);
        EXPECT_EQ(image.description().width, f.columns);
    }
}

TEST(DicomTools, RenderingAgreesWithDcmtk)
{
    REQUIRE_TOOL("dcm2pnm");
    TempFolder folder;
    for (const Fixture &f : fixtures()) {
        // dcmtk does not read our 12-bit packing, and does not decode the
        // JPEG stand-in.
        if (QByteArray(f.name) == "12 bits" || QByteArray(f.name) == "JPEG")
            continue;
        const bool eightBits = !f.spread;
        // Frames are numbered from 1 both in dcm2pnm's frame option and in RenderFrame, so the
        // same frame is compared on each side.
        for (int frame = 1; frame <= f.frames; ++frame) {
            SCOPED_TRACE(std::string(f.name) + " " + f.syntaxName + " frame " + std::to_string(frame));
            folder.write("fixture.dcm", f.bytes);
            // Min-max windowing spreads 16-bit values as we do; 8-bit values
            // are shown as they stand.
            QStringList args = {eightBits ? "-W" : "+Wm", "+F", QString::number(frame), "+on",
                                folder.file("fixture.dcm"), folder.file("dcmtk.png")};
            const ToolRun run = runTool("dcm2pnm", args);
            ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
            const QImage theirs(folder.file("dcmtk.png"));
            ASSERT_EQ(theirs.size(), QSize(f.columns, f.rows));

            TDicomImage image;
            ASSERT_TRUE(image.Open(folder.file("fixture.dcm")));
            ASSERT_TRUE(image.RenderFrame(frame, true, folder.file("fixture.dcm")));
            const QImage &ours = image.Bitmap();
            // Our bitmap's width is rounded up to a multiple of 8 (13 columns become 16, 21 become
            // 24), so only the first columns of each scan line are compared.
            ASSERT_EQ(ours.width(), (f.columns + 7) / 8 * 8);
            int worst = 0;
            for (int y = 0; y < f.rows; ++y)
                for (int x = 0; x < f.columns; ++x)
                    worst = std::max(worst, std::abs(qGray(theirs.pixel(x, y)) - ours.constScanLine(y)[x]));
            // Rounding inside the windowing function may differ by one level.
            EXPECT_LE(worst, eightBits ? 0 : 1);
        }
    }
}

// Colour pages as img2dcm writes them (by pixel) and as dcmdjpeg stores
// them by plane: our reader draws them in colour, exactly as dcmj2pnm does
// and exactly as the picture was.
TEST(DicomTools, ColourPagesAgreeWithDcmtk)
{
    REQUIRE_TOOL("img2dcm");
    REQUIRE_TOOL("dcmcjpeg");
    REQUIRE_TOOL("dcmdjpeg");
    REQUIRE_TOOL("dcmj2pnm");
    TempFolder folder;
    const QImage picture = testPicture(37, 23, true);
    ASSERT_TRUE(picture.save(folder.file("picture.bmp"), "BMP"));
    const QString byPixel = folder.file("by-pixel.dcm");
    const QString byPlane = folder.file("by-plane.dcm");
    // The order matters: img2dcm writes the by-pixel file, dcmcjpeg compresses that file, and
    // dcmdjpeg writes the compressed file back out by plane. Each step reads the file the previous
    // one wrote.
    for (const auto &[tool, args] : std::vector<std::pair<QString, QStringList>>{
             {"img2dcm", {"-i", "BMP", folder.file("picture.bmp"), byPixel}},
             {"dcmcjpeg", {"+e1", byPixel, folder.file("lossless.dcm")}},
             {"dcmdjpeg", {"+pl", folder.file("lossless.dcm"), byPlane}}}) {
        const ToolRun run = runTool(tool, args);
        ASSERT_EQ(run.exitCode, 0) << tool.toStdString() << ": " << run.err.toStdString();
    }
    for (const QString &file : {byPixel, byPlane}) {
        SCOPED_TRACE(file.toStdString());
        const ToolRun run = runTool("dcmj2pnm", {"+on", file, folder.file("dcmtk.png")});
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        const QImage theirs(folder.file("dcmtk.png"));

        TDicomImage image;
        ASSERT_TRUE(image.Open(file));
        // Only the file rewritten by dcmdjpeg stores its colour by plane, so the reader must
        // report 1 for it and 0 for the img2dcm file.
        EXPECT_EQ(image.description().planarConfiguration, file == byPlane ? 1 : 0);
        ASSERT_TRUE(image.RenderFrame(1, true, file));
        const QImage &ours = image.Bitmap();
        EXPECT_EQ(ours.format(), QImage::Format_RGB888);
        // The width of 37 is padded to 40, the next multiple of 8. Both comparisons cover only the
        // 37 × 23 pixels of the picture, and they must match dcmtk and the original exactly.
        EXPECT_EQ(ours.size(), QSize(40, 23));
        EXPECT_EQ(worstDifference(ours, theirs, 37, 23), 0);
        EXPECT_EQ(worstDifference(ours, picture, 37, 23), 0);
    }
}

} // namespace
} // namespace vexa::test
