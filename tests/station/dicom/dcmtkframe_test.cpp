// DICOM pages as devices deliver them: files made by dcmtk's own programs
// from small pictures (img2dcm, then dcmcjpeg, dcmcjpls, dcmcrle, dcmdjpeg
// and dcmconv for the other encodings), drawn the way the station draws
// them (our reader first, dcmtk second) and compared with dcmj2pnm's
// drawing of the same file and with the picture they were made from.

#include "dicom/dcmtkframe.h"
#include "dicom/dicomimage.h"
#include "dicom/dicompage.h"

#include "dcmtktools.h"
#include "dicombuilder.h"
#include "support/qtprint.h"
#include "support/tempfolder.h"
#include "support/tools.h"

#include <QFile>
#include <QImage>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

namespace vexa::test {
namespace {

constexpr int kWidth = 62;
constexpr int kHeight = 47;

QByteArray greyBytes(const QImage &picture)
{
    QByteArray out;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            out += char(qGray(picture.pixel(x, y)));
    return out;
}

QByteArray rgbBytes(const QImage &picture)
{
    QByteArray out;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb c = picture.pixel(x, y);
            out += char(qRed(c));
            out += char(qGreen(c));
            out += char(qBlue(c));
        }
    }
    return out;
}

// Two pixels in four bytes: both lumas, then the pair's mean Cb and Cr.
QByteArray ybr422Bytes(const QImage &picture)
{
    const auto clamp = [](double v) { return char(std::clamp(int(v + 0.5), 0, 255)); };
    QByteArray out;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x + 1 < picture.width(); x += 2) {
            double cb = 0;
            double cr = 0;
            QByteArray lumas;
            for (int i = 0; i < 2; ++i) {
                const QRgb c = picture.pixel(x + i, y);
                const double r = qRed(c), g = qGreen(c), b = qBlue(c);
                lumas += clamp(0.299 * r + 0.587 * g + 0.114 * b);
                cb += (-0.168736 * r - 0.331264 * g + 0.5 * b + 128) / 2;
                cr += (0.5 * r - 0.418688 * g - 0.081312 * b + 128) / 2;
            }
            out += lumas + clamp(cb) + clamp(cr);
        }
    }
    return out;
}

QImage greyPicture(const QImage &picture) { return picture.convertToFormat(QImage::Format_Grayscale8); }

// How a case's drawing must compare with the picture it was made from.
struct Likeness {
    const char *picture = nullptr; // name of the reference picture; none: only dcmj2pnm is compared
    int worst = 0;                 // largest difference of any channel
    double mean = 0;               // largest mean difference (lossy codecs)
};

struct Case {
    const char *name;
    const char *file;
    const char *syntax;      // as dcmdump names the transfer syntax
    const char *photometric; // as written in the file
    DicomRenderer renderer;  // who must draw frame 1
    QStringList dcmj2pnmOptions;
    int toDcmj2pnm;          // largest difference from dcmj2pnm's drawing
    Likeness likeness;
    int frames = 1;
};

// Every fixture file, made once per test program run in one folder.
class Fixtures {
public:
    static Fixtures &get()
    {
        static Fixtures fixtures;
        return fixtures;
    }
    const QString &error() const { return error_; }
    QString file(const char *name) const { return folder_.file(QString::fromLatin1(name)); }
    const QImage &picture(const char *name) const { return pictures_.at(QString::fromLatin1(name)); }

