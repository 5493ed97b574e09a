// vexatool qr-decode: exit codes and output, run in-process.

#include "station/qrdecode/qrsymbols.h"
#include "support/qtprint.h"
#include "support/tempfolder.h"
#include "text/cp932.h"
#include "tool/qrdecodecommand.h"
#include "support/toolrun.h"
#include "support/tools.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

using vexa::test::ToolRun;

// Runs the command function directly in this process with the given arguments. It captures what
// the function writes to its output and error devices, along with its exit code.
ToolRun RunCommand(const QStringList &args)
{
    return vexa::test::runInProcess(
        [](const QStringList &a, QIODevice &out, QIODevice &err) { return vexa::tool::runQrDecodeCommand(a, out, err); },
        args);
}

// Starts the built tool at VEXA_TOOL_PATH as a separate process, with "qr-decode" put in front of
// the arguments, so the program's own image reading is exercised too.
ToolRun RunProgram(const QStringList &args)
{
    return vexa::test::runTool(QStringLiteral(VEXA_TOOL_PATH), QStringList{QStringLiteral("qr-decode")} + args);
}

} // namespace

TEST(QrDecodeCommand, RefusesBadUsage)
{
    // Each list is a usage error: no image, an option with no image, two images, or an option the
    // command does not know, including the short "-r". Every one must exit 2 with only the usage
    // line on the error output.
    for (const QStringList &args :
         {QStringList{}, QStringList{"--raw"}, QStringList{"--page"}, QStringList{"a.png", "b.png"},
          QStringList{"--page", "a.png", "b.png"}, QStringList{"--text", "a.png"}, QStringList{"-r", "a.png"}}) {
        const ToolRun run = RunCommand(args);
        EXPECT_EQ(run.exitCode, 2) << args.join(' ').toStdString();
        EXPECT_EQ(run.err, "usage: vexatool qr-decode [--page] [--raw] IMAGE\n");
        EXPECT_TRUE(run.out.isEmpty());
    }
}

TEST(QrDecodeCommand, ReportsFailuresOnTheErrorOutput)
{
    vexa::test::TempFolder folder;
    // A file that does not exist fails with exit 1 and some message on the error output, but
    // nothing on the output.
    const ToolRun missing = RunCommand({folder.file("none.png")});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(missing.out.isEmpty());
    EXPECT_FALSE(missing.err.isEmpty());

    // A plain white image loads but holds no finder pattern, so the decoder's own message is
    // printed.
    QImage blank(120, 80, QImage::Format_RGB32);
    blank.fill(Qt::white);
    ASSERT_TRUE(blank.save(folder.file("blank.png")));
    const ToolRun none = RunCommand({folder.file("blank.png")});
    EXPECT_EQ(none.exitCode, 1);
    EXPECT_TRUE(none.out.isEmpty());
    EXPECT_EQ(none.err, QStringLiteral("位置検出パターンがみつかりません。\n").toUtf8());
}

TEST(QrDecodeCommand, PrintsTheTextAsUtf8OrTheRawBytes)
{
    REQUIRE_TOOL("qrencode");
    vexa::test::TempFolder folder;
    // The text is turned into CP932 bytes and written by qrencode with -k, so the symbol carries
    // kanji-mode data that the command must turn back into UTF-8.
    const QByteArray kanji = vexa::text::toCp932(QStringLiteral("患者番号12345678"));
    ASSERT_TRUE(qrtest::Qrencode({"-k", "-s", "4"}, kanji).save(folder.file("kanji.png")));

    const ToolRun text = RunCommand({folder.file("kanji.png")});
    EXPECT_EQ(text.exitCode, 0);
    EXPECT_EQ(text.out, QStringLiteral("患者番号12345678\n").toUtf8());
    EXPECT_TRUE(text.err.isEmpty());

    // With --raw the decoded bytes are written unchanged, without the line end the text form adds.
    // The option counts in either place around the image name.
    const ToolRun raw = RunCommand({"--raw", folder.file("kanji.png")});
    EXPECT_EQ(raw.exitCode, 0);
    EXPECT_EQ(raw.out, kanji);
    const ToolRun rawAfter = RunCommand({folder.file("kanji.png"), "--raw"});
    EXPECT_EQ(rawAfter.out, kanji);
}

