// Writes the seed corpus of every fuzzing harness into <outdir>/<harness>/,
// all made by our own writers and encoders: DICOM files from the test
// suite's builder, QR symbols from our encoder, pictures saved with Qt,
// settings, list and ViewerFile.dat files from the station's writers.
//
//   vexa_makeseeds OUTDIR
#include "common/fuzzkeys.h"
#include "cover/qrencode/qrencoder.h"
#include "database/databaselocation.h"
#include "database/listfile.h"
#include "dicombuilder.h"
#include "support/multipagefiles.h"
#include "settings/regfile.h"
#include "settings/registory.h"
#include "settings/registryfilebackend.h"
#include "text/cp932.h"
#include "viewerfile/viewerentries.h"
#include "viewerfile/viewerfile.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTextStream>

#include <cstdio>
#include <vector>

namespace {

using vexa::test::DicomBuilder;
using vexa::test::DicomSyntax;
using vexa::test::ImageLayout;

class SeedWriter {
public:
    // root_ is only stored here; the harness folders under it are made when put first writes into
    // them.
    explicit SeedWriter(const QString &root) : root_(root) {}

    // Each seed goes to <root>/<harness>/<name>. mkpath also creates the root and any missing
    // parents. A failure clears ok_ through fail, but the caller goes on, so later seeds are still
    // written and main reports the loss only through the exit status.
    bool put(const QString &harness, const QString &name, const QByteArray &bytes)
    {
        const QDir folder(QDir(root_).filePath(harness));
        if (!QDir().mkpath(folder.path()))
            return fail(folder.path());
        QFile file(folder.filePath(name));
        // Truncate keeps a rerun over an older corpus from leaving the tail of a longer file
        // behind. Comparing write's count with the size catches a short write as well as -1.
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
            return fail(file.fileName());
        return true;
    }
    // Once any put has failed this stays false; main turns it into exit status 1.
    bool ok() const { return ok_; }

private:
    // Prints the path that could not be made or written and latches ok_ to false. It returns false
    // so put can hand that straight back.
    bool fail(const QString &what)
    {
        std::fprintf(stderr, "makeseeds: cannot write %s\n", qPrintable(what));
        ok_ = false;
        return false;
    }
    QString root_;
    bool ok_ = true;
};

// Reads back a file that one of the station's writers just made in the scratch folder. A file that
// cannot be opened gives an empty array, which put then writes as an empty seed rather than
// failing.
QByteArray readWhole(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// ---- DICOM -------------------------------------------------------------------

std::vector<int> ramp(int count, int low, int high)
{
    // Gives count integers spread evenly from low to high inclusive, with integer division. For
    // ramp(20, 0, 4095), i = 1 gives 4095 / 19 = 215 and i = 19 gives 4095. The max(1, …) means a
    // count of 1 yields just low instead of dividing by zero.
    std::vector<int> values;
    for (int i = 0; i < count; ++i)
        values.push_back(low + (high - low) * i / std::max(1, count - 1));
    return values;
}

QByteArray bytesRamp(int count)
{
    // Gives count bytes rising from 0 to 255. For 27 bytes, i = 1 gives 9 and i = 26 gives 255.
    // Values above 127 become negative chars, but the stored bytes are the same.
    QByteArray bytes;
    for (int i = 0; i < count; ++i)
        bytes += char(i * 255 / std::max(1, count - 1));
    return bytes;
}

std::vector<std::pair<QString, QByteArray>> dicomSeeds()
{
    // Returns name and content pairs that main writes into the "dicom" folder. Most layouts are
    // copies of an earlier one with a few fields changed, so each seed differs from its base only
    // where it means to.
    std::vector<std::pair<QString, QByteArray>> seeds;
    // Only shortens the many imageFile calls below.
    const auto image = [](DicomSyntax syntax, ImageLayout layout) { return vexa::test::imageFile(syntax, layout); };

    // 4 × 5 = 20 samples, which matches ramp(20, …), so the pixel data fills rows × columns
    // exactly.
    ImageLayout words16;
    words16.rows = 4;
    words16.columns = 5;
    // words is given the file's own syntax so the samples are in the file's byte order. The
    // big-endian seed at 102 passes ExplicitBig for the same reason.
    words16.pixels = vexa::test::words(DicomSyntax::ExplicitLittle, ramp(20, 0, 4095));
    seeds.push_back({"explicit-little-16.dcm", image(DicomSyntax::ExplicitLittle, words16)});

    // The copy keeps rows and columns; only the sample values and their byte order change.
    ImageLayout big = words16;
    big.pixels = vexa::test::words(DicomSyntax::ExplicitBig, ramp(20, 100, 3000));
    seeds.push_back({"explicit-big-16.dcm", image(DicomSyntax::ExplicitBig, big)});

    ImageLayout signedWords = words16;
    // A pixel representation of 1 together with a ramp from −1000 to 1000 puts negative samples
    // into the file.
    signedWords.pixelRepresentation = 1;
    signedWords.pixels = vexa::test::words(DicomSyntax::ImplicitLittle, ramp(20, -1000, 1000));
    seeds.push_back({"implicit-signed-16.dcm", image(DicomSyntax::ImplicitLittle, signedWords)});

    // 3 × 9 = 27 one-byte samples, matching bytesRamp(27).
    ImageLayout bytes8;
    bytes8.rows = 3;
    bytes8.columns = 9;
    bytes8.bitsAllocated = 8;
    bytes8.bitsStored = 8;
    bytes8.pixels = bytesRamp(27);
    seeds.push_back({"implicit-8.dcm", image(DicomSyntax::ImplicitLittle, bytes8)});

    ImageLayout packed12;
    packed12.rows = 2;
    packed12.columns = 3; // six 12-bit values in nine bytes
    packed12.bitsAllocated = 12;
    packed12.bitsStored = 12;
    packed12.pixels = QByteArray::fromHex("0102030405060708090a");
    seeds.push_back({"explicit-little-12.dcm", image(DicomSyntax::ExplicitLittle, packed12)});

    // Keeps bytes8's 8-bit settings. 2 × 2 pixels × 3 frames = 12 bytes, and the frame count is
    // given as the text "3".
    ImageLayout frames = bytes8;
    frames.rows = 2;
    frames.columns = 2;
    frames.frames = QByteArray("3");
    frames.pixels = bytesRamp(12);
    seeds.push_back({"three-frames.dcm", image(DicomSyntax::ExplicitLittle, frames)});

    // A data set without preamble, as some modalities write it.
    seeds.push_back({"raw-data-set.dcm", vexa::test::imageDataSet(DicomSyntax::ImplicitLittle, bytes8)});

    // Spacing texts and an encapsulated syntax the reader refuses to render.
    DicomBuilder spaced(DicomSyntax::ExplicitLittle);
    // Elements are added by hand ahead of a complete image data set appended raw at 143, and the
    // result is then wrapped by dicomFile. The DS values are decimal texts, one of them two values
    // split by a backslash.
    spaced.add(0x0008, 0x0060, "CS", "CT");
    spaced.add(0x0010, 0x0010, "PN", "Yamada^Taro");
    spaced.add(0x0018, 0x0050, "DS", "2.5");
    spaced.add(0x0028, 0x0030, "DS", "0.5\\0.75");
    spaced.add(0x0028, 0x1201, "OW", QByteArray(8, '\x10'));
    spaced.raw(vexa::test::imageDataSet(DicomSyntax::ExplicitLittle, words16));
    // dicomFile takes the transfer syntax UID separately from the body, so the next seed pairs a
    // JPEG baseline UID with plain uncompressed 8-bit bytes.
    seeds.push_back({"spacing.dcm", vexa::test::dicomFile(vexa::test::kExplicitLittleUid, spaced.bytes())});
    seeds.push_back({"jpeg-syntax.dcm", vexa::test::dicomFile(vexa::test::kJpegBaselineUid,
                                                              vexa::test::imageDataSet(DicomSyntax::ExplicitLittle, bytes8))});

    // Colour, both planar configurations, and a layout only dcmtk draws.
    ImageLayout rgb = bytes8;
    // 27 pixels × 3 samples = 81 bytes. The same bytes are saved with planar 0, then planar 1,
    // then as YBR_FULL. planar is set back to 0 at 157 before the last of these.
    rgb.samples = 3;
    rgb.photometric = "RGB";
    rgb.planar = 0;
    rgb.pixels = bytesRamp(81);
    seeds.push_back({"rgb-by-pixel.dcm", image(DicomSyntax::ExplicitLittle, rgb)});
    rgb.planar = 1;
    seeds.push_back({"rgb-by-plane.dcm", image(DicomSyntax::ImplicitLittle, rgb)});
    rgb.planar = 0;
    rgb.photometric = "YBR_FULL";
    seeds.push_back({"ybr-full.dcm", image(DicomSyntax::ExplicitLittle, rgb)});

    // Sequences of undefined length; many private elements past the text limit.
    seeds.push_back({"sequences.dcm", vexa::test::nestedSequencesFile(DicomSyntax::ExplicitLittle, 6)});
    seeds.push_back({"sequences-big.dcm", vexa::test::nestedSequencesFile(DicomSyntax::ExplicitBig, 5)});
    seeds.push_back({"ct-like.dcm", vexa::test::ctLikeFile(DicomSyntax::ImplicitLittle, 8, 400)});

    // Compressed pixel data for the second renderer: real JPEG streams
    // from Qt's writer and run-length segments, one frame each.
    const auto encapsulated = [](const char *uid, const QByteArray &photometric, int samples, int side,
                                 const QByteArray &fragment) {
        // The image is square: side goes into both 0x0010 and 0x0011. Element 0x0006 is written
        // only for three samples. The next four elements are fixed at 8, 8, 7 and 0.
        DicomBuilder b(DicomSyntax::ExplicitLittle);
        b.add(0x0008, 0x0016, "UI", "1.2.840.10008.5.1.4.1.1.7");
        b.addUS(0x0028, 0x0002, {quint16(samples)});
        b.add(0x0028, 0x0004, "CS", photometric);
        if (samples == 3)
            b.addUS(0x0028, 0x0006, {0});
        b.addUS(0x0028, 0x0010, {quint16(side)});
        b.addUS(0x0028, 0x0011, {quint16(side)});
        b.addUS(0x0028, 0x0100, {8});
        b.addUS(0x0028, 0x0101, {8});
        b.addUS(0x0028, 0x0102, {7});
        b.addUS(0x0028, 0x0103, {0});
        // DICOM element values have even lengths, so an odd JPEG stream gets one zero byte. The
        // item length at 185 uses the padded size.
        QByteArray padded = fragment;
        if (padded.size() % 2)
            padded += '\0';
        // The first item has length 0, the empty offset table that encapsulated pixel data starts
        // with. The second item holds the whole stream, so each file has one frame in one
        // fragment.
        b.beginSequence(0x7FE0, 0x0010, "OB").item(0).item(quint32(padded.size())).raw(padded).endSequence();
        return vexa::test::dicomFile(uid, b.bytes());
    };
    // Two passes build the same 12 × 12 pattern, once as 8-bit grey and once as RGB888. Colour is
    // labelled YBR_FULL_422 with 3 samples, grey MONOCHROME2 with 1.
    for (const bool colour : {false, true}) {
        QImage picture(12, 12, colour ? QImage::Format_RGB888 : QImage::Format_Grayscale8);
        // x * 20 and y * 20 reach at most 220 for x, y < 12, so they stay within a byte. The blue
        // channel alternates 200 and 40 like a checkerboard. On the grey image Qt reduces each
        // qRgb to one grey value.
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 12; ++x)
                picture.setPixel(x, y, qRgb(x * 20, y * 20, (x + y) % 2 ? 200 : 40));
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "JPEG", 80);
        seeds.push_back({colour ? "jpeg-colour.dcm" : "jpeg-grey.dcm",
                         encapsulated(vexa::test::kJpegBaselineUid, colour ? "YBR_FULL_422" : "MONOCHROME2",
                                      colour ? 3 : 1, 12, jpeg)});
    }
    // One segment of literal runs of up to 128 bytes.
    QByteArray rle(64, '\0');
    // A 64-byte RLE header: the first little-endian 32-bit word is the segment count (1), and the
    // second is that segment's offset (64), right after the header.
    rle[0] = 1;
    rle[4] = 64;
    // 144 = 12 × 12 grey bytes. A header byte of n − 1 copies the next n bytes literally, so this
    // gives a run of 128 (header 127) and then one of 16 (header 15). The segment is 64 + 129 + 17
    // = 210 bytes, which is even, so encapsulated adds no padding.
    const QByteArray grey = bytesRamp(144);
    for (qsizetype at = 0; at < grey.size(); at += 128) {
        const QByteArray run = grey.mid(at, 128);
        rle += char(run.size() - 1) + run;
    }
    seeds.push_back({"rle-grey.dcm", encapsulated(vexa::test::kRleUid, "MONOCHROME2", 1, 12, rle)});
    return seeds;
}