    const std::vector<Case> cases = {
        // Grey: a JPEG picture wrapped by img2dcm, its decompressed form and
        // every compression of that.
        {"grey JPEG baseline", "g-baseline.dcm", "JPEGBaseline", "MONOCHROME2", DicomRenderer::Second, {}, 0,
         {"grey", 64, 3.0}},
        {"grey uncompressed", "g.dcm", "LittleEndianExplicit", "MONOCHROME2", DicomRenderer::Station, {}, 0,
         {"g.dcm", 0, 0}},
        {"grey JPEG lossless", "g-lossless.dcm", "JPEGLossless:Non-hierarchical-1stOrderPrediction", "MONOCHROME2",
         DicomRenderer::Second, {}, 0, {"g.dcm", 0, 0}},
        {"grey JPEG-LS lossless", "g-jpegls.dcm", "JPEGLSLossless", "MONOCHROME2", DicomRenderer::Second, {}, 0,
         {"g.dcm", 0, 0}},
        {"grey JPEG-LS near-lossless", "g-jpegls-near.dcm", "JPEGLSLossy", "MONOCHROME2", DicomRenderer::Second, {},
         0, {"g.dcm", 2, 2.0}},
        {"grey RLE", "g-rle.dcm", "RLELossless", "MONOCHROME2", DicomRenderer::Second, {}, 0, {"g.dcm", 0, 0}},
        // Colour: a BMP picture wrapped by img2dcm (RGB by pixel), and the
        // encodings ultrasound and endoscopy devices send.
        {"RGB by pixel", "c.dcm", "LittleEndianExplicit", "RGB", DicomRenderer::Station, {}, 0, {"colour", 0, 0}},
        {"RGB by plane", "c-plane.dcm", "LittleEndianExplicit", "RGB", DicomRenderer::Station, {}, 0,
         {"colour", 0, 0}},
        // Half the chroma of a picture with 4-pixel squares: a wrong colour
        // model or channel order would be off by far more.
        {"colour JPEG baseline, YBR 4:2:2", "c-baseline.dcm", "JPEGBaseline", "YBR_FULL_422", DicomRenderer::Second,
         {}, 0, {"colour", 96, 12.0}},
        {"colour JPEG baseline, YBR full", "c-baseline444.dcm", "JPEGBaseline", "YBR_FULL", DicomRenderer::Second, {},
         0, {"colour", 64, 4.0}},
        {"colour JPEG baseline, RGB", "c-baseline-rgb.dcm", "JPEGBaseline", "RGB", DicomRenderer::Second, {}, 0,
         {"colour", 64, 4.0}},
        {"colour JPEG lossless", "c-lossless.dcm", "JPEGLossless:Non-hierarchical-1stOrderPrediction", "RGB",
         DicomRenderer::Second, {}, 0, {"colour", 0, 0}},
        {"colour JPEG-LS", "c-jpegls.dcm", "JPEGLSLossless", "RGB", DicomRenderer::Second, {}, 0, {"colour", 0, 0}},
        {"colour RLE", "c-rle.dcm", "RLELossless", "RGB", DicomRenderer::Second, {}, 0, {"colour", 0, 0}},
        {"YBR full by pixel, uncompressed", "ybr.dcm", "LittleEndianExplicit", "YBR_FULL", DicomRenderer::Second, {}, 0,
         {"colour", 64, 4.0}},
        {"YBR full by plane, uncompressed", "ybr-plane.dcm", "LittleEndianExplicit", "YBR_FULL", DicomRenderer::Second,
         {}, 0, {"colour", 64, 4.0}},
        {"YBR full 4:2:2, uncompressed", "ybr422.dcm", "LittleEndianExplicit", "YBR_FULL_422", DicomRenderer::Second,
         {}, 0, {"colour", 96, 6.0}},
        {"deflated RGB", "c-deflated.dcm", "DeflatedLittleEndianExplicit", "RGB", DicomRenderer::Second, {}, 0,
         {"colour", 0, 0}},
        // A CT-like file, 1000 private elements and a window: our reader
        // spreads it from minimum to maximum, dcmtk shows the window.
        {"CT uncompressed", "ct.dcm", "LittleEndianExplicit", "MONOCHROME2", DicomRenderer::Station, {"+Wm"}, 1, {}},
        {"CT JPEG lossless", "ct-lossless.dcm", "JPEGLossless:Non-hierarchical-1stOrderPrediction", "MONOCHROME2",
         DicomRenderer::Second, {"+Wi", "1"}, 0, {}},
        {"CT JPEG-LS", "ct-jpegls.dcm", "JPEGLSLossless", "MONOCHROME2", DicomRenderer::Second, {"+Wi", "1"}, 0, {}},
        {"CT RLE", "ct-rle.dcm", "RLELossless", "MONOCHROME2", DicomRenderer::Second, {"+Wi", "1"}, 0, {}},
        // Multi-frame: frame 1 is the page.
        {"three grey frames", "mf-grey.dcm", "LittleEndianExplicit", "MONOCHROME2", DicomRenderer::Station, {}, 0,
         {"grey 0", 0, 0}, 3},
        // dcmcjpeg rescales lossy grey values (its default pixel scaling),
        // so only dcmj2pnm's drawing of frame 1 says what the page must be.
        {"three grey frames, JPEG baseline", "mf-grey-baseline.dcm", "JPEGBaseline", "MONOCHROME2",
         DicomRenderer::Second, {}, 0, {}, 3},
        {"three colour frames, RLE", "mf-colour-rle.dcm", "RLELossless", "RGB", DicomRenderer::Second, {}, 0,
         {"colour 0", 0, 0}, 3},
        {"three colour frames, JPEG-LS", "mf-colour-jpegls.dcm", "JPEGLSLossless", "RGB", DicomRenderer::Second, {}, 0,
         {"colour 0", 0, 0}, 3},
        // Sequences of undefined length before compressed pixel data.
        {"nested sequences, JPEG-LS", "seq-jpegls.dcm", "JPEGLSLossless", "MONOCHROME2", DicomRenderer::Second, {}, 0,
         {"seq.dcm", 0, 0}},
    };

private:
    Fixtures() { make(); }

