// vexatool qr-encode: options, the painted symbol read back, the text
// bitmap, and the exit codes; in-process, and once through the tool itself.
#include "station/cover/covertools.h"
#include "cover/qrcode.h"
#include "qrdecode/qrdecode.h"
#include "support/qtprint.h"
#include "support/tempfolder.h"
#include "tool/qrencodecommand.h"

#include <QBuffer>
#include <QImage>
#include <gtest/gtest.h>

namespace {

// Calls runQrEncodeCommand in this process with the arguments and collects its exit code, output
// bytes and error bytes.
vexa::test::ToolRun RunCommand(const QStringList &args)
{
    return vexa::test::runInProcess([](const QStringList &a, QIODevice &out, QIODevice &err) {
        return vexa::tool::runQrEncodeCommand(a, out, err);
    }, args);
}

} // namespace

TEST(QrEncodeCommand, RefusesBadUsage)
{
    // Each list must be refused with exit 2 and the usage text. The cases are: no text, version
    // 41, an unknown level or mode, mask 8, a module size of 0, an option without its value, an
    // unknown option, and a third positional argument.
    for (const QStringList &args :
         {QStringList{}, QStringList{"--version", "41", "1"}, QStringList{"--level", "X", "1"},
          QStringList{"--mode", "binary", "1"}, QStringList{"--mask", "8", "1"}, QStringList{"--module", "0", "1"},
          QStringList{"--module"}, QStringList{"--colour", "1"}, QStringList{"a", "b.png", "c"}}) {
        const vexa::test::ToolRun run = RunCommand(args);
        EXPECT_EQ(run.exitCode, 2) << args.join(' ').toStdString();
        EXPECT_TRUE(run.err.startsWith("usage: vexatool qr-encode")) << run.err.toStdString();
        EXPECT_TRUE(run.out.isEmpty());
    }
}

TEST(QrEncodeCommand, WritesThePaintedSymbol)
{
    REQUIRE_TOOL("zbarimg");
    vexa::test::TempFolder folder;
    // Defaults: version 1-L, two pixels per module, quiet zone included.
    const vexa::test::ToolRun standard = RunCommand({"12345"});
    ASSERT_EQ(standard.exitCode, 0) << standard.err.toStdString();
    QImage image;
    ASSERT_TRUE(image.loadFromData(standard.out, "PNG"));
    EXPECT_EQ(image.size(), QSize(58, 58));
    // The PNG is read back with the project's own decoder.
    vexa::TQRDecode decoder;
    ASSERT_TRUE(decoder.Decode(image));
    EXPECT_EQ(decoder.DecodedText(), "12345");

    const QString file = folder.file("numeric.png");
    // Version 2 has 25 modules, which is 33 with the quiet zone; times three pixels that gives 99
    // by 99. zbarimg, an independent reader, must agree on the text.
    const vexa::test::ToolRun options = RunCommand(
        {"--version", "2", "--level", "H", "--mode", "numeric", "--mask", "5", "--module", "3", "0123456789", file});
    ASSERT_EQ(options.exitCode, 0) << options.err.toStdString();
    EXPECT_TRUE(options.out.isEmpty());
    ASSERT_TRUE(image.load(file));
    EXPECT_EQ(image.size(), QSize(99, 99));
    EXPECT_EQ(covertest::ZbarRead({file}).value(0), "0123456789");

    // --pbm writes the text bitmap instead of a PNG. With one pixel per module its size line reads
    // 29 29 for version 1.
    const vexa::test::ToolRun pbm = RunCommand({"--module", "1", "--pbm", "PBM"});
    ASSERT_EQ(pbm.exitCode, 0);
    const QList<QByteArray> lines = pbm.out.split('\n');
    ASSERT_GE(lines.size(), 9);
    EXPECT_EQ(lines[0], "P1");
    EXPECT_EQ(lines[1], "Single Mode (Count = 1)");
    EXPECT_EQ(lines[2], "29 29");
    // Splitting on line ends gives three header lines, two further lines, the 29 rows of the
    // symbol, and one empty piece after the final line end.
    EXPECT_EQ(lines.size(), 3 + 2 + 29 + 1);  // and a final line end
}