// ---- QR ----------------------------------------------------------------------

struct Symbol {
    // Passed straight to the encoder's options; the list uses versions 1 to 6.
    int version;
    // The error correction level as the encoder numbers it; the list uses 0 to 3.
    int level;
    QByteArray content;
};

const std::vector<Symbol> &symbols()
{
    // Built once. The contents mix digits, upper-case text, CP932 kanji, a URL-like text and raw
    // bytes including 0xff, so the symbols use different data modes. The binary entry gives its
    // length of 10 so the embedded bytes are all kept.
    static const std::vector<Symbol> list = {
        {1, 0, "12345678"},
        {1, 3, "00000042"},
        {2, 1, "HELLO VEXA 2026"},
        {3, 2, vexa::text::toCp932(QStringLiteral("山田太郎 12345"))},
        {4, 0, "https://example.org/chart?id=987654"},
        {5, 3, QByteArray("binary\x01\x02\x03\xff", 10)},
        {6, 1, vexa::text::toCp932(QStringLiteral("患者番号 00012345 カルテ"))},
    };
    return list;
}

// The module matrix [row][column], true = dark; empty when it could not be made.
vexa::qrencode::QrEncoder &encoder()
{
    // One encoder is shared. qrSeeds reads DataCodewords from it right after encode, so those
    // codewords belong to the last symbol encoded, and the two calls must stay in that order.
    static vexa::qrencode::QrEncoder theEncoder;
    return theEncoder;
}