    bool run(const char *tool, const QStringList &args)
    {
        if (!error_.isEmpty())
            return false;
        const ToolRun r = runTool(QString::fromLatin1(tool), args);
        if (r.exitCode != 0)
            error_ = QStringLiteral("%1 %2: %3").arg(tool, args.join(' '), r.err);
        return error_.isEmpty();
    }
    QString f(const char *name) const { return file(name); }

    void make()
    {
        const QImage colour = testPicture(kWidth, kHeight, true);
        const QImage grey = greyPicture(testPicture(kWidth, kHeight, false));
        pictures_["colour"] = colour;
        pictures_["grey"] = grey;
        if (!grey.save(f("grey.jpg"), "JPEG", 92) || !colour.save(f("colour.bmp"), "BMP")) {
            error_ = QStringLiteral("the pictures could not be written");
            return;
        }
        run("img2dcm", {"-i", "JPEG", f("grey.jpg"), f("g-baseline.dcm")});
        run("dcmdjpeg", {f("g-baseline.dcm"), f("g.dcm")});
        run("dcmcjpeg", {"+e1", f("g.dcm"), f("g-lossless.dcm")});
        run("dcmcjpls", {f("g.dcm"), f("g-jpegls.dcm")});
        run("dcmcjpls", {"+en", f("g.dcm"), f("g-jpegls-near.dcm")});
        run("dcmcrle", {f("g.dcm"), f("g-rle.dcm")});

        run("img2dcm", {"-i", "BMP", f("colour.bmp"), f("c.dcm")});
        run("dcmcjpeg", {"+e1", f("c.dcm"), f("c-lossless.dcm")});
        run("dcmdjpeg", {"+pl", f("c-lossless.dcm"), f("c-plane.dcm")});
        run("dcmcjpeg", {"+eb", f("c.dcm"), f("c-baseline.dcm")});
        run("dcmcjpeg", {"+eb", "+s4", f("c.dcm"), f("c-baseline444.dcm")});
        run("dcmcjpeg", {"+eb", "+cr", f("c.dcm"), f("c-baseline-rgb.dcm")});
        run("dcmcjpls", {f("c.dcm"), f("c-jpegls.dcm")});
        run("dcmcrle", {f("c.dcm"), f("c-rle.dcm")});
        run("dcmdjpeg", {"+cn", f("c-baseline444.dcm"), f("ybr.dcm")});
        run("dcmdjpeg", {"+cn", "+pl", f("c-baseline444.dcm"), f("ybr-plane.dcm")});
        run("dcmconv", {"+td", f("c.dcm"), f("c-deflated.dcm")});

        // What dcmtk's programs cannot write, our builder does.
        ImageLayout ybr;
        ybr.rows = kHeight;
        ybr.columns = kWidth;
        ybr.bitsAllocated = 8;
        ybr.bitsStored = 8;
        ybr.pixelRepresentation = 0;
        ybr.samples = 3;
        ybr.photometric = "YBR_FULL_422";
        ybr.planar = 0;
        ybr.pixels = ybr422Bytes(colour);
        folder_.write("ybr422.dcm", imageFile(DicomSyntax::ExplicitLittle, ybr));

        folder_.write("ct.dcm", ctLikeFile(DicomSyntax::ExplicitLittle, 96, 1000));
        run("dcmcjpeg", {"+e1", f("ct.dcm"), f("ct-lossless.dcm")});
        run("dcmcjpls", {f("ct.dcm"), f("ct-jpegls.dcm")});
        run("dcmcrle", {f("ct.dcm"), f("ct-rle.dcm")});

        ImageLayout frames;
        frames.rows = kHeight;
        frames.columns = kWidth;
        frames.bitsAllocated = 8;
        frames.bitsStored = 8;
        frames.pixelRepresentation = 0;
        frames.frames = "3";
        for (int n = 0; n < 3; ++n) {
            const QImage g = greyPicture(testPicture(kWidth, kHeight, false, n * 3));
            pictures_[QStringLiteral("grey %1").arg(n)] = g;
            frames.pixels += greyBytes(g);
        }
        folder_.write("mf-grey.dcm", imageFile(DicomSyntax::ExplicitLittle, frames));
        run("dcmcjpeg", {"+eb", f("mf-grey.dcm"), f("mf-grey-baseline.dcm")});
        frames.samples = 3;
        frames.photometric = "RGB";
        frames.planar = 0;
        frames.pixels.clear();
        for (int n = 0; n < 3; ++n) {
            const QImage c = testPicture(kWidth, kHeight, true, n * 3);
            pictures_[QStringLiteral("colour %1").arg(n)] = c;
            frames.pixels += rgbBytes(c);
        }
        folder_.write("mf-colour.dcm", imageFile(DicomSyntax::ExplicitLittle, frames));
        run("dcmcrle", {f("mf-colour.dcm"), f("mf-colour-rle.dcm")});
        run("dcmcjpls", {f("mf-colour.dcm"), f("mf-colour-jpegls.dcm")});

        folder_.write("seq.dcm", nestedSequencesFile(DicomSyntax::ExplicitLittle, 40));
        // Written with undefined lengths, as many devices write sequences.
        run("dcmcjpls", {"-e", f("seq.dcm"), f("seq-jpegls.dcm")});

        // The reference pictures of lossless copies: dcmj2pnm's drawing of
        // the uncompressed file they were made from.
        for (const char *source : {"g.dcm", "seq.dcm"}) {
            if (!run("dcmj2pnm", {"+on", f(source), f("reference.png")}))
                return;
            pictures_[QString::fromLatin1(source)] = QImage(f("reference.png"));
        }
    }

