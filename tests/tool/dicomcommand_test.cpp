/*
 * Tests for vexatool's dicom command, which are run in-process against small files built in
 * temporary folders. They check that it prints one line per element, that --png writes frame one
 * and says which reader drew it, and which exit code each failure gives. A file that is not DICOM,
 * is missing or is truncated ends with 1. Bad usage prints the usage line and ends with 2. A frame
 * that cannot be drawn or a PNG that cannot be written ends with 3. A compressed file without
 * --png still prints its elements and ends with 0.
 */
#include "tool/dicomcommand.h"

#include "station/dicom/dcmtktools.h"
#include "station/dicom/dicombuilder.h"
#include "support/qtprint.h"
#include "support/tempfolder.h"
#include "support/tools.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <gtest/gtest.h>

namespace vexa::test {
namespace {

ToolRun runCommand(const QStringList &args)
{
    // Hands the arguments to runDicomCommand with captured output and error devices, so the run's
    // exit code, stdout and stderr come back together in one ToolRun.
    return runInProcess([](const QStringList &a, QIODevice &out, QIODevice &err) { return tool::runDicomCommand(a, out, err); },
                        args);
}

QByteArray smallImage()
{
    ImageLayout layout;
    layout.rows = 2;
    layout.columns = 3;
    layout.bitsStored = 16;
    // Six 16-bit stored values, row by row for 2 rows of 3 columns, spanning 0 to 2, so the PNG
    // test can check that they are stretched to the full grey range.
    layout.pixels = words(DicomSyntax::ExplicitLittle, {0, 2, 1, 2, 2, 0});
    return imageFile(DicomSyntax::ExplicitLittle, layout);
}

QByteArray jpegFile()
{
    // A file whose transfer syntax is JPEG Baseline, with encapsulated pixel data and no usable
    // frame, used to provoke the reader's refusal while the other elements can still be printed.
    DicomBuilder b(DicomSyntax::ExplicitLittle);
    b.add(0x0010, 0x0010, "PN", "KATO^JIRO");
    b.header(0x7FE0, 0x0010, "OB", 0xFFFFFFFF);
    b.raw(QByteArray::fromHex("feff00e000000000" "feffdde000000000"));
    return dicomFile(kJpegBaselineUid, b.bytes());
}

TEST(DicomCommand, PrintsTheElementText)
{
    TempFolder folder;
    folder.write("a.dcm", smallImage());
    const ToolRun r = runCommand({folder.file("a.dcm")});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
    const QStringList lines = r.outText().split('\n');
    EXPECT_EQ(lines.first(), "0002,0000,File Meta Elements Group Len: 140");
    EXPECT_TRUE(lines.contains("0028,0011,Columns: 3"));
    // One element a line: the output ends with the pixel data line and one newline.
    EXPECT_TRUE(r.out.endsWith("7FE0,0010,Pixel Data: 12\n"));
    EXPECT_FALSE(r.out.contains('\r'));
}

TEST(DicomCommand, WritesFrameOneAsPng)
{
    TempFolder folder;
    folder.write("a.dcm", smallImage());
    const ToolRun r = runCommand({"--png", folder.file("out.png"), folder.file("a.dcm")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    QImage png(folder.file("out.png"));
    ASSERT_EQ(png.size(), QSize(8, 2));
    // The expected grey values come from the stored values: 0 maps to 0, 2 to 255, and 1 to 128,
    // the midpoint rounded up. The first row {0,2,1} gives 0,255,128 and the second row {2,2,0}
    // gives 255,255,0. The columns past the third are expected to be 0.
    const int expected[2][8] = {{0, 255, 128, 0, 0, 0, 0, 0}, {255, 255, 0, 0, 0, 0, 0, 0}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(qGray(png.pixel(x, y)), expected[y][x]) << x << "," << y;

    // The option may follow the file too.
    EXPECT_EQ(runCommand({folder.file("a.dcm"), "--png", folder.file("again.png")}).exitCode, 0);
    EXPECT_FALSE(QImage(folder.file("again.png")).isNull());
}

// --png draws as the station does, our reader first and dcmtk second, and
// says which drew the frame; a refusal of our reader that dcmtk made good is
// not printed then, though the text alone still prints it.
TEST(DicomCommand, SaysWhichRendererDrewTheFrame)
{
    REQUIRE_TOOL("dcmcjpeg");
    REQUIRE_TOOL("dcmj2pnm");
    TempFolder folder;
    ImageLayout layout;
    layout.rows = 2;
    layout.columns = 3;
    layout.bitsStored = 16;
    layout.pixelRepresentation = 0;
    layout.pixels = words(DicomSyntax::ExplicitLittle, {0, 200, 100, 200, 200, 0});
    folder.write("plain.dcm", imageFile(DicomSyntax::ExplicitLittle, layout));
    // dcmcjpeg +e1 compresses the plain file to JPEG, which the station's reader refuses, so
    // drawing falls back to dcmtk.
    const ToolRun compress = runTool("dcmcjpeg", {"+e1", folder.file("plain.dcm"), folder.file("jpeg.dcm")});
    ASSERT_EQ(compress.exitCode, 0) << compress.err.toStdString();
    // dcmtk's own rendering of the compressed file is the reference that the fallback output is
    // compared against.
    const ToolRun reference = runTool("dcmj2pnm", {"+on", "+Wm", folder.file("jpeg.dcm"), folder.file("dcmtk.png")});
    ASSERT_EQ(reference.exitCode, 0) << reference.err.toStdString();

    const ToolRun plain = runCommand({"--png", folder.file("plain.png"), folder.file("plain.dcm")});
    EXPECT_EQ(plain.exitCode, 0);
    EXPECT_EQ(plain.err, "vexatool dicom: frame 1 drawn by the station's reader\n");

    const ToolRun jpeg = runCommand({"--png", folder.file("jpeg.png"), folder.file("jpeg.dcm")});
    EXPECT_EQ(jpeg.exitCode, 0);
    EXPECT_EQ(jpeg.err, "vexatool dicom: frame 1 drawn by dcmtk\n");
    EXPECT_TRUE(jpeg.out.contains("0028,0011,Columns: 3\n"));
    const QImage png(folder.file("jpeg.png"));
    ASSERT_EQ(png.size(), QSize(3, 2));
    // A worst difference of 0 means that, over the 3×2 area, the fallback drew exactly the same
    // pixels as dcmj2pnm.
    EXPECT_EQ(worstDifference(png, QImage(folder.file("dcmtk.png")), 3, 2), 0);
    // Our reader alone still refuses it, when no frame is asked for.
    EXPECT_EQ(runCommand({folder.file("jpeg.dcm")}).err, "Unable to extract JPEG: 2\n");
}

TEST(DicomCommand, ExitCodes)
{
    TempFolder folder;
    folder.write("a.dcm", smallImage());
    folder.write("jpeg.dcm", jpegFile());
    folder.write("text.txt", "not a DICOM file, just some text");
    DicomBuilder shortSet(DicomSyntax::ExplicitLittle);
    // The header declares a value length of 100 but only three bytes follow, so the data set runs
    // past the end of the file.
    shortSet.header(0x0010, 0x0010, "PN", 100).raw("ABE");
    folder.write("short.dcm", dicomFile(kExplicitLittleUid, shortSet.bytes()));
    const QString usage = "usage: vexatool dicom [--png OUT.png] FILE\n";

    struct Case {
        const char *name;
        QStringList args;
        int exitCode;
        // A null QString ({}) means any non-empty error is accepted, while "" requires stderr to
        // be exactly empty.
        QString err; // exact, or empty
    };
    const Case cases[] = {
        {"compressed: text but no image", {folder.file("jpeg.dcm")}, 0, "Unable to extract JPEG: 2\n"},
        {"compressed with --png", {"--png", folder.file("j.png"), folder.file("jpeg.dcm")}, 3, {}},
        {"not DICOM", {folder.file("text.txt")}, 1, ""},
        {"not DICOM with --png", {"--png", folder.file("t.png"), folder.file("text.txt")}, 1, ""},
        {"missing file", {folder.file("none.dcm")}, 1, ""},
        {"truncated", {folder.file("short.dcm")}, 1, "Dicom format exceeds file size.\n"},
        {"PNG not writable", {"--png", folder.file("no/such/folder/x.png"), folder.file("a.dcm")}, 3, {}},
        {"no arguments", {}, 2, usage},
        {"no file", {"--png", folder.file("x.png")}, 2, usage},
        {"--png without a value", {folder.file("a.dcm"), "--png"}, 2, usage},
        {"two files", {folder.file("a.dcm"), folder.file("a.dcm")}, 2, usage},
        {"unknown option", {"--jpeg", folder.file("a.dcm")}, 2, usage},
        {"--png twice", {"--png", "a.png", "--png", "b.png", folder.file("a.dcm")}, 2, usage},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const ToolRun r = runCommand(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err.toStdString();
        // The check relies on QString's distinction between null and empty: an entry given as ""
        // is compared exactly, so only an entry given as {} is checked for non-empty output.
        if (!c.err.isNull())
            EXPECT_EQ(r.err, c.err);
        else
            EXPECT_FALSE(r.err.isEmpty());
    }
    // The failed --png runs must leave no partial PNG behind.
    EXPECT_FALSE(QFile::exists(folder.file("j.png")));
    EXPECT_FALSE(QFile::exists(folder.file("t.png")));
    // The compressed file still prints its elements.
    EXPECT_TRUE(runCommand({folder.file("jpeg.dcm")}).out.contains("0010,0010,Patient Name: KATO.JIRO \n"));
}

} // namespace
} // namespace vexa::test