// Returns an n × n matrix indexed [row][column], filled from Dark(r, c), where true means dark. An
// empty matrix means the encoder reported anything but Ok, and qrSeeds skips that symbol.
std::vector<std::vector<bool>> encode(const Symbol &symbol)
{
    vexa::qrencode::QrEncoder &enc = encoder();
    vexa::qrencode::SymbolOptions options;
    options.version = symbol.version;
    options.level = symbol.level;
    const auto *bytes = reinterpret_cast<const std::uint8_t *>(symbol.content.constData());
    if (enc.Encode({bytes, std::size_t(symbol.content.size())}, options) != vexa::qrencode::EncodeStatus::Ok)
        return {};
    const int n = enc.Modules();
    std::vector<std::vector<bool>> matrix(n, std::vector<bool>(n));
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c)
            matrix[r][c] = enc.Dark(r, c);
    return matrix;
}

// Grey picture of the symbol: modules of `scale` pixels, a quiet zone of four.
QImage render(const std::vector<std::vector<bool>> &matrix, int scale)
{
    // A quiet zone of four modules on each side gives side = (n + 8) × scale. A version 1 symbol
    // (21 modules) at scale 3 is 87 pixels square. Grayscale8 has one byte per pixel, so each
    // memset blacks out scale pixels of one scanline.
    const int n = int(matrix.size());
    const int side = (n + 8) * scale;
    QImage image(side, side, QImage::Format_Grayscale8);
    image.fill(255);
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c)
            if (matrix[r][c])
                for (int y = 0; y < scale; ++y)
                    std::memset(image.scanLine((r + 4) * scale + y) + (c + 4) * scale, 0, scale);
    return image;
}