    TempFolder folder_;
    QString error_;
    std::map<QString, QImage> pictures_;
};

void requireTools()
{
    REQUIRE_TOOL("img2dcm");
    REQUIRE_TOOL("dcmcjpeg");
    REQUIRE_TOOL("dcmdjpeg");
    REQUIRE_TOOL("dcmcjpls");
    REQUIRE_TOOL("dcmcrle");
    REQUIRE_TOOL("dcmconv");
    REQUIRE_TOOL("dcmdump");
    REQUIRE_TOOL("dcmj2pnm");
    REQUIRE_TOOL("dcml2pnm");
}

// Every fixture is what its case says (syntax, colour model, frames), so a
// tool that quietly wrote something else cannot make a case pass vacuously;
// and frame 1 is drawn by the renderer the case names, as dcmj2pnm (for
// JPEG-LS dcml2pnm) draws it and as the picture it was made from looks.
TEST(DicomDevices, EveryFileIsDrawnAsDcmj2pnmDrawsIt)
{
    ASSERT_NO_FATAL_FAILURE(requireTools());
    if (::testing::Test::IsSkipped())
        return;
    const Fixtures &fixtures = Fixtures::get();
    ASSERT_TRUE(fixtures.error().isEmpty()) << fixtures.error().toStdString();
    TempFolder out;
    for (const Case &c : fixtures.cases) {
        SCOPED_TRACE(c.name);
        const QString path = fixtures.file(c.file);
        const ToolRun dump = runTool("dcmdump", {"+P", "0002,0010", "+P", "0028,0004", "+P", "0028,0008", path});
        ASSERT_EQ(dump.exitCode, 0) << dump.err.toStdString();
        EXPECT_TRUE(dump.outText().contains(QStringLiteral("=%1 ").arg(c.syntax))) << dump.out.toStdString();
        EXPECT_TRUE(dump.outText().contains(QStringLiteral("[%1]").arg(c.photometric))) << dump.out.toStdString();
        EXPECT_EQ(dump.outText().contains(QStringLiteral("(0028,0008) IS [%1]").arg(c.frames)), c.frames > 1);

        // dcmj2pnm has no JPEG-LS decoder; its sibling dcml2pnm draws those.
        const QString checker = QByteArray(c.syntax).startsWith("JPEGLS") ? "dcml2pnm" : "dcmj2pnm";
        const ToolRun drawn = runTool(checker, QStringList{"+on"} + c.dcmj2pnmOptions + QStringList{path, out.file("dcmtk.png")});
        ASSERT_EQ(drawn.exitCode, 0) << drawn.err.toStdString();
        const QImage theirs(out.file("dcmtk.png"));
        ASSERT_FALSE(theirs.isNull());
        const int width = theirs.width();
        const int height = theirs.height();

        TDicomImage reader(renderDicomFrameWithDcmtk);
        ASSERT_TRUE(reader.Open(path));
        ASSERT_TRUE(reader.RenderFrame(1, true, path)) << reader.messages().join('|').toStdString();
        EXPECT_EQ(reader.renderer(), c.renderer);
        // A refusal of our reader that dcmtk made good is not shown.
        EXPECT_TRUE(reader.messages().isEmpty()) << reader.messages().join('|').toStdString();
        const QImage &ours = reader.Bitmap();
        EXPECT_EQ(ours.height(), height);
        EXPECT_EQ(ours.width(), c.renderer == DicomRenderer::Station ? (width + 7) / 8 * 8 : width);
        EXPECT_EQ(ours.format(), QByteArray(c.photometric).startsWith("MONOCHROME") ? QImage::Format_Grayscale8
                                                                                 : QImage::Format_RGB888);
        const int worst = worstDifference(ours, theirs, width, height);
        EXPECT_GE(worst, 0);
        EXPECT_LE(worst, c.toDcmj2pnm);
        if (c.likeness.picture) {
            const QImage &picture = fixtures.picture(c.likeness.picture);
            const int worstToPicture = worstDifference(ours, picture, width, height);
            EXPECT_GE(worstToPicture, 0);
            EXPECT_LE(worstToPicture, c.likeness.worst);
            EXPECT_LE(meanDifference(ours, picture, width, height), c.likeness.mean);
        }
        // The note says how many frames the file holds.
        const QString framesLine = QStringLiteral("全%1フレーム（1フレーム目を取り込み）").arg(c.frames);
        EXPECT_EQ(reader.TextLines().contains(framesLine), c.frames > 1);
    }
}