// The command paints without the component; its picture and text bitmap
// must still be the component's, pixel for pixel and line for line.
TEST(QrEncodeCommand, WritesWhatTheComponentPaints)
{
    // Each case pairs the command's arguments with the same settings given to the component.
    // Levels are numbers here, with L 0, Q 2 and H 3, and -1 stands for an automatic mode or mask.
    const struct {
        QStringList args;
        int version, level, mode, mask, module;
        QString text;
    } cases[] = {
        {{"12345"}, 1, 0, -1, -1, 2, "12345"},
        {{"--version", "3", "--level", "Q", "--mask", "6", "--module", "5", "カルテ 0012"}, 3, 2, -1, 6, 5,
         "カルテ 0012"},
        {{"--version", "2", "--mode", "kanji", "--module", "1", "漢字"}, 2, 0, 3, -1, 1, "漢字"},
        {{"--version", "20", "--level", "H", "--module", "1", "VERSION 20"}, 20, 3, -1, -1, 1, "VERSION 20"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        vexa::TQRCode qr;
        // Painting is switched off while the properties are set one by one and on again at the
        // end. The symbol must then be displayed before its bitmap is compared.
        qr.SetSymbolEnabled(false);
        qr.SetMatch(true);
        qr.SetVersion(c.version);
        qr.SetEclevel(c.level);
        qr.SetEmode(c.mode);
        qr.SetMasktype(c.mask);
        qr.SetPxmag(c.module);
        qr.SetCode(c.text);
        qr.SetSymbolEnabled(true);
        ASSERT_TRUE(qr.SymbolDisped());

        const vexa::test::ToolRun png = RunCommand(c.args);
        ASSERT_EQ(png.exitCode, 0) << png.err.toStdString();
        QImage image;
        ASSERT_TRUE(image.loadFromData(png.out, "PNG"));
        // Both pictures are converted to one format, so the comparison is of pixels and not of how
        // the PNG stored them.
        EXPECT_EQ(image.convertToFormat(QImage::Format_RGB32), qr.Bitmap().convertToFormat(QImage::Format_RGB32));

        const vexa::test::ToolRun pbm = RunCommand(QStringList{"--pbm"} + c.args);
        ASSERT_EQ(pbm.exitCode, 0) << pbm.err.toStdString();
        // The component's PBM lines, joined and ended with a line end, must equal the command's
        // output byte for byte.
        EXPECT_EQ(pbm.out, qr.PBM().join('\n').toLatin1() + '\n');
    }
}

TEST(QrEncodeCommand, FailsWhenTheSymbolDoesNotEncodeAndSaysWhy)
{
    // Each case exits 1 with an empty output and the exact reason. A character outside the chosen
    // mode gives the mode message, and text beyond version 1 capacity gives the size message. For
    // example, 18 bytes exceed the 17 that 1-L holds in byte mode, 42 digits exceed the 41 of 1-L
    // in numeric mode, and 40 capitals are too many for 1-H.
    const QByteArray notInMode = "qr-encode: the text cannot be written in ";
    const QByteArray tooLong = "qr-encode: the text does not fit one symbol of version ";
    const struct {
        QStringList args;
        QByteArray message;
    } cases[] = {
        {{"--mode", "numeric", "12A"}, notInMode + "numeric mode\n"},
        {{"--mode", "alnum", "abc"}, notInMode + "alnum mode\n"},
        {{"--mode", "kanji", "ABC"}, notInMode + "kanji mode\n"},
        {{"--mode", "byte", "123456789012345678"}, tooLong + "1-L in this mode\n"},
        {{"--level", "H", QString(40, 'A')}, tooLong + "1-H in this mode\n"},
        {{"--mode", "numeric", QString(42, '1')}, tooLong + "1-L in this mode\n"},
    };
    for (const auto &c : cases) {
        const vexa::test::ToolRun run = RunCommand(c.args);
        EXPECT_EQ(run.exitCode, 1) << c.args.join(' ').toStdString();
        EXPECT_TRUE(run.out.isEmpty());
        EXPECT_EQ(run.err, c.message) << c.args.join(' ').toStdString();
    }
}

TEST(QrEncodeCommand, RunsAsAToolCommand)
{
    vexa::test::TempFolder folder;
    const QString file = folder.file("tool.png");
    // Runs the built tool as its own process in the temporary folder and decodes the PNG it wrote.
    const vexa::test::ToolRun run = vexa::test::runVexatool({"qr-encode", "678", file}, folder.path());
    ASSERT_TRUE(vexa::test::succeeded(run));
    QImage image(file);
    vexa::TQRDecode decoder;
    ASSERT_TRUE(decoder.Decode(image));
    EXPECT_EQ(decoder.DecodedText(), "678");
}

// The program paints without any Qt application; its PNG keeps the 96 dots
// per inch it had when the command ran in one on the offscreen screen.
TEST(QrEncodeCommand, TheProgramWritesAt96DotsPerInch)
{
    vexa::test::TempFolder folder;
    const QString file = folder.file("dpi.png");
    ASSERT_TRUE(vexa::test::succeeded(vexa::test::runVexatool({"qr-encode", "96", file}, folder.path())));
    const QImage image(file);
    ASSERT_FALSE(image.isNull());
    // 96 dots per inch is 96 / 0.0254, about 3779.5 dots per metre, which the PNG stores rounded
    // as 3780.
    EXPECT_EQ(image.dotsPerMeterX(), 3780);
    EXPECT_EQ(image.dotsPerMeterY(), 3780);
}