// Big-endian 16 bits: 87 becomes 0x00 0x57. Bits above the sixteenth are dropped.
QByteArray header16(int value) { return QByteArray(1, char(value >> 8)) + char(value & 0xFF); }

// The qrplane input: flags, width, height, one bit a pixel.
QByteArray planeSeed(const QImage &grey, int flags)
{
    // The layout is one flag byte, then width and height, then pixels row by row, most significant
    // bit first, with dark (< 128) as 1. Rows are not padded to whole bytes. For 87 × 87 = 7569
    // bits that is 946 full bytes, plus one last byte whose single bit is shifted to the top (293)
    // with the low bits zero.
    QByteArray out(1, char(flags));
    out += header16(grey.width()) + header16(grey.height());
    int bit = 0;
    char current = 0;
    for (int y = 0; y < grey.height(); ++y) {
        for (int x = 0; x < grey.width(); ++x) {
            current = char((current << 1) | (grey.constScanLine(y)[x] < 128 ? 1 : 0));
            if (++bit % 8 == 0) {
                out += current;
                current = 0;
            }
        }
    }
    if (bit % 8 != 0)
        out += char(current << (8 - bit % 8));
    return out;
}

// One pixel per module and no quiet zone; qrSeeds sends it with flag 1 instead of 0.
QImage matrixImage(const std::vector<std::vector<bool>> &matrix)
{
    const int n = int(matrix.size());
    QImage image(n, n, QImage::Format_Grayscale8);
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c)
            image.scanLine(r)[c] = matrix[r][c] ? 0 : 255;
    return image;
}

// The qrimage input: format, width, height, padding, pixel rows.
QByteArray frameSeed(const QImage &picture, int format)
{
    // The format byte picks the pixel layout: 0 and 5 are grey, 1 and 6 RGB888, 2 BGR888, 3
    // RGBA8888, 7 RGB16, and everything else, here 4, RGB32. bytesPerPixel must match the chosen
    // Qt format for the row copy at 344.
    QImage source;
    int bytesPerPixel = 1;
    switch (format) {
    case 0:
    case 5:
        source = picture.convertToFormat(QImage::Format_Grayscale8);
        break;
    case 1:
    case 6:
        source = picture.convertToFormat(QImage::Format_RGB888);
        bytesPerPixel = 3;
        break;
    case 2:
        source = picture.convertToFormat(QImage::Format_BGR888);
        bytesPerPixel = 3;
        break;
    case 3:
        source = picture.convertToFormat(QImage::Format_RGBA8888);
        bytesPerPixel = 4;
        break;
    case 7:
        source = picture.convertToFormat(QImage::Format_RGB16);
        bytesPerPixel = 2;
        break;
    default:
        source = picture.convertToFormat(QImage::Format_RGB32);
        bytesPerPixel = 4;
        break;
    }
    QByteArray out(1, char(format));
    out += header16(source.width()) + header16(source.height());
    // The padding byte is written as 0, so the rows that follow are packed tightly.
    out += char(0);
    // Qt aligns scanlines to 4 bytes, so only width × bytesPerPixel bytes are taken from each. A
    // grey image 87 wide has 88-byte lines, of which 87 are copied.
    for (int y = 0; y < source.height(); ++y)
        out += QByteArray(reinterpret_cast<const char *>(source.constScanLine(y)), source.width() * bytesPerPixel);
    return out;
}