// The page reading every part of the station uses: our element text, the
// picture from whichever renderer could draw it, and only the messages that
// still hold.
TEST(DicomDevices, PagesKeepOurElementText)
{
    ASSERT_NO_FATAL_FAILURE(requireTools());
    if (::testing::Test::IsSkipped())
        return;
    const Fixtures &fixtures = Fixtures::get();
    ASSERT_TRUE(fixtures.error().isEmpty()) << fixtures.error().toStdString();

    for (const char *name : {"c-baseline.dcm", "ct-jpegls.dcm", "seq-jpegls.dcm", "c-deflated.dcm"}) {
        SCOPED_TRACE(name);
        const QString path = fixtures.file(name);
        TDicomImage alone;
        ASSERT_TRUE(alone.Open(path));
        ASSERT_EQ(alone.messages().size(), 1);
        EXPECT_FALSE(alone.RenderFrame(1, true, path));

        const DicomPage page = readDicomPage(path);
        EXPECT_TRUE(page.headerComplete);
        EXPECT_EQ(page.renderer, DicomRenderer::Second);
        EXPECT_FALSE(page.image.isNull());
        EXPECT_TRUE(page.messages.isEmpty()) << page.messages.join('|').toStdString();
        EXPECT_EQ(page.textLines, alone.TextLines());
    }
    // The element text of the CT-like file is cut; the sequences are indented.
    const DicomPage ct = readDicomPage(fixtures.file("ct-jpegls.dcm"));
    EXPECT_TRUE(ct.textLines.contains(QStringLiteral("（文字数の上限のため、これより後の要素は省略しました）")));
    const DicomPage sequences = readDicomPage(fixtures.file("seq-jpegls.dcm"));
    EXPECT_TRUE(sequences.textLines.contains("    0040,A040,UNKNOWN: CONTAINER "))
        << sequences.textLines.join('|').toStdString();
    // A deflated data set shows only its meta group.
    const DicomPage deflated = readDicomPage(fixtures.file("c-deflated.dcm"));
    ASSERT_GE(deflated.textLines.size(), 2);
    EXPECT_EQ(deflated.textLines.last(), QString());
    for (const QString &line : deflated.textLines.mid(0, deflated.textLines.size() - 1))
        EXPECT_TRUE(line.startsWith("0002,")) << line.toStdString();
}