// The program reads PNG and JPEG files itself and leaves other formats to
// its command module: every format gives the same answer.
TEST(QrDecodeCommand, TheProgramDecodesEveryPageFormat)
{
    REQUIRE_TOOL("qrencode");
    vexa::test::TempFolder folder;
    const QImage symbol = qrtest::Qrencode({"-s", "6"}, "12345678");
    // Each format saves the same symbol, so any difference in output can only come from how the
    // program loads that format.
    for (const char *name : {"page.png", "page.jpg", "page.bmp", "page.tif"}) {
        ASSERT_TRUE(symbol.save(folder.file(name))) << name;
        const ToolRun tool = RunProgram({folder.file(name)});
        EXPECT_TRUE(vexa::test::succeeded(tool)) << name;
        EXPECT_EQ(tool.out, "12345678\n") << name;
    }

    // A file with the PNG signature but a broken body, and a file that does not exist, must both
    // fail with the program's read message.
    folder.write("garbage.png", QByteArray("\x89PNG\r\n\x1a\n garbage"));
    for (const char *name : {"garbage.png", "missing.png"}) {
        const ToolRun tool = RunProgram({folder.file(name)});
        EXPECT_EQ(tool.exitCode, 1) << name;
        // (Qt's PNG reader may log its own warnings before the message.)
        EXPECT_TRUE(tool.err.contains("qr-decode: cannot read image ")) << name;
    }
    const ToolRun usage = RunProgram({});
    EXPECT_EQ(usage.exitCode, 2);
    EXPECT_EQ(usage.err, "usage: vexatool qr-decode [--page] [--raw] IMAGE\n");
}

// --page: the whole image is searched as the station searches a cover page
// without a frame, and of two codes the upper one is read; as a frame, two
// codes are refused.
TEST(QrDecodeCommand, PageSearchReadsTheUpperCodeOfAPage)
{
    REQUIRE_TOOL("qrencode");
    vexa::test::TempFolder folder;
    QImage page(1654, 2339, QImage::Format_RGB32);
    page.fill(Qt::white);
    {
        QPainter painter(&page);
        painter.drawImage(1200, 300, qrtest::Drawn(qrtest::QrencodeMatrix({"-v", "1", "-8"}, "1111"), 4.7, 30));
        painter.drawImage(200, 1800, qrtest::Drawn(qrtest::QrencodeMatrix({"-v", "1", "-8"}, "2222"), 4.7, -4));
    }
    QImage blank(1654, 2339, QImage::Format_RGB32);
    blank.fill(Qt::white);
    for (const char *name : {"page.jpg", "page.tif"})
        ASSERT_TRUE(page.save(folder.file(name)));
    ASSERT_TRUE(blank.save(folder.file("blank.jpg")));
    const QString noFinder = QStringLiteral("位置検出パターンがみつかりません。\n");

    // Without --page the image is searched as a frame, and the page holding two codes is reported
    // as having no finder pattern.
    const ToolRun frame = RunCommand({folder.file("page.jpg")});
    EXPECT_EQ(frame.exitCode, 1);
    EXPECT_EQ(QString::fromUtf8(frame.err), noFinder);
    // A blank page fails the page search with the same message.
    const ToolRun empty = RunCommand({"--page", folder.file("blank.jpg")});
    EXPECT_EQ(empty.exitCode, 1);
    EXPECT_EQ(QString::fromUtf8(empty.err), noFinder);
    // In process and through the program, read straight (JPEG) or by the
    // command module (TIFF).
    EXPECT_EQ(RunCommand({"--page", folder.file("page.jpg")}).out, "1111\n");
    for (const char *name : {"page.jpg", "page.tif"}) {
        // --raw drops the line end, hence "1111" with no newline, for both the directly read JPEG
        // and the TIFF.
        const ToolRun tool = RunProgram({"--page", "--raw", folder.file(name)});
        EXPECT_TRUE(vexa::test::succeeded(tool)) << name;
        EXPECT_EQ(tool.out, "1111") << name;
    }
}