// The symbol in colour ink on tinted paper, turned by a few degrees.
QImage colourTurned(const QImage &grey, double degrees)
{
    // A canvas 16 pixels larger leaves 8 pixels on each side for the corners the rotation swings
    // out. Light pixels become exactly the fill colour, so only the ink and the smoothed edges
    // show where the symbol was.
    QImage out(grey.width() + 16, grey.height() + 16, QImage::Format_RGB32);
    out.fill(QColor(250, 245, 225));
    QImage ink = grey.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < ink.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(ink.scanLine(y));
        for (int x = 0; x < ink.width(); ++x)
            line[x] = qGray(line[x]) < 128 ? qRgb(20, 30, 90) : qRgb(250, 245, 225);
    }
    QPainter painter(&out);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Rotation is about the canvas centre: translate there, rotate, then draw the image centred on
    // the origin.
    painter.translate(out.width() / 2.0, out.height() / 2.0);
    painter.rotate(degrees);
    painter.drawImage(QPointF(-ink.width() / 2.0, -ink.height() / 2.0), ink);
    painter.end();
    return out;
}

void qrSeeds(SeedWriter &w)
{
    // n counts only symbols that were encoded, and the tag's n++ has already raised it by the
    // frame lines. So the first symbol gets format 1 for grey and (1 + 3) % 8 = 4 for colour,
    // turned by 3.0 degrees because n is odd.
    int n = 0;
    for (const Symbol &symbol : symbols()) {
        const auto matrix = encode(symbol);
        if (matrix.empty()) {
            std::fprintf(stderr, "makeseeds: symbol of version %d could not be encoded\n", symbol.version);
            continue;
        }
        const QString tag = QStringLiteral("v%1-%2").arg(symbol.version).arg(n++);
        // Planes: two module sizes, a quarter turn, and the matrix itself.
        const QImage small = render(matrix, 3);
        const QImage large = render(matrix, 4);
        w.put("qrplane", tag + "-scale3", planeSeed(small, 0));
        // A quarter turn of the larger rendering, so the reader sees the finder patterns in other
        // corners.
        w.put("qrplane", tag + "-scale4-turned", planeSeed(large.transformed(QTransform().rotate(90)), 0));
        w.put("qrplane", tag + "-matrix", planeSeed(matrixImage(matrix), 1));
        // The data stream parser alone: the symbol's data codewords.
        const auto stream = encoder().DataCodewords();
        w.put("qrplane", tag + "-stream",
              QByteArray(1, char(2)) + header16(symbol.version - 1) + header16(0)
                  + QByteArray(reinterpret_cast<const char *>(stream.data()), qsizetype(stream.size())));
        // Frames: grey and every colour layout, one of them turned slightly.
        const int formats[] = {0, 1, 2, 3, 4, 5, 6, 7};
        w.put("qrimage", tag + "-grey", frameSeed(small, formats[n % 8]));
        w.put("qrimage", tag + "-rgb", frameSeed(colourTurned(large, n % 2 ? 3.0 : -2.0), formats[(n + 3) % 8]));
    }
}

// ---- patient lists, list files ------------------------------------------------

void csvSeeds(SeedWriter &w)
{
    // Converts each UTF-16 literal to CP932 bytes, which is what the csvline harness is given.
    const auto cp = [](const char16_t *text) { return vexa::text::toCp932(QString::fromUtf16(text)); };
    // Well-formed records: CR LF ends, unquoted fields and slash-separated dates.
    w.put("csvline", "plain", cp(u"12345,山田 太郎,男,1970/01/02,東京都千代田区1-1\r\n"
                                 u"00000042,鈴木 花子,女,1985/12/31,大阪府大阪市北区2-3-4\r\n"));
    // Quoted fields, one with a comma inside, an era-style date, half-width kana, a dash date, an
    // empty last field and LF ends.
    w.put("csvline", "quoted", cp(u"\"777\",\"佐藤, 一郎\",男,\"S45.1.2\",\"札幌市\"\n"
                                  u"8,ﾀﾅｶ ｼﾞﾛｳ,M,2001-02-03,\n"));
    // Blank lines, lone CR ends, a twelve-digit number, a quote that never closes before the next
    // line, and a last line with no end.
    w.put("csvline", "errors", cp(u"\r\n0,名前,,,\rabc,x,y,z,w\r123456789012,a,b,c,d\r"
                                  u"5,\"閉じない,a,b,c\n6,表,示,生,所"));
}

// The patients of a cover print run as the station writes them, as an
// editor on Windows leaves them, and with a line that is no number.
void printedListSeeds(SeedWriter &w)
{
    // One number per line, each ended by LF.
    w.put("printedlist", "written", "12345\n2\n99999999\n");
    // A leading zero, a blank line, spaces around a number and a last line with no end.
    w.put("printedlist", "crlf-blank", "00052\r\n\r\n 77 \r\n61");
    // 100000000 is one past the largest number in the written seed; "0x10" and "-5" are not plain
    // decimal digits.
    w.put("printedlist", "bad-line", "52\n100000000\n0x10\n-5\n");
}