// Files neither renderer can draw: no picture, and a message that names
// the reason (our reader's when it gave one, else dcmtk's).
TEST(DicomDevices, FilesNeitherCanDraw)
{
    TempFolder folder;
    // A JPEG file whose only fragment is an empty JPEG stream.
    DicomBuilder jpeg(DicomSyntax::ExplicitLittle);
    jpeg.addUS(0x0028, 0x0002, {1});
    jpeg.add(0x0028, 0x0004, "CS", "MONOCHROME2");
    jpeg.addUS(0x0028, 0x0010, {8});
    jpeg.addUS(0x0028, 0x0011, {8});
    jpeg.addUS(0x0028, 0x0100, {8});
    jpeg.addUS(0x0028, 0x0101, {8});
    jpeg.header(0x7FE0, 0x0010, "OB", 0xFFFFFFFF);
    jpeg.raw(QByteArray::fromHex("feff00e000000000" "feff00e004000000" "ffd8ffd9" "feffdde000000000"));
    folder.write("empty-jpeg.dcm", dicomFile(kJpegBaselineUid, jpeg.bytes()));
    // An uncompressed file whose pixel data ends early: our reader says nothing.
    ImageLayout shortPixels;
    shortPixels.rows = 4;
    shortPixels.columns = 4;
    shortPixels.bitsAllocated = 8;
    shortPixels.bitsStored = 8;
    shortPixels.pixels = QByteArray(16, '\x10');
    const QByteArray whole = imageFile(DicomSyntax::ExplicitLittle, shortPixels);
    folder.write("short.dcm", whole.left(whole.size() - 6));
    // Larger than any page may be, with hardly any data.
    ImageLayout huge;
    huge.rows = 65535;
    huge.columns = 65535;
    huge.samples = 3;
    huge.photometric = "YBR_FULL";
    huge.bitsAllocated = 8;
    huge.bitsStored = 8;
    huge.pixels = QByteArray(64, '\0');
    folder.write("huge.dcm", imageFile(DicomSyntax::ExplicitLittle, huge));

    struct Row {
        const char *file;
        bool opens;
        QString firstMessage;
    };
    const Row rows[] = {
        {"empty-jpeg.dcm", true, "Unable to extract JPEG: 2"},
        {"short.dcm", true, QString()},
        {"huge.dcm", true, QStringLiteral("このDICOM画像の画素形式（YBR_FULL、1画素3サンプル、8ビット）には対応していません。")},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.file);
        const QString path = folder.file(r.file);
        TDicomImage reader(renderDicomFrameWithDcmtk);
        ASSERT_EQ(reader.Open(path), r.opens);
        EXPECT_FALSE(reader.RenderFrame(1, true, path));
        EXPECT_TRUE(reader.Bitmap().isNull());
        EXPECT_EQ(reader.renderer(), DicomRenderer::None);
        // One message: ours when it refused, else the second renderer's reason.
        ASSERT_EQ(reader.messages().size(), 1) << reader.messages().join('|').toStdString();
        if (!r.firstMessage.isEmpty()) {
            EXPECT_EQ(reader.messages().first(), r.firstMessage);
        }
        const DicomPage page = readDicomPage(path);
        EXPECT_TRUE(page.image.isNull());
        EXPECT_EQ(page.messages, reader.messages());
    }

    // The adapter alone: reasons for what it cannot draw, nothing decoded.
    folder.write("text.dcm", "a clinic's letter, not a DICOM file");
    const struct {
        const char *file;
        int frame;
        const char *reason;
    } alone[] = {
        {"text.dcm", 1, "DICOMファイルとして読み取れません"},
        {"huge.dcm", 1, "画像が大きすぎます（65535 × 65535）。"},
        {"short.dcm", 1, "DICOMファイルとして読み取れません"},
        {"empty-jpeg.dcm", 2, "2フレーム目はありません。"},
        {"empty-jpeg.dcm", 0, "0フレーム目はありません。"},
    };
    for (const auto &a : alone) {
        SCOPED_TRACE(std::string(a.file) + " frame " + std::to_string(a.frame));
        const DicomFrame frame = renderDicomFrameWithDcmtk(folder.file(a.file), a.frame);
        EXPECT_TRUE(frame.image.isNull());
        EXPECT_TRUE(frame.reason.startsWith(QString::fromUtf8(a.reason))) << frame.reason.toStdString();
    }
}