// Where the chart table is, as the station writes it and as a person edits
// it, and a URL with a password in it.
void databaseLocationSeeds(SeedWriter &w)
{
    // A server location with a socket directory, a port, and a database and user named in kanji.
    // The next seed is a default-constructed location.
    vexa::DatabaseLocation server;
    server.server = vexa::PgAddress{QStringLiteral("/run/postgresql"), 5433, QStringLiteral("カルテ"),
                                    QStringLiteral("受付")};
    w.put("databaselocation", "server", vexa::databaseLocationBytes(server));
    w.put("databaselocation", "sqlite", vexa::databaseLocationBytes(vexa::DatabaseLocation{}));
    // A UTF-8 BOM, a comment, a blank line, spaces around the key and value, a bracketed IPv6 host
    // and a percent escape.
    w.put("databaselocation", "edited", "\xEF\xBB\xBF# clinic\r\n\r\n database = postgres://vexa@[::1]/c%20d \r\n");
    // A port past 65535, a path of two parts, a query, and a second Database line after the first.
    w.put("databaselocation", "password", "Database=postgresql://vexa:pw@db:65536/a/b?x\nDatabase=sqlite\n");
}

void listSeeds(SeedWriter &w, const QString &scratch)
{
    // The empty entry tests an empty line, and the full-width characters need two bytes each in
    // CP932.
    const QStringList keywords = {QStringLiteral("胃カメラ"), QStringLiteral("血液検査"), QString(),
                                  QStringLiteral("ＣＴ（頭部）"), QStringLiteral("follow-up")};
    const QString path = QDir(scratch).filePath("list.txt");
    // writeListFile needs a real path, so it writes into scratch and the bytes are read back. If
    // it fails, only the "crlf" seed is skipped.
    if (vexa::writeListFile(path, keywords))
        w.put("listfile", "crlf", readWhole(path));
    QByteArray lf;
    QByteArray cr;
    // The hand-made variants use the same keywords with LF or CR ends. chopped(1) drops the final
    // CR so the last line has no end.
    for (const QString &k : keywords) {
        lf += vexa::text::toCp932(k) + '\n';
        cr += vexa::text::toCp932(k) + '\r';
    }
    w.put("listfile", "lf", lf);
    w.put("listfile", "cr-no-last-end", cr.chopped(1));
    // Every line-end combination, then a lone lead byte of a two-byte CP932 character with nothing
    // after it.
    w.put("listfile", "mixed", vexa::text::toCp932(QStringLiteral("一\r\n二\n\r三\r\r\n四")) + "\x82");
}

// ---- settings -------------------------------------------------------------------

QByteArray utf16le(const QString &text, bool bom)
{
    // Each UTF-16 unit is written low byte first, with an optional FF FE mark in front. Characters
    // outside the BMP come out as their two surrogate units.
    QByteArray out = bom ? QByteArray("\xFF\xFE", 2) : QByteArray();
    for (const QChar c : text) {
        out += char(c.unicode() & 0xFF);
        out += char(c.unicode() >> 8);
    }
    return out;
}

void settingsSeeds(SeedWriter &w, const QString &scratch)
{
    // The same name the settingsfile harness writes its scratch file under. Removing it first
    // means Save does not start from a file left by an earlier run.
    const QString path = QDir(scratch).filePath("VexaFilePlus14.reg");
    QFile::remove(path);
    vexa::RegistryFileBackend backend(path);
    // A few fields are set away from their defaults, some to non-ASCII text, so the saved file
    // carries values worth round-tripping.
    vexa::TRegistory settings;
    settings.L1Front = QStringLiteral("内科");
    settings.HPCode = QStringLiteral("HP001");
    settings.PrintDensity = 1.25;
    settings.lblName.setFontName(QStringLiteral("ＭＳ Ｐゴシック"));
    // On failure no settings seeds are written, not even writer.reg, which does not depend on the
    // saved file.
    if (!settings.Save(backend).ok()) {
        std::fprintf(stderr, "makeseeds: the settings could not be saved\n");
        return;
    }
    const QByteArray utf8 = readWhole(path);
    w.put("settingsfile", "station-utf8.reg", utf8);

    // As exported on Windows: UTF-16LE with a BOM and CR LF.
    QString text = QString::fromUtf8(utf8);
    // Turns each LF of the saved text into CR LF before it is encoded as UTF-16LE.
    text.replace(QLatin1String("\n"), QLatin1String("\r\n"));
    w.put("settingsfile", "export-utf16le.reg", utf16le(text, true));

    // REGEDIT4 in the code page, with the older file's habits: a comment, a
    // deleted value, the default value, a continued hex list, a text kind in
    // hex and another key's section.
    const QString key = vexa::RegistryFileBackend::keyName();
    // The saved text with its header line changed to REGEDIT4 and hand-written lines appended,
    // then all of it encoded as CP932.
    QString old = QString::fromUtf8(utf8);
    old.replace(QLatin1String("Windows Registry Editor Version 5.00"), QLatin1String("REGEDIT4"));
    old += QStringLiteral("; added by hand\n[HKEY_CURRENT_USER\\Software\\Other]\n\"X\"=dword:1\n[") + key
           + QStringLiteral("]\n@=\"既定\"\n\"Gone\"=-\n\"List\"=hex(7):41,42,00,\\\n  43,00,00\n"
                            "\"Expand\"=hex(2):25,50,41,54,48,25,00\n\"Big\"=hex(5):00,00,00,01\n");
    w.put("settingsfile", "regedit4.reg", vexa::text::toCp932(old));

    // A short file by the writer alone, with every kind of line it writes.
    std::vector<vexa::regfile::Value> values;
    // The type numbers follow the registry kinds that the settingsfile harness treats as text (1,
    // 2, 7). The text holds a backslash and a quote that need escaping, plus a closing NUL.
    values.push_back({QStringLiteral("Text"), 1, utf16le(QStringLiteral("a\\b\"c") + QChar(0), false)});
    // Four bytes holding 10 in little-endian order.
    values.push_back({QStringLiteral("Count"), 4, QByteArray("\x0a\x00\x00\x00", 4)});
    values.push_back({QStringLiteral("Blob"), 3, QByteArray(40, '\x5a')});
    // An empty name writes the default value; its data holds a line break.
    values.push_back({QString(), 1, utf16le(QStringLiteral("line\nbreak"), false)});
    w.put("settingsfile", "writer.reg", vexa::regfile::writeKey(key, values));
}

// ---- ViewerFile.dat -----------------------------------------------------------

void viewerSeeds(SeedWriter &w, const QString &scratch)
{
    // The same key the viewerfile harness decrypts with, so the "file" seed decrypts there.
    const vexa::ViewerKey key = vexa::fuzz::testViewerKey();
    vexa::ViewerEntries entries;
    // Five numbers, one of them empty. The empty password is paired with 99999999.
    entries.numbers = {QStringLiteral("1"), QStringLiteral("1234"), QString(), QStringLiteral("99999999"),
                       QStringLiteral("5")};
    entries.passwords = {QStringLiteral("secret"), QStringLiteral("パスワード"), QStringLiteral("unused"),
                         QString(), QStringLiteral("pw")};
    entries.basePath = QStringLiteral("/srv/charts/外来");
    const std::array<QString, 4> front = {QStringLiteral("内科"), QStringLiteral("外科"), QString(),
                                          QStringLiteral("Lv4")};
    const std::array<QString, 4> back = {QStringLiteral("診療"), QString(), QStringLiteral("x"), QString()};
    const vexa::ViewerRecord record = vexa::viewerRecordOf(entries, front, back);
    const QString path = QDir(scratch).filePath("ViewerFile.dat");
    if (!vexa::writeViewerFile(path, record, key)) {
        std::fprintf(stderr, "makeseeds: ViewerFile.dat could not be written\n");
        return;
    }
    // The first byte of each seed is the harness's selector: 0 for the file, 1 for the plain
    // record, 2 for a key file.
    w.put("viewerfile", "file", QByteArray(1, '\0') + readWhole(path));
    // Left unencrypted: selector 1 makes the harness encrypt it with the test key before writing.
    w.put("viewerfile", "plain", QByteArray(1, '\1') + vexa::buildViewerRecord(record));
    vexa::ViewerRecord empty;
    // An empty record with the version set, so the version check passes and empty slots are read.
    empty.version = vexa::kViewerVersion;
    w.put("viewerfile", "plain-empty", QByteArray(1, '\1') + vexa::buildViewerRecord(empty));
    w.put("viewerfile", "key", QByteArray(1, '\2') + vexa::viewerKeyFileText(key));
    // A comment, a blank line, CR LF ends, and no end after the last line.
    w.put("viewerfile", "key-comments", QByteArray(1, '\2') + "# note\r\n\r\niv=" + key.iv + "\r\nkey=" + key.key);
}

// ---- page images --------------------------------------------------------------

QByteArray saved(const QImage &image, const char *format, int quality = -1)
{
    // If save fails, the message is printed and whatever was buffered, possibly nothing, is still
    // returned and written.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, format, quality))
        std::fprintf(stderr, "makeseeds: a %s picture could not be written\n", format);
    return bytes;
}