// Damaged copies of compressed files: whatever comes out, neither renderer
// crashes or reads past the file, and a drawn frame has the file's size.
TEST(DicomDevices, DamagedCompressedFilesEndHarmlessly)
{
    ASSERT_NO_FATAL_FAILURE(requireTools());
    if (::testing::Test::IsSkipped())
        return;
    const Fixtures &fixtures = Fixtures::get();
    ASSERT_TRUE(fixtures.error().isEmpty()) << fixtures.error().toStdString();
    TempFolder folder;
    for (const char *name : {"c-baseline.dcm", "g-jpegls.dcm", "c-rle.dcm", "mf-grey-baseline.dcm"}) {
        SCOPED_TRACE(name);
        QFile source(fixtures.file(name));
        ASSERT_TRUE(source.open(QIODevice::ReadOnly));
        const QByteArray whole = source.readAll();
        const qsizetype pixels = whole.lastIndexOf(QByteArray::fromHex("e07f1000"));
        ASSERT_GT(pixels, 0);
        // Cut inside the compressed data, and bytes of it overwritten.
        std::vector<QByteArray> damaged;
        for (qsizetype cut = pixels; cut < whole.size(); cut += std::max<qsizetype>(1, (whole.size() - pixels) / 23))
            damaged.push_back(whole.left(cut));
        for (qsizetype at = pixels + 12; at < whole.size(); at += 37) {
            QByteArray copy = whole;
            copy[at] = char(copy[at] ^ 0x5A);
            damaged.push_back(copy);
        }
        for (const QByteArray &bytes : damaged) {
            folder.write("damaged.dcm", bytes);
            const DicomPage page = readDicomPage(folder.file("damaged.dcm"));
            if (!page.image.isNull()) {
                EXPECT_EQ(page.image.size(), QSize(kWidth, kHeight));
            } else if (page.headerComplete) {
                EXPECT_FALSE(page.messages.isEmpty());
            }
        }
    }
}

// RLE fragments whose header names segments dcmtk's decoder cannot follow
// are refused before it reads at those offsets: one named far past its
// fragment made it read outside the file's memory and end the process.
TEST(DicomDevices, DamagedRleHeadersAreRefusedBeforeDecoding)
{
    ASSERT_NO_FATAL_FAILURE(requireTools());
    if (::testing::Test::IsSkipped())
        return;
    const Fixtures &fixtures = Fixtures::get();
    ASSERT_TRUE(fixtures.error().isEmpty()) << fixtures.error().toStdString();
    QFile source(fixtures.file("c-rle.dcm"));
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    const QByteArray whole = source.readAll();
    // Three colour segments, the first right after the 64-byte header.
    const qsizetype header = whole.indexOf(QByteArray::fromHex("0300000040000000"));
    ASSERT_GT(header, 0);

    struct Case {
        const char *what;
        int word;           // which 32-bit word of the header
        std::uint32_t value;
    };
    const Case cases[] = {
        {"no segment", 0, 0},
        {"sixteen segments", 0, 16},
        {"first segment not after the header", 1, 60},
        {"second segment before the first", 2, 64},
        {"a segment far past the fragment", 3, 0x09000040},
    };
    TempFolder folder;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QByteArray bytes = whole;
        for (int b = 0; b < 4; ++b)
            bytes[header + 4 * c.word + b] = char((c.value >> (8 * b)) & 0xff);
        folder.write("damaged.dcm", bytes);
        const DicomFrame frame = renderDicomFrameWithDcmtk(folder.file("damaged.dcm"), 1);
        EXPECT_TRUE(frame.image.isNull());
        EXPECT_TRUE(frame.reason.contains(QStringLiteral("RLE"))) << frame.reason.toStdString();
    }
    // The file as it was is drawn.
    EXPECT_FALSE(renderDicomFrameWithDcmtk(fixtures.file("c-rle.dcm"), 1).image.isNull());
}

} // namespace
} // namespace vexa::test