QImage samplePage(int width, int height)
{
    // White with a one-pixel border, a red block and a diagonal, giving edges and a colour region
    // to every format.
    QImage page(width, height, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter painter(&page);
    painter.setPen(QPen(Qt::black, 1));
    painter.drawRect(1, 1, width - 3, height - 3);
    painter.fillRect(width / 4, height / 3, width / 2, height / 6, QColor(200, 40, 40));
    painter.drawLine(0, height - 1, width - 1, 0);
    painter.end();
    return page;
}

void pageSeeds(SeedWriter &w)
{
    const QImage colour = samplePage(24, 32);
    const QImage grey = colour.convertToFormat(QImage::Format_Grayscale8);
    // A one-bit copy for the BMP and TIFF seeds that store monochrome.
    const QImage mono = colour.convertToFormat(QImage::Format_Mono);
    w.put("pageimage", "colour.jpg", saved(colour, "JPEG", 75));
    w.put("pageimage", "grey.jpg", saved(grey, "JPEG", 50));
    w.put("pageimage", "colour.png", saved(colour, "PNG"));
    w.put("pageimage", "grey.png", saved(grey, "PNG"));
    w.put("pageimage", "colour.bmp", saved(colour, "BMP"));
    w.put("pageimage", "mono.bmp", saved(mono, "BMP"));
    w.put("pageimage", "colour.tif", saved(colour, "TIFF"));
    w.put("pageimage", "mono.tif", saved(mono, "TIFF"));
    ImageLayout layout;
    layout.rows = 6;
    layout.columns = 10;
    // 6 × 10 = 60 samples, matching ramp(60, …).
    layout.pixels = vexa::test::words(DicomSyntax::ExplicitLittle, ramp(60, 0, 4000));
    w.put("pageimage", "page.dcm", vexa::test::imageFile(DicomSyntax::ExplicitLittle, layout));
}

// Multi-page files: TIFF files of three images (one with its second image
// damaged) and PDF files with a page of each kind the reader tells
// apart (one JPEG over the page, a JPEG inside a margin, a drawing).
void multiPageSeeds(SeedWriter &w)
{
    using namespace vexa::test;
    const QImage colour = samplePage(24, 32);
    const std::vector<QImage> three = {colour, colour.mirrored(), colour.convertToFormat(QImage::Format_Grayscale8)};
    // Kept outside scratch; the process id in the name keeps two runs on one machine apart.
    const QString scratch = QDir::temp().filePath(QStringLiteral("vexa-seeds-%1.tif").arg(QCoreApplication::applicationPid()));
    // -1 damages no image; 1 damages the second of the three.
    for (const int damaged : {-1, 1}) {
        // Removed before each write so writeTiffPages starts fresh, and again after the loop.
        QFile::remove(scratch);
        if (!writeTiffPages(scratch, three, damaged))
            continue;
        QFile file(scratch);
        if (file.open(QIODevice::ReadOnly))
            w.put("multipage", damaged < 0 ? "three.tif" : "damaged.tif", file.readAll());
    }
    QFile::remove(scratch);

    // A 60 × 60 page with the JPEG inside a 4-unit margin. The drawing page is 30 × 20 in red.
    PdfTestPage margin;
    margin.kind = PdfTestPage::JpegInMargin;
    margin.jpeg = jpegBytes(colour);
    margin.jpegSize = colour.size();
    margin.width = 60;
    margin.height = 60;
    margin.margin = 4;
    PdfTestPage drawing;
    drawing.kind = PdfTestPage::Drawing;
    drawing.colour = QColor(200, 40, 40);
    drawing.width = 30;
    drawing.height = 20;
    w.put("multipage", "mixed.pdf", pdfWithPages({jpegCoveringPage(colour), margin, drawing}));
    w.put("multipage", "grey.pdf", pdfWithPages({jpegCoveringPage(colour.convertToFormat(QImage::Format_Grayscale8))}));
}

} // namespace

int main(int argc, char **argv)
{
    // Unless the caller chose a platform, Qt runs offscreen so painting and image plugins work
    // without a display. It must be set before the application is constructed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // QGuiApplication takes argc by reference and removes its own options, so the count is checked
    // afterwards.
    if (argc != 2) {
        std::fprintf(stderr, "usage: vexa_makeseeds OUTDIR\n");
        return 2;
    }
    const QString root = QString::fromLocal8Bit(argv[1]);
    // Writers that need a real file work in here, beside the harness folders; it is removed at
    // 641.
    const QString scratch = QDir(root).filePath(".scratch");
    if (!QDir().mkpath(scratch)) {
        std::fprintf(stderr, "makeseeds: cannot create %s\n", qPrintable(scratch));
        return 1;
    }
    // The sections are independent of each other; a failed put only turns the exit status to 1.
    SeedWriter w(root);
    for (const auto &[name, bytes] : dicomSeeds())
        w.put("dicom", name, bytes);
    qrSeeds(w);
    csvSeeds(w);
    printedListSeeds(w);
    databaseLocationSeeds(w);
    listSeeds(w, scratch);
    settingsSeeds(w, scratch);
    viewerSeeds(w, scratch);
    pageSeeds(w);
    multiPageSeeds(w);
    QDir(scratch).removeRecursively();
    // 0 when every put succeeded, 1 otherwise; 2 is reserved for a wrong argument count.
    return w.ok() ? 0 : 1;
}
