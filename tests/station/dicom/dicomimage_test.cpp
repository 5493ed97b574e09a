/*
 * Tests the DICOM reader end to end: each case builds bytes with DicomBuilder, writes them to a
 * temporary file, opens it with TDicomImage and checks the element text lines, the messages, the
 * parsed description and the bitmap RenderFrame draws. The fixture keeps one reader across all
 * cases of a test, so each Open must replace whatever the previous file left behind, and
 * RenderFrame is always handed the path that was opened. The cases cover byte orders, where the
 * data starts, the text limit, sequences, damaged input, unsupported formats, decimal and
 * frame-count parsing, grey scaling, colour, frames, size limits, a second renderer and the
 * element dictionary.
 */
#include "dicom/dicomdictionary.h"
#include "dicom/dicomimage.h"

#include "dicombuilder.h"
#include "support/qtprint.h"
#include "support/tempfolder.h"

#include <QFile>
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>

namespace vexa::test {
namespace {

// The only message a value running past the end of the file raises; BrokenFilesAreRefused expects
// it just for the element whose declared length overruns.
const QString kSizeMessage = QStringLiteral("Dicom format exceeds file size.");

// Each test gets a fresh folder and reader; every write uses the name page.dcm unless told
// otherwise, so each new file overwrites the last.
class DicomImageTest : public ::testing::Test {
protected:
    // Returns the full path of the written file; a repeated name replaces the earlier file.
    QString write(const QByteArray &bytes, const QString &name = QStringLiteral("page.dcm"))
    {
        folder_.write(name, bytes);
        return folder_.file(name);
    }
    // Opens the bytes as a file; the path is kept for RenderFrame.
    bool open(const QByteArray &bytes)
    {
        path_ = write(bytes);
        return image_.Open(path_);
    }
    // Frames count from 1; force draws again even when the same frame is already drawn, as
    // FramesAndRepeatedRequests shows.
    bool render(int frame = 1, bool force = true) { return image_.RenderFrame(frame, force, path_); }

    TempFolder folder_;
    TDicomImage image_;
    QString path_;
};

// The grey levels of one row of the bitmap, padding included.
std::vector<int> greyRow(const QImage &image, int y)
{
    // Reads the raw bytes of the scan line, so it suits 8-bit grey bitmaps; the width includes the
    // black columns the reader pads with (3 columns give 8, 510 give 512).
    std::vector<int> out;
    const uchar *line = image.constScanLine(y);
    for (int x = 0; x < image.width(); ++x)
        out.push_back(line[x]);
    return out;
}

// Each int becomes one byte; values above 127 land as negative chars but keep their bit pattern,
// so 0xFF stays FF.
QByteArray bytesOf(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out += char(v);
    return out;
}

// --- element text -----------------------------------------------------------

// One file with an element of every kind of value text, in explicit little endian.
QByteArray fullFile()
{
    // Values chosen for each text rule: the two-byte LO "AB" is shown as a number since
    // Manufacturer has no text flag ('A' 0x41, 'B' 0x42 read little endian give 0x4241 = 16961);
    // the four-byte age "045Y" reads as 0x59353430 = 1496658992; AT and US lists, an OW palette, a
    // private creator and an overlay element follow.
    DicomBuilder b(DicomSyntax::ExplicitLittle);
    b.add(0x0008, 0x0005, "CS", "ISO_IR 100");
    b.add(0x0008, 0x0016, "UI", "1.2.840.10008.5.1.4.1.1.7");
    b.add(0x0008, 0x0060, "CS", "US");
    b.add(0x0008, 0x0070, "LO", "AB");
    b.add(0x0010, 0x0010, "PN", "YAMADA^TARO");
    b.add(0x0010, 0x0020, "LO", "12345678");
    b.add(0x0010, 0x1010, "AS", "045Y");
    b.add(0x0018, 0x0050, "DS", "2.5");
    b.addUS(0x0018, 0x1310, {0, 256, 256, 0});
    b.add(0x0020, 0x0013, "IS", "7");
    b.addUS(0x0028, 0x0002, {1});
    b.add(0x0028, 0x0004, "CS", "MONOCHROME2");
    b.add(0x0028, 0x0008, "IS", "2");
    // An AT value is two 16-bit numbers, group then element, in the data set's order; the text
    // shows them as x0018, x1063.
    b.add(0x0028, 0x0009, "AT", b.u16(0x0018) + b.u16(0x1063));
    b.addUS(0x0028, 0x0010, {2});
    b.addUS(0x0028, 0x0011, {3});
    b.add(0x0028, 0x0030, "DS", "0.5\\0.25");
    b.addUS(0x0028, 0x0100, {16});
    b.addUS(0x0028, 0x0101, {12});
    b.addUS(0x0028, 0x0102, {11});
    b.addUS(0x0028, 0x0103, {0});
    b.add(0x0028, 0x1050, "DS", "40");
    // Four bytes of an OW palette; the text shows the word Custom instead of the bytes.
    b.add(0x0028, 0x1201, "OW", QByteArray(4, '\x7F'));
    b.add(0x0029, 0x0010, "LO", "VEXA01");
    b.addUS(0x6000, 0x0010, {2});
    // Twelve 16-bit values, two frames of 2 rows by 3 columns: frame 1 holds 0..5, frame 2 holds
    // 10..60, 24 bytes in all.
    b.add(0x7FE0, 0x0010, "OW", words(DicomSyntax::ExplicitLittle, {0, 1, 2, 3, 4, 5, 10, 20, 30, 40, 50, 60}));
    return dicomFile(kExplicitLittleUid, b.bytes());
}

TEST_F(DicomImageTest, ElementTextOfEveryKindOfValue)
{
    const QByteArray file = fullFile();
    ASSERT_TRUE(open(file));
    EXPECT_TRUE(image_.messages().isEmpty());
    // UI values show their NUL pad as a trailing dot, a space pad stays a space (PN, DS, IS, CS),
    // the caret and the underscore inside values show as dots, and the group length 140 is the
    // meta body metaGroup measured for the explicit little-endian UID.
    const QStringList expected = {
        "0002,0000,File Meta Elements Group Len: 140",
        "0002,0001,File Meta Info Version: 256",
        "0002,0002,Media Storage SOP Class UID: 1.2.840.10008.5.1.4.1.1.7.",
        "0002,0003,Media Storage SOP Inst UID: 1.2.392.200.1.1.",
        "0002,0010,Transfer Syntax UID: 1.2.840.10008.1.2.1.",
        "0002,0012,Implementation Class UID: 1.2.392.200.1.2.",
        "0002,0013,Implementation Version Name: VEXATEST",
        "0008,0005,Specific Character Set: ISO.IR 100",
        "0008,0016,SOP Class UID: 1.2.840.10008.5.1.4.1.1.7.",
        // text flag: two characters stay characters
        "0008,0060,Modality: US",
        // no text flag: two bytes are a 16-bit number, four a signed 32-bit one
        "0008,0070,Manufacturer: 16961",
        "0010,0010,Patient Name: YAMADA.TARO ",
        "0010,0020,Patient ID: 12345678",
        "0010,1010,Patient Age: 1496658992",
        "0018,0050,Slice Thickness: 2.5 ",
        "0018,1310,Acquisition Matrix: 0, 256, 256, 0",
        "0020,0013,Image Number: 7 ",
        "0028,0002,Samples Per Pixel: 1",
        "0028,0004,Photometric Interpretation: MONOCHROME2 ",
        "0028,0008,Number of Frames: 2",
        "0028,0009,Frame Increment Pointer: x0018, x1063",
        "0028,0010,Rows: 2",
        "0028,0011,Columns: 3",
        "0028,0030,Pixel Spacing: 0.5\\0.25",
        "0028,0100,Bits Allocated: 16",
        "0028,0101,Bits Stored: 12",
        "0028,0102,High Bit: 11",
        "0028,0103,Pixel Representation: 0",
        "0028,1050,Window Center: 40",
        "0028,1201,Red Table: Custom",
        "0029,0010,UNKNOWN: VEXA01",
        "6000,0010,Overlay: 2",
        "7FE0,0010,Pixel Data: 24",
        // the note of a multi-frame file
        "全2フレーム（1フレーム目を取り込み）",
        "",
    };
    EXPECT_EQ(image_.TextLines(), expected);
    // The whole text ends with a carriage return; that final separator is what gives the empty
    // last line in the list above.
    EXPECT_TRUE(image_.elementText().endsWith(QLatin1Char('\r')));

    const DicomImageDescription &d = image_.description();
    EXPECT_EQ(d.width, 3);
    EXPECT_EQ(d.height, 2);
    EXPECT_EQ(d.frameCount, 2);
    EXPECT_DOUBLE_EQ(d.xSpacing, 0.5);
    EXPECT_DOUBLE_EQ(d.ySpacing, 0.25);
    EXPECT_DOUBLE_EQ(d.zSpacing, 2.5);
    // The pixel values are the last 24 bytes of the file, right after their 12-byte OW header.
    EXPECT_EQ(d.pixelDataOffset, file.size() - 24);
    EXPECT_TRUE(d.littleEndian);
    EXPECT_EQ(d.bitsAllocated, 16);
    EXPECT_EQ(d.bitsStoredClass, 16);
    EXPECT_EQ(d.pixelDataLength, 24u);

    // Frame 2 of 2: values 10..60 spread over 0..255.
    ASSERT_TRUE(render(2));
    // Three columns are padded to 8 black ones in the bitmap.
    EXPECT_EQ(image_.Bitmap().size(), QSize(8, 2));
    // (v - 10) * 255 / 50 for the frame's range 10..60: 20 gives 51, 30 gives 102, 40 gives 153,
    // 50 gives 204.
    EXPECT_EQ(greyRow(image_.Bitmap(), 0), (std::vector<int>{0, 51, 102, 0, 0, 0, 0, 0}));
    EXPECT_EQ(greyRow(image_.Bitmap(), 1), (std::vector<int>{153, 204, 255, 0, 0, 0, 0, 0}));
}

TEST_F(DicomImageTest, TextLinesSplitAtCarriageReturns)
{
    // Before any Open the reader holds no text at all.
    EXPECT_TRUE(image_.TextLines().isEmpty());
    // A file the walk gives up on may leave a partial text; an unreadable one none.
    EXPECT_FALSE(open("not a DICOM file at all"));
    EXPECT_TRUE(image_.TextLines().isEmpty());
    EXPECT_TRUE(image_.elementText().isEmpty());
}

TEST_F(DicomImageTest, ByteOrdersAndValueRepresentations)
{
    struct Case {
        DicomSyntax syntax;
        const char *manufacturer; // "AB" as a 16-bit number in the data set's order
        bool littleEndian;
    };
    const Case cases[] = {
        {DicomSyntax::ExplicitLittle, "16961", true},
        {DicomSyntax::ImplicitLittle, "16961", true},
        {DicomSyntax::ExplicitBig, "16706", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(uidOf(c.syntax));
        // The same elements in each syntax; only the number order and the header form change, so
        // every line but Manufacturer must read the same.
        DicomBuilder b(c.syntax);
        b.add(0x0008, 0x0070, "LO", "AB");
        b.add(0x0010, 0x0010, "PN", "SATO^HANAKO");
        // 300 needs both bytes: written little endian as 2C 01, it only reads back as 300 when the
        // order is right.
        b.addUS(0x0018, 0x1310, {0, 300, 2, 0});
        b.add(0x0028, 0x0009, "AT", b.u16(0x0018) + b.u16(0x1063));
        b.add(0x0028, 0x0030, "DS", "0.5\\0.75");
        b.addUS(0x0028, 0x0010, {1});
        b.addUS(0x0028, 0x0011, {8});
        b.addUS(0x0028, 0x0100, {16});
        b.addUS(0x0028, 0x0101, {16});
        // Eight 16-bit pixels from 0 to 510, written in the syntax's own order.
        b.add(0x7FE0, 0x0010, "OW", words(c.syntax, {0, 1, 3, 5, 7, 253, 255, 510}));
        ASSERT_TRUE(open(dicomFile(uidOf(c.syntax), b.bytes())));
        const QStringList lines = image_.TextLines();
        EXPECT_TRUE(lines.contains(QStringLiteral("0008,0070,Manufacturer: ") + c.manufacturer)) << lines.join('|').toStdString();
        EXPECT_TRUE(lines.contains("0010,0010,Patient Name: SATO.HANAKO "));
        EXPECT_TRUE(lines.contains("0018,1310,Acquisition Matrix: 0, 300, 2, 0"));
        EXPECT_TRUE(lines.contains("0028,0009,Frame Increment Pointer: x0018, x1063"));
        EXPECT_TRUE(lines.contains("0028,0011,Columns: 8"));
        EXPECT_TRUE(lines.contains("7FE0,0010,Pixel Data: 16"));
        EXPECT_EQ(image_.description().littleEndian, c.littleEndian);
        EXPECT_DOUBLE_EQ(image_.description().ySpacing, 0.75);
        // (v - 0) * 255 / 510 rounded half to even: 0.5 -> 0, 1.5 -> 2,
        // 2.5 -> 2, 3.5 -> 4, 126.5 -> 126, 127.5 -> 128.
        ASSERT_TRUE(render());
        EXPECT_EQ(greyRow(image_.Bitmap(), 0), (std::vector<int>{0, 0, 2, 2, 4, 126, 128, 255}));
    }
}

TEST_F(DicomImageTest, StartOfTheData)
{
    // An implicit data set with no meta group and an empty pixel data element: the smallest
    // content the reader accepts.
    DicomBuilder implicitSet(DicomSyntax::ImplicitLittle);
    implicitSet.add(0x0008, 0x0060, "CS", "OT");
    implicitSet.add(0x7FE0, 0x0010, "OW", QByteArray());
    // An explicit data set whose first element is in group 0002, as a bare meta group would begin.
    DicomBuilder explicitSet(DicomSyntax::ExplicitLittle);
    explicitSet.add(0x0002, 0x0010, "UI", kExplicitLittleUid);
    explicitSet.add(0x0008, 0x0060, "CS", "OT");
    explicitSet.add(0x7FE0, 0x0010, "OW", QByteArray());

    struct Case {
        const char *name;
        QByteArray bytes;
        bool ok;
        const char *firstLine;
    };
    // Accepted starts are preamble with prefix, prefix alone, or bytes beginning at group 0008 or
    // 0002; a first group of 0010, text, a PNG signature, a lone eight-byte header and an empty
    // file are all refused. None of them raises a message.
    const Case cases[] = {
        {"preamble and prefix", dicomFile(kImplicitLittleUid, implicitSet.bytes()), true,
         "0002,0000,File Meta Elements Group Len: 138"},
        {"prefix without preamble", "DICM" + implicitSet.bytes(), true, "0008,0060,Modality: OT"},
        {"raw data set from group 0008", implicitSet.bytes(), true, "0008,0060,Modality: OT"},
        {"raw data set from group 0002", explicitSet.bytes(), true,
         "0002,0010,Transfer Syntax UID: 1.2.840.10008.1.2.1."},
        {"raw data set from another group", QByteArray("\x10\x00", 2) + implicitSet.bytes().mid(2), false, nullptr},
        {"text file", "Patient list, 12 rows\r\n", false, nullptr},
        {"PNG file", QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), false, nullptr},
        {"eight bytes", QByteArray("\x08\x00\x60\x00\x02\x00\x00\x00", 8), false, nullptr},
        {"empty", QByteArray(), false, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(open(c.bytes), c.ok);
        EXPECT_TRUE(image_.messages().isEmpty());
        if (c.firstLine) {
            // value(0) returns an empty string when there are no lines, so a missing first line
            // fails the comparison without crashing.
            EXPECT_EQ(image_.TextLines().value(0), QString::fromLatin1(c.firstLine));
        }
    }
    // A path with no file behind it is refused too.
    EXPECT_FALSE(image_.Open(folder_.file("missing.dcm")));
}

TEST_F(DicomImageTest, FirstElementDecidesTheByteOrder)
{
    // A big-endian implicit data set whose first length is 4: read little
    // endian it is 0x04000000, so the reader turns to big endian, silently.
    DicomBuilder big(DicomSyntax::ExplicitBig); // for its numbers only
    // Written by hand with big-endian numbers and implicit headers: tag, 32-bit length, value,
    // with no representation letters.
    QByteArray set = big.u16(0x0028) + big.u16(0x0000) + big.u32(4) + big.u32(26);
    set += big.u16(0x0028) + big.u16(0x0010) + big.u32(2) + big.u16(1);
    set += big.u16(0x0028) + big.u16(0x0011) + big.u32(2) + big.u16(2);
    set += big.u16(0x0028) + big.u16(0x0100) + big.u32(2) + big.u16(16);
    // The two pixel words differ, so on a 1 x 2 image the smaller becomes 0 and the larger 255.
    set += big.u16(0x7FE0) + big.u16(0x0010) + big.u32(4) + big.u16(0x0100) + big.u16(0x0300);
    ASSERT_TRUE(open("DICM" + set));
    EXPECT_TRUE(image_.messages().isEmpty());
    // The group length reads 26 only under big endian, so the switch took effect before the first
    // value was read.
    EXPECT_EQ(image_.TextLines().value(0), "0028,0000,Image Presentation Group Length: 26");
    EXPECT_FALSE(image_.description().littleEndian);
    ASSERT_TRUE(render());
    EXPECT_EQ(greyRow(image_.Bitmap(), 0), (std::vector<int>{0, 255, 0, 0, 0, 0, 0, 0}));

    // A little-endian data set whose first group reads 0x0800: the group
    // turns the reader to big endian, the length 0x04000000 back again.
    DicomBuilder little(DicomSyntax::ImplicitLittle);
    // Hand-written with little-endian numbers: the group, the length 4, then the value 99.
    QByteArray back = little.u16(0x0800) + little.u16(0x0000) + little.u32(4) + little.u32(99);
    back += little.u16(0x7FE0) + little.u16(0x0010) + little.u32(0);
    ASSERT_TRUE(open("DICM" + back));
    // Only the switch back to little endian is reported; no other message is raised.
    EXPECT_EQ(image_.messages(), QStringList{"Switching to little endian"});
    // Once back in little endian the group length reads 99 and the empty pixel data ends the walk.
    EXPECT_EQ(image_.TextLines(), (QStringList{"0800,0000,Group Length: 99", "7FE0,0010,Pixel Data: 0", ""}));
}

// The line that stands in for every element that did not fit; it comes once, right before the
// final empty line.
const QString kOmittedLine = QStringLiteral("（文字数の上限のため、これより後の要素は省略しました）");

TEST_F(DicomImageTest, ElementTextLimit)
{
    // The text of this file without the filler element, then a filler that
    // brings the text to exactly 10000 characters, then one more.
    const auto build = [](int fillerLength) {
        DicomBuilder b(DicomSyntax::ExplicitLittle);
        // A length of zero leaves the Study Description out; header plus raw lets the LT value
        // take any length, odd ones included, since add() would pad it.
        if (fillerLength > 0)
            b.header(0x0008, 0x1030, "LT", quint32(fillerLength)).raw(QByteArray(fillerLength, 'x'));
        b.addUS(0x0028, 0x0100, {8});
        b.add(0x7FE0, 0x0010, "OB", bytesOf({7, 0}));
        return dicomFile(kExplicitLittleUid, b.bytes());
    };
    ASSERT_TRUE(open(build(0)));
    // The first seven lines are the meta group's seven elements; they fit in every case and are
    // compared as they stand.
    const QStringList meta = image_.TextLines().mid(0, 7);
    const int base = int(image_.elementText().size());
    // Each element line costs its tag and name prefix, its value and a closing carriage return.
    const int lineOverhead = int(QStringLiteral("0008,1030,Study Description: \r").size());
    // The value length that makes the filler's line bring the whole text to exactly
    // kMaxTextLength.
    const int filler = TDicomImage::kMaxTextLength - base - lineOverhead;

    ASSERT_TRUE(open(build(filler)));
    EXPECT_EQ(image_.elementText().size(), TDicomImage::kMaxTextLength);
    // At exactly the limit nothing is cut: the pixel data line is still there, before the final
    // empty line.
    EXPECT_EQ(image_.TextLines().mid(image_.TextLines().size() - 2), (QStringList{"7FE0,0010,Pixel Data: 2", ""}));

    // One character more, or a value longer than the whole text allows: the
    // text ends before the first entry that does not fit, the walk goes on
    // and the picture is drawn.
    const QString fillerLine = QStringLiteral("0008,1030,Study Description: ") + QString(filler + 1, QLatin1Char('x'));
    // With filler + 1 the filler's line is kept and the lines after it are dropped; with 30000 the
    // filler's line itself does not fit, so only the meta lines remain before the omission line.
    for (const auto &[length, kept] : {std::pair{filler + 1, QStringList{fillerLine}}, std::pair{30000, QStringList{}}}) {
        SCOPED_TRACE(length);
        ASSERT_TRUE(open(build(length)));
        EXPECT_TRUE(image_.messages().isEmpty());
        EXPECT_LE(image_.elementText().size(), TDicomImage::kMaxTextLength);
        EXPECT_EQ(image_.TextLines(), meta + kept + QStringList({kOmittedLine, ""}));
        // Bits Allocated still reaches the description although its line was dropped from the
        // text.
        EXPECT_EQ(image_.description().bitsAllocated, 8);
        ASSERT_TRUE(render());
        EXPECT_EQ(greyRow(image_.Bitmap(), 0), (std::vector<int>{7, 0, 0, 0, 0, 0, 0, 0}));
    }
}

// A CT-like file: a thousand private elements before and after the image
// elements, a 16-bit image with a window. The text is cut; the image
// elements after the cut still describe the picture, which is drawn.
TEST_F(DicomImageTest, ManyPrivateElementsCutTheTextNotThePicture)
{
    // Each syntax gets 1000 private DS elements, 250 in each of four groups, two groups before the
    // image elements and two after.
    for (DicomSyntax syntax : {DicomSyntax::ExplicitLittle, DicomSyntax::ImplicitLittle, DicomSyntax::ExplicitBig}) {
        SCOPED_TRACE(uidOf(syntax));
        DicomBuilder b(syntax);
        b.add(0x0008, 0x0060, "CS", "CT");
        const auto privateGroup = [&b](quint16 group) {
            b.add(group, 0x0010, "LO", "VEXA CT PRIVATE");
            for (int e = 0; e < 250; ++e)
                b.add(group, quint16(0x1000 + e), "DS", QByteArray::number(e * 7) + ".125");
        };
        privateGroup(0x0009);
        privateGroup(0x0019);
        b.addUS(0x0028, 0x0010, {3});
        b.addUS(0x0028, 0x0011, {4});
        b.addUS(0x0028, 0x0100, {16});
        b.addUS(0x0028, 0x0101, {12});
        b.addUS(0x0028, 0x0103, {0});
        b.add(0x0028, 0x1050, "DS", "40");
        b.add(0x0028, 0x1051, "DS", "400");
        privateGroup(0x0029);
        privateGroup(0x0043);
        // Twelve words for 3 rows by 4 columns; only the first row's values differ, the rest
        // repeat the minimum.
        b.add(0x7FE0, 0x0010, "OW", words(syntax, {1024, 1034, 2024, 3024, 1024, 1024, 1024, 1024, 1024, 1024, 1024, 1024}));
        ASSERT_TRUE(open(dicomFile(uidOf(syntax), b.bytes())));
        EXPECT_TRUE(image_.messages().isEmpty());
        const QStringList lines = image_.TextLines();
        EXPECT_LE(image_.elementText().size(), TDicomImage::kMaxTextLength);
        ASSERT_GE(lines.size(), 3);
        // The cut text ends with exactly one omission line, and the pixel data line is among what
        // was dropped.
        EXPECT_EQ(lines.mid(lines.size() - 2), (QStringList{kOmittedLine, ""}));
        EXPECT_EQ(lines.count(kOmittedLine), 1);
        EXPECT_TRUE(lines.contains("0009,1000,UNKNOWN: 0.125 "));
        EXPECT_FALSE(lines.filter("7FE0,0010").size());
        EXPECT_EQ(image_.description().width, 4);
        EXPECT_EQ(image_.description().height, 3);
        ASSERT_TRUE(render());
        // 1024..3024 spread over 0..255: 10 * 255 / 2000 = 1.3, 1000 -> 127.5 -> 128.
        EXPECT_EQ(greyRow(image_.Bitmap(), 0), (std::vector<int>{0, 1, 128, 255, 0, 0, 0, 0}));
    }
}

// Sequences and items of undefined length, nested, with items of defined
// length, a private sequence of unknown representation (its items always
// implicit little endian) and an icon with its own image elements: the
// elements inside are shown indented, the icon's image elements describe
// nothing, and the pixel data after them is found.
TEST_F(DicomImageTest, SequencesOfUndefinedLengthAreWalked)
{
    for (DicomSyntax syntax : {DicomSyntax::ExplicitLittle, DicomSyntax::ImplicitLittle, DicomSyntax::ExplicitBig}) {
        SCOPED_TRACE(uidOf(syntax));
        DicomBuilder b(syntax);
        b.add(0x0008, 0x0060, "CS", "US");
        b.beginSequence(0x0008, 0x1140);
        {
            // First item: an element, then a nested sequence whose one defined-length item is
            // closed only by the sequence delimiter.
            b.item();
            b.add(0x0008, 0x1150, "UI", "1.2.3");
            DicomBuilder inner(syntax);
            inner.add(0x0040, 0xA040, "CS", "TEXTUAL");
            inner.add(0x0040, 0xA160, "UT", "no sequence here");
            b.beginSequence(0x0040, 0xA730).item(quint32(inner.bytes().size())).raw(inner.bytes()).endSequence();
            b.endItem();
            // An item with one element, then an empty item; the empty one adds no line of its own.
            b.item().add(0x0008, 0x1155, "UI", "1.2.4").endItem();
            b.item().endItem();
        }
        b.endSequence();
        b.add(0x0009, 0x0010, "LO", "VEXA PRIVATE");
        {
            // Built with its own implicit builder, so even in the big-endian run these items keep
            // little-endian numbers and no representation letters.
            DicomBuilder unknown(DicomSyntax::ImplicitLittle);
            unknown.item().add(0x0009, 0x1011, "LO", "ABCDEF").endItem().endSequence();
            // beginSequence with UN writes the long-form undefined header; raw then adds the item
            // and both delimiters.
            b.beginSequence(0x0009, 0x1010, "UN").raw(unknown.bytes());
        }
        b.addUS(0x0028, 0x0010, {1});
        b.addUS(0x0028, 0x0011, {3});
        b.addUS(0x0028, 0x0100, {8});
        // The icon's Rows, Columns, Bits Allocated and 16-bit pixel data must not replace the
        // picture's own: the description keeps 3 columns and 8 bits.
        b.beginSequence(0x0088, 0x0200);
        b.item();
        b.addUS(0x0028, 0x0010, {2});
        b.addUS(0x0028, 0x0011, {2});
        b.addUS(0x0028, 0x0100, {16});
        b.add(0x7FE0, 0x0010, "OW", words(syntax, {1, 2, 3, 4}));
        b.endItem().endSequence();
        // The picture's pixels: three values and one pad byte, of which the 1 x 3 image draws the
        // first three.
        b.add(0x7FE0, 0x0010, "OB", bytesOf({10, 20, 30, 0}));
        ASSERT_TRUE(open(dicomFile(uidOf(syntax), b.bytes())));
        EXPECT_TRUE(image_.messages().isEmpty());
        const QStringList lines = image_.TextLines();
        // The lines before Modality belong to the meta group; the comparison starts here.
        const qsizetype first = lines.indexOf("0008,0060,Modality: US");
        ASSERT_GE(first, 0) << lines.join('|').toStdString();
        // Nested elements are indented two spaces per level, sequence lines have empty values, and
        // items and delimiters add no lines of their own.
        const QStringList expected = {
            "0008,0060,Modality: US",
            "0008,1140,Referenced Image Sequence: ",
            "  0008,1150,UNKNOWN: 1.2.3.",
            "  0040,A730,UNKNOWN: ",
            "    0040,A040,UNKNOWN: TEXTUAL ",
            "    0040,A160,UNKNOWN: no sequence here",
            "  0008,1155,UNKNOWN: 1.2.4.",
            "0009,0010,UNKNOWN: VEXA PRIVATE",
            "0009,1010,UNKNOWN: ",
            "  0009,1011,UNKNOWN: ABCDEF",
            "0028,0010,Rows: 1",
            "0028,0011,Columns: 3",
            "0028,0100,Bits Allocated: 8",
            "0088,0200,UNKNOWN: ",
            "  0028,0010,Rows: 2",
            "  0028,0011,Columns: 2",
            "  0028,0100,Bits Allocated: 16",
            "  7FE0,0010,Pixel Data: 8",
            "7FE0,0010,Pixel Data: 4",
            "",
        };
        EXPECT_EQ(lines.mid(first), expected) << lines.join('|').toStdString();
        EXPECT_EQ(image_.description().width, 3);
        EXPECT_EQ(image_.description().bitsAllocated, 8);
        ASSERT_TRUE(render());
        EXPECT_EQ(greyRow(image_.Bitmap(), 0), (std::vector<int>{10, 20, 30, 0, 0, 0, 0, 0}));
    }
}

// Explicit representations with a 32-bit length beyond OB, OW and SQ.
TEST_F(DicomImageTest, LaterLongRepresentations)
{
    // Implicit syntax writes no representation letters, so only the two explicit syntaxes are run.
    for (DicomSyntax syntax : {DicomSyntax::ExplicitLittle, DicomSyntax::ExplicitBig}) {
        SCOPED_TRACE(uidOf(syntax));
        DicomBuilder b(syntax);
        // UT, UN and OF all take the 12-byte long header; the pixel data after them is found only
        // if each is read with its 32-bit length.
        b.add(0x0008, 0x2111, "UT", "Derived from a scan");
        b.add(0x0009, 0x1001, "UN", "abcdefgh");
        b.add(0x0009, 0x1002, "OF", QByteArray(12, '\x01'));
        b.addUS(0x0028, 0x0100, {8});
        b.add(0x7FE0, 0x0010, "OB", bytesOf({5, 0}));
        ASSERT_TRUE(open(dicomFile(uidOf(syntax), b.bytes())));
        const QStringList lines = image_.TextLines();
        EXPECT_TRUE(lines.contains("0008,2111,UNKNOWN: Derived from a scan ")) << lines.join('|').toStdString();
        EXPECT_TRUE(lines.contains("0009,1001,UNKNOWN: abcdefgh"));
        // Each of the twelve 0x01 bytes of the OF value shows as a dot.
        EXPECT_TRUE(lines.contains("0009,1002,UNKNOWN: ............"));
        ASSERT_TRUE(render());
        EXPECT_EQ(greyRow(image_.Bitmap(), 0)[0], 5);
    }
}

// Sequences that do not end as they should: the file ends as unreadable,
// without a message and without reading past the file.
TEST_F(DicomImageTest, BrokenSequencesAreRefused)
{
    const auto file = [](const std::function<void(DicomBuilder &)> &fill) {
        DicomBuilder b(DicomSyntax::ExplicitLittle);
        b.add(0x0008, 0x0060, "CS", "OT");
        fill(b);
        b.addUS(0x0028, 0x0100, {8});
        b.add(0x7FE0, 0x0010, "OB", "ab");
        return dicomFile(kExplicitLittleUid, b.bytes());
    };
    // depth nested sequences, each opened with an undefined item and closed in reverse order, so
    // the nesting balances.
    const auto nested = [](int depth) {
        DicomBuilder b(DicomSyntax::ExplicitLittle);
        for (int i = 0; i < depth; ++i)
            b.beginSequence(0x0040, 0xA730).item();
        for (int i = 0; i < depth; ++i)
            b.endItem().endSequence();
        return b.bytes();
    };
    struct Case {
        const char *name;
        QByteArray bytes;
        bool ok;
    };
    // Sixteen levels are walked and forty refused, so the reader's depth limit lies between them;
    // each other case breaks one rule of sequence structure.
    const Case cases[] = {
        {"sixteen levels", file([&](DicomBuilder &b) { b.raw(nested(16)); }), true},
        {"forty levels", file([&](DicomBuilder &b) { b.raw(nested(40)); }), false},
        {"no delimiters", file([](DicomBuilder &b) { b.beginSequence(0x0008, 0x1140).item(); }), false},
        {"sequence delimiter inside an item",
         file([](DicomBuilder &b) { b.beginSequence(0x0008, 0x1140).item().endSequence(); }), false},
        {"element where an item belongs",
         file([](DicomBuilder &b) { b.beginSequence(0x0008, 0x1140).add(0x0008, 0x1150, "UI", "1.2").endSequence(); }),
         false},
        {"item longer than the file", file([](DicomBuilder &b) { b.beginSequence(0x0008, 0x1140).item(4000); }), false},
        {"element across the item's end",
         file([](DicomBuilder &b) {
             // An item declared 10 bytes long that ends inside a 16-byte UI element (8-byte header
             // plus "1.2.840" padded to 8).
             b.beginSequence(0x0008, 0x1140).item(10).add(0x0008, 0x1150, "UI", "1.2.840").endSequence();
         }),
         false},
        {"fragment of undefined length in an icon",
         file([](DicomBuilder &b) {
             // Pixel data inside an icon item, given as an OB of undefined length with an open
             // item and no delimiters.
             b.beginSequence(0x0088, 0x0200).item().beginSequence(0x7FE0, 0x0010, "OB").item();
         }),
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(open(c.bytes), c.ok);
        EXPECT_TRUE(image_.messages().isEmpty());
        // Drawing follows Open: refused files draw nothing and accepted ones draw.
        EXPECT_EQ(render(), c.ok);
    }
}

// --- failures ---------------------------------------------------------------

TEST_F(DicomImageTest, BrokenFilesAreRefused)
{
    const auto file = [](const std::function<void(DicomBuilder &)> &fill) {
        DicomBuilder b(DicomSyntax::ExplicitLittle);
        b.add(0x0008, 0x0060, "CS", "OT");
        fill(b);
        return dicomFile(kExplicitLittleUid, b.bytes());
    };
    const auto implicitFile = [](const std::function<void(DicomBuilder &)> &fill) {
        DicomBuilder b(DicomSyntax::ImplicitLittle);
        b.add(0x0008, 0x0060, "CS", "OT");
        fill(b);
        return dicomFile(kImplicitLittleUid, b.bytes());
    };
    // A complete file whose last element is 2 bytes of OB pixel data behind a 12-byte header.
    const QByteArray whole = file([](DicomBuilder &b) { b.add(0x7FE0, 0x0010, "OB", "ab"); });

    struct Case {
        const char *name;
        QByteArray bytes;
        QStringList messages;
    };
    // Taking 6 bytes off the whole file removes the 2-byte value and the last 4 header bytes; 138
    // bytes stop 6 bytes into the meta group, which starts at byte 132. Only the overrunning
    // Patient Name raises the size message; every other overrun is refused silently.
    const Case cases[] = {
        {"ends inside an element header", whole.left(whole.size() - 6), {}},
        {"ends inside the meta group", whole.left(138), {}},
        {"no pixel data", file([](DicomBuilder &) {}), {}},
        {"value past the end",
         file([](DicomBuilder &b) { b.header(0x0010, 0x0010, "PN", 100).raw("SUZUKI"); }), {kSizeMessage}},
        // The file ends inside the sequence's only item.
        {"undefined length sequence without delimiters",
         file([](DicomBuilder &b) {
             // The raw bytes are an item tag with undefined length in little-endian order; the
             // pixel data that follows sits inside that unclosed item.
             b.header(0x0008, 0x1140, "SQ", 0xFFFFFFFF).raw(QByteArray::fromHex("feff00e0ffffffff"));
             b.add(0x7FE0, 0x0010, "OB", "ab");
         }),
         {}},
        {"undefined length without delimiters, implicit",
         implicitFile([](DicomBuilder &b) {
             b.header(0x0008, 0x1140, "SQ", 0xFFFFFFFF).raw(QByteArray::fromHex("feff00e0ffffffff"));
             b.add(0x7FE0, 0x0010, "OB", "ab");
         }),
         {}},
        {"rows past the end", file([](DicomBuilder &b) { b.header(0x0028, 0x0010, "US", 0x100).raw("\x01"); }), {}},
        {"spacing past the end", file([](DicomBuilder &b) { b.header(0x0028, 0x0030, "DS", 40).raw("1\\1"); }), {}},
        {"palette past the end", file([](DicomBuilder &b) { b.header(0x0028, 0x1201, "OW", 4000).raw("ab"); }), {}},
        {"syntax past the end", file([](DicomBuilder &b) { b.header(0x0002, 0x0010, "UI", 60).raw("1.2"); }), {}},
        {"frames past the end", file([](DicomBuilder &b) { b.header(0x0028, 0x0008, "IS", 60).raw("1"); }), {}},
        {"list past the end", file([](DicomBuilder &b) { b.header(0x0018, 0x1310, "US", 60).raw("1"); }), {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(open(c.bytes));
        EXPECT_EQ(image_.messages(), c.messages);
        // A refused file leaves nothing to extract or draw, and the bitmap stays null.
        EXPECT_FALSE(image_.isExtractable());
        EXPECT_FALSE(render());
        EXPECT_TRUE(image_.Bitmap().isNull());
    }
}

TEST_F(DicomImageTest, DamagedFilesEndHarmlessly)
{
    const QByteArray whole = fullFile();
    // fullFile's 24 pixel bytes are its last; this is where their value starts.
    const qsizetype pixelDataOffset = whole.size() - 24;
    // Cut at every length: the header is complete only with the whole pixel
    // data element header, the frame only with the whole frame.
    for (qsizetype length = 0; length <= whole.size(); ++length) {
        SCOPED_TRACE(length);
        // Frame 1 is 2 x 3 16-bit values, 12 bytes; frame 2 is the next 12, ending the file.
        EXPECT_EQ(open(whole.left(length)), length >= pixelDataOffset);
        EXPECT_EQ(render(1), length >= pixelDataOffset + 12);
        EXPECT_EQ(render(2), length == whole.size());
    }
    // Every byte of the meta group and the data set overwritten with values
    // that make lengths and groups large or odd: whatever comes out, the
    // reader neither crashes nor reads past the file.
    const char values[] = {'\xFF', '\x00', '\x08', '\x04', '\x7F'};
    // From just after preamble and prefix (byte 132) to just before the pixel values, each byte is
    // overwritten with one of five values chosen by its position.
    for (qsizetype at = 132; at < pixelDataOffset; ++at) {
        QByteArray damaged = whole;
        damaged[at] = values[at % std::size(values)];
        // Rendering is tried only when Open accepts the damaged file, for both frames.
        if (open(damaged)) {
            render(1);
            render(2);
        }
        // The text limit holds for every damaged file, accepted or not.
        EXPECT_LE(image_.elementText().size(), TDicomImage::kMaxTextLength);
    }
}

// --- messages of files that are read but not drawn --------------------------

TEST_F(DicomImageTest, UnsupportedImagesKeepTheirText)
{
    const QString allocates32 = QStringLiteral(
        "This software can only read 8, 12 and 16 bit DICOM files. This file allocates 32 bits per voxel.");
    const QString stores24 = QStringLiteral(
        "This software can only read 8, 12 and 16 bit DICOM files. This file stores 24 bits per voxel.");
    // Encapsulated pixel data: empty offset table, one fragment, end of sequence.
    const QByteArray encapsulated = QByteArray::fromHex("feff00e000000000" "feff00e004000000" "ffd8ffd9"
                                                        "feffdde000000000");
    // A 1 x 1 image whose pixel data is encapsulated under the given transfer syntax UID, with a
    // chosen Bits Allocated.
    const auto compressed = [&](const char *uid, int bits) {
        DicomBuilder b(DicomSyntax::ExplicitLittle);
        b.add(0x0008, 0x0060, "CS", "US");
        b.addUS(0x0028, 0x0010, {1});
        b.addUS(0x0028, 0x0011, {1});
        b.addUS(0x0028, 0x0100, {quint16(bits)});
        b.addUS(0x0028, 0x0101, {8});
        // An undefined-length OB header, then the offset table, the fragment and the sequence
        // delimiter as raw bytes.
        b.header(0x7FE0, 0x0010, "OB", 0xFFFFFFFF).raw(encapsulated);
        return dicomFile(uid, b.bytes());
    };
    // An uncompressed 1 x 1 explicit little-endian image with the given depths and 4 pixel bytes.
    const auto depth = [](int allocated, int stored) {
        ImageLayout layout;
        layout.bitsAllocated = allocated;
        layout.bitsStored = stored;
        layout.pixels = QByteArray(4, '\0');
        return imageFile(DicomSyntax::ExplicitLittle, layout);
    };

    struct Case {
        const char *name;
        QByteArray bytes;
        QStringList messages;
        bool pixelLine; // the pixel data element is in the text
    };
    // Every case is read but cannot be extracted: compressed syntaxes are reported by kind even
    // with 32 bits allocated, so the syntax is judged before the depth; when both depths are
    // unsupported, the allocated one is named. In no case does the pixel data line reach the text.
    const Case cases[] = {
        {"JPEG", compressed(kJpegBaselineUid, 8), {"Unable to extract JPEG: 2"}, false},
        {"run length", compressed(kRleUid, 8), {"Unable to extract lossless run length encoding: 2"}, false},
        {"other syntax", compressed(kMimeUid, 8), {"Unable to extract unknown data type: 2"}, false},
        {"JPEG and 32 bits", compressed(kJpegBaselineUid, 32), {"Unable to extract JPEG: 2"}, false},
        {"32 bits allocated", depth(32, 16), {allocates32}, false},
        {"24 bits stored", depth(16, 24), {stores24}, false},
        {"both", depth(32, 24), {allocates32}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Open succeeds because the element walk finished, even though the pixels cannot be drawn.
        ASSERT_TRUE(open(c.bytes));
        EXPECT_EQ(image_.messages(), c.messages);
        EXPECT_FALSE(image_.isExtractable());
        const QStringList lines = image_.TextLines();
        EXPECT_TRUE(lines.contains("0028,0010,Rows: 1"));
        // The text still ends with its carriage return, giving an empty last line.
        EXPECT_EQ(lines.last(), QString());
        EXPECT_EQ(lines.filter("7FE0,0010").isEmpty(), !c.pixelLine);
        EXPECT_FALSE(render());
        EXPECT_TRUE(image_.Bitmap().isNull());
    }
}

TEST_F(DicomImageTest, DecimalStrings)
{
    struct Case {
        const char *thickness;
        const char *spacing;
        double z, x, y;
        QStringList messages;
        const char *spacingText;
    };
    // In "x.y" the letters are passed over and the lone dot cannot be read, so thickness stays 1
    // and the message names "."; in "mm0.3/0.4" letters and slash only separate, giving 0.3 and
    // 0.4, and the text shows the letters as spaces. After a value fails the rest is not read, so
    // "1.2.3\4" leaves x at 1 although 4 follows.
    const Case cases[] = {
        {"2.5", "0.5\\0.25", 2.5, 0.5, 0.25, {}, "0.5\\0.25"},
        {"3", "0.7", 3.0, 0.7, 2.0, {}, "0.7 "},
        {"1.5e2", "+1.5\\-2E1", 150.0, 1.5, -20.0, {}, "+1.5\\-2E1 "},
        {"x.y", "mm0.3/0.4", 1.0, 0.3, 0.4, {"Unable to convert the string . to a real number"}, "  0.3/0.4 "},
        {"7", "1.5\\1.2.3", 7.0, 1.5, 2.0, {"Unable to convert the string 1.2.3 to a real number"}, "1.5\\1.2.3 "},
        {"7", "1.2.3\\4", 7.0, 1.0, 2.0, {"Unable to convert the string 1.2.3 to a real number"}, "1.2.3\\4 "},
        // A minus sign ends the first number and is passed over.
        {"7", "1.5-2.5", 7.0, 1.5, 2.5, {}, "1.5-2.5 "},
        // The exponent's sign ends the number.
        {"-1.5E-1", "1", 1.0, 1.0, 2.0, {"Unable to convert the string -1.5E to a real number"}, "1 "},
        // An empty value says nothing.
        {"", "", 1.0, 1.0, 1.0, {}, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.thickness) + " / " + c.spacing);
        DicomBuilder b(DicomSyntax::ExplicitLittle);
        b.add(0x0018, 0x0050, "DS", c.thickness);
        b.add(0x0028, 0x0030, "DS", c.spacing);
        b.addUS(0x0028, 0x0100, {8});
        b.add(0x7FE0, 0x0010, "OB", "ab");
        ASSERT_TRUE(open(dicomFile(kExplicitLittleUid, b.bytes())));
        EXPECT_EQ(image_.messages(), c.messages);
        EXPECT_DOUBLE_EQ(image_.description().zSpacing, c.z);
        EXPECT_DOUBLE_EQ(image_.description().xSpacing, c.x);
        EXPECT_DOUBLE_EQ(image_.description().ySpacing, c.y);
        EXPECT_TRUE(image_.TextLines().contains(QStringLiteral("0028,0030,Pixel Spacing: ") + c.spacingText))
            << image_.elementText().toStdString();
        // A bad spacing does not stop the image.
        EXPECT_TRUE(render());
    }
}

TEST_F(DicomImageTest, NumberOfFrames)
{
    struct Case {
        QByteArray value;
        int count;
        const char *text;
    };
    // A leading plus is accepted; zero, negative, unreadable and too large counts fall back to one
    // frame. "1 2" reads as 12, the space dropped from both count and text; "1-2" stays one frame
    // with its text kept, and "abc" shows as empty.
    const Case cases[] = {
        {"3", 3, "3"}, {"+12", 12, "12"}, {"0", 1, "0"}, {"-4", 1, "-4"},
        {"abc", 1, ""}, {"1 2", 12, "12"}, {"99999999999", 1, "99999999999"}, {"1-2", 1, "1-2"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value.toStdString());
        ImageLayout layout;
        layout.bitsAllocated = 8;
        layout.bitsStored = 8;
        layout.frames = c.value;
        // Open accepts the file even when the count asks for more frames than these two pixel
        // bytes hold.
        layout.pixels = "ab";
        ASSERT_TRUE(open(imageFile(DicomSyntax::ExplicitLittle, layout)));
        EXPECT_TRUE(image_.messages().isEmpty());
        EXPECT_EQ(image_.description().frameCount, c.count);
        EXPECT_TRUE(image_.TextLines().contains(QStringLiteral("0028,0008,Number of Frames: ") + c.text))
            << image_.elementText().toStdString();
    }
}

// --- rendering ---------------------------------------------------------------

TEST_F(DicomImageTest, SixteenBitsSpreadFromMinimumToMaximum)
{
    // 510 columns: the bitmap is 512 wide with two black columns.
    ImageLayout layout;
    layout.rows = 2;
    layout.columns = 510;
    layout.bitsStored = 16;
    // Every pixel is 100 but a few, so the range is 100..1100 and each value maps to (v - 100) *
    // 255 / 1000.
    std::vector<int> values(2 * 510, 100);
    values[1] = 1100;
    values[2] = 600;  // 500 * 255 / 1000 = 127.5 -> 128
    values[3] = 300;  // 51
    values[4] = 102;  // 0.51 -> 1
    // Index 511 is row 1, column 1 (510 + 1).
    values[511] = 1100;
    layout.pixels = words(DicomSyntax::ExplicitLittle, values);
    ASSERT_TRUE(open(imageFile(DicomSyntax::ExplicitLittle, layout)));
    ASSERT_TRUE(render());
    const QImage &bitmap = image_.Bitmap();
    ASSERT_EQ(bitmap.size(), QSize(512, 2));
    // Grey images come out as 8-bit greyscale bitmaps.
    EXPECT_EQ(bitmap.format(), QImage::Format_Grayscale8);
    const std::vector<int> row0 = greyRow(bitmap, 0);
    const std::vector<int> row1 = greyRow(bitmap, 1);
    EXPECT_EQ(std::vector<int>(row0.begin(), row0.begin() + 6), (std::vector<int>{0, 255, 128, 51, 1, 0}));
    EXPECT_EQ(row1[1], 255);
    for (const auto &row : {row0, row1}) {
        // The two padding columns are black in every row.
        EXPECT_EQ(row[510], 0);
        EXPECT_EQ(row[511], 0);
    }
}

TEST_F(DicomImageTest, SignedAndUnsignedValues)
{
    // Raw 16-bit words 0, 40000, 65535, -100 ... as written in the file.
    struct Case {
        const char *name;
        std::optional<int> representation;
        std::vector<int> grey;
    };
    const Case cases[] = {
        // Read as signed: 0, -25536, -1.
        {"not given", std::nullopt, {255, 0, 255, 0, 0, 0, 0, 0}},
        {"signed", 1, {255, 0, 255, 0, 0, 0, 0, 0}},
        // 40000 * 255 / 65535 = 155.6.
        {"unsigned", 0, {0, 156, 255, 0, 0, 0, 0, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ImageLayout layout;
        layout.columns = 3;
        layout.bitsStored = 16;
        // Left unset, Pixel Representation is read as signed, the same as 1.
        layout.pixelRepresentation = c.representation;
        // Written big endian; read signed the range is -25536..0, so -1 maps to 25535 * 255 /
        // 25536 = 254.99, drawn as 255 like 0.
        layout.pixels = words(DicomSyntax::ExplicitBig, {0, 40000, 65535});
        ASSERT_TRUE(open(imageFile(DicomSyntax::ExplicitBig, layout)));
        ASSERT_TRUE(render());
        EXPECT_EQ(greyRow(image_.Bitmap(), 0), c.grey);
    }
}

TEST_F(DicomImageTest, EightAndTwelveBits)
{
    struct Case {
        const char *name;
        int allocated;
        std::optional<int> stored;
        int columns;
        QByteArray pixels;
        std::vector<int> grey;
    };
    const Case cases[] = {
        // 8 bits: grey levels as they stand, padded to 8 columns.
        {"8 bits", 8, 8, 5, bytesOf({0, 17, 200, 255, 3}), {0, 17, 200, 255, 3, 0, 0, 0}},
        // 12 bits: 12 34 56 -> 0x124 = 292 and 6 * 256 + 0x30 + 5 = 1589;
        // FF FF FF -> 4095, 4095; 1297 * 255 / 3803 = 86.97.
        {"12 bits", 12, 12, 4, bytesOf({0x12, 0x34, 0x56, 0xFF, 0xFF, 0xFF}), {0, 87, 255, 255, 0, 0, 0, 0}},
        // An odd count of 12-bit values: the last two bytes hold one,
        // AB CD -> 0xAB * 16 + 0xD = 2749; 1297 * 255 / 2457 = 134.6.
        {"12 bits, odd", 12, 12, 3, bytesOf({0x12, 0x34, 0x56, 0xAB, 0xCD, 0x00}), {0, 135, 255, 0, 0, 0, 0, 0}},
        // Depths that disagree: 8-bit values stay grey levels; wider values
        // with at most 8 bits stored are grey levels too, clamped.
        {"8 allocated, 12 stored", 8, 12, 2, bytesOf({10, 20}), {10, 20, 0, 0, 0, 0, 0, 0}},
        {"16 allocated, 8 stored", 16, 8, 3, words(DicomSyntax::ExplicitLittle, {5, 300, 65535}),
         {5, 255, 0, 0, 0, 0, 0, 0}},
        // Without Bits Stored, 16-bit values are spread: 0.5 * 255 = 127.5 -> 128.
        {"16 allocated, stored missing", 16, std::nullopt, 3, words(DicomSyntax::ExplicitLittle, {0, 2, 1}),
         {0, 255, 128, 0, 0, 0, 0, 0}},
        // A uniform image has no range to spread.
        {"uniform", 16, 16, 3, words(DicomSyntax::ExplicitLittle, {7, 7, 7}), {0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case is a single row in explicit little endian; Bits Stored is left out when the
        // case gives none.
        ImageLayout layout;
        layout.columns = c.columns;
        layout.bitsAllocated = c.allocated;
        layout.bitsStored = c.stored;
        layout.pixels = c.pixels;
        ASSERT_TRUE(open(imageFile(DicomSyntax::ExplicitLittle, layout)));
        ASSERT_TRUE(render());
        EXPECT_EQ(greyRow(image_.Bitmap(), 0), c.grey);
    }
}

// Three samples a pixel: 8-bit RGB is drawn in colour, by pixel or by
// plane; every other colour layout is refused rather than drawn as grey.
TEST_F(DicomImageTest, ColourImages)
{
    // A 3 x 2 picture: red, green, blue / white, grey, black.
    const std::vector<QRgb> picture = {qRgb(255, 0, 0), qRgb(0, 255, 0),   qRgb(0, 0, 255),
                                       qRgb(255, 255, 255), qRgb(90, 40, 10), qRgb(0, 0, 0)};
    // Red, green, blue per pixel; every value of frame f (counted from 0) is divided by f + 1, so
    // frame 2 is half as bright.
    const auto byPixel = [&](int frames) {
        QByteArray out;
        for (int f = 0; f < frames; ++f)
            for (QRgb c : picture)
                for (int v : {qRed(c), qGreen(c), qBlue(c)})
                    out += char(v / (f + 1));
        return out;
    };
    // All reds of a frame, then all its greens, then all its blues.
    const auto byPlane = [&](int frames) {
        QByteArray out;
        for (int f = 0; f < frames; ++f)
            for (int channel = 0; channel < 3; ++channel)
                for (QRgb c : picture)
                    out += char((channel == 0 ? qRed(c) : channel == 1 ? qGreen(c) : qBlue(c)) / (f + 1));
        return out;
    };
    struct Case {
        const char *name;
        std::optional<int> planar;
        QByteArray pixels;
        int frame;
    };
    const Case cases[] = {
        {"by pixel", 0, byPixel(1), 1},
        {"planar configuration missing", std::nullopt, byPixel(1), 1},
        {"by plane", 1, byPlane(1), 1},
        // Frame 2 of 2 starts three bytes a pixel in: its values are halved.
        {"by pixel, frame 2", 0, byPixel(2), 2},
        {"by plane, frame 2", 1, byPlane(2), 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ImageLayout layout;
        layout.rows = 2;
        layout.columns = 3;
        layout.bitsAllocated = 8;
        layout.bitsStored = 8;
        layout.samples = 3;
        layout.photometric = "RGB";
        layout.planar = c.planar;
        // Number of Frames equals the frame drawn, so the last frame is always the one checked.
        layout.frames = QByteArray::number(c.frame);
        layout.pixels = c.pixels;
        ASSERT_TRUE(open(imageFile(DicomSyntax::ExplicitLittle, layout)));
        EXPECT_TRUE(image_.messages().isEmpty());
        ASSERT_TRUE(render(c.frame));
        const QImage &bitmap = image_.Bitmap();
        // Colour comes out as RGB888, padded to 8 columns like grey.
        EXPECT_EQ(bitmap.format(), QImage::Format_RGB888);
        ASSERT_EQ(bitmap.size(), QSize(8, 2));
        for (int y = 0; y < 2; ++y) {
            for (int x = 0; x < 8; ++x) {
                const QRgb want = x < 3 ? picture[y * 3 + x] : qRgb(0, 0, 0);
                // Integer division as in the fixtures: 255 / 2 = 127, 90 / 2 = 45.
                const QRgb expected = qRgb(qRed(want) / c.frame, qGreen(want) / c.frame, qBlue(want) / c.frame);
                EXPECT_EQ(bitmap.pixel(x, y), expected) << x << "," << y;
            }
        }
    }
}

TEST_F(DicomImageTest, ColourLayoutsItCannotDrawAreRefused)
{
    struct Case {
        const char *name;
        int samples;
        QByteArray photometric;
        int bits;
        std::optional<int> planar;
        const char *message;
    };
    // Each refusal names photometric interpretation, samples per pixel and bits allocated; Planar
    // Configuration 2 is refused even though the message does not name it.
    const Case cases[] = {
        {"YBR full", 3, "YBR_FULL", 8, 0, "YBR_FULL、1画素3サンプル、8ビット"},
        {"YBR 4:2:2", 3, "YBR_FULL_422", 8, 0, "YBR_FULL_422、1画素3サンプル、8ビット"},
        {"16-bit RGB", 3, "RGB", 16, 0, "RGB、1画素3サンプル、16ビット"},
        {"planar configuration 2", 3, "RGB", 8, 2, "RGB、1画素3サンプル、8ビット"},
        {"four samples", 4, "ARGB", 8, 0, "ARGB、1画素4サンプル、8ビット"},
        {"two samples", 2, "MONOCHROME2", 8, std::nullopt, "MONOCHROME2、1画素2サンプル、8ビット"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ImageLayout layout;
        layout.rows = 2;
        layout.columns = 2;
        layout.bitsAllocated = c.bits;
        layout.bitsStored = c.bits;
        layout.samples = c.samples;
        layout.photometric = c.photometric;
        layout.planar = c.planar;
        // One 2 x 2 frame of samples * bits / 8 bytes a pixel: 12 bytes for 8-bit RGB, 24 for
        // 16-bit.
        layout.pixels = QByteArray(2 * 2 * c.samples * c.bits / 8, '\x40');
        ASSERT_TRUE(open(imageFile(DicomSyntax::ExplicitLittle, layout)));
        EXPECT_EQ(image_.messages(),
                  QStringList{QStringLiteral("このDICOM画像の画素形式（%1）には対応していません。").arg(QString::fromUtf8(c.message))});
        EXPECT_FALSE(image_.isExtractable());
        // The text is kept though the pixels are refused.
        EXPECT_TRUE(image_.TextLines().contains(QStringLiteral("0028,0002,Samples Per Pixel: %1").arg(c.samples)));
        EXPECT_FALSE(render());
        EXPECT_TRUE(image_.Bitmap().isNull());
    }
}

TEST_F(DicomImageTest, FramesAndRepeatedRequests)
{
    ImageLayout layout;
    layout.rows = 1;
    layout.columns = 2;
    layout.bitsAllocated = 8;
    layout.bitsStored = 8;
    layout.frames = "3";
    // Three 1 x 2 frames: 1 2, 3 4 and 5 6.
    layout.pixels = bytesOf({1, 2, 3, 4, 5, 6});
    ASSERT_TRUE(open(imageFile(DicomSyntax::ImplicitLittle, layout)));
    EXPECT_EQ(image_.description().frameCount, 3);

    ASSERT_TRUE(render(3));
    EXPECT_EQ(greyRow(image_.Bitmap(), 0), (std::vector<int>{5, 6, 0, 0, 0, 0, 0, 0}));
    // Asking again for the same frame without force leaves the bitmap alone.
    EXPECT_TRUE(render(3, false));
    // ReleaseBitmap clears the picture; asked for the same frame without force, the reader then
    // draws nothing and reports false.
    image_.ReleaseBitmap();
    EXPECT_TRUE(image_.Bitmap().isNull());
    EXPECT_FALSE(render(3, false));
    EXPECT_TRUE(image_.Bitmap().isNull());
    // With force it is drawn again.
    ASSERT_TRUE(render(3, true));
    EXPECT_EQ(greyRow(image_.Bitmap(), 0), (std::vector<int>{5, 6, 0, 0, 0, 0, 0, 0}));
    // A different frame is drawn even without force.
    ASSERT_TRUE(render(2, false));
    EXPECT_EQ(greyRow(image_.Bitmap(), 0), (std::vector<int>{3, 4, 0, 0, 0, 0, 0, 0}));
    // Past the last frame, or before the first, nothing is drawn.
    EXPECT_FALSE(render(4));
    // A failed render also clears the bitmap left by the previous one.
    EXPECT_TRUE(image_.Bitmap().isNull());
    EXPECT_FALSE(render(0));
    EXPECT_FALSE(render(-1));
}

TEST_F(DicomImageTest, NothingDrawnFromMissingOrShortPixelData)
{
    // Pixel data shorter than its length says: the text is fine, the frame is not there.
    ImageLayout truncated;
    // 4 x 4 at 16 bits needs 32 bytes; cutting two off the file leaves pixel data that runs past
    // the end, which Open accepts, unlike the overrunning Patient Name in BrokenFilesAreRefused.
    truncated.columns = 4;
    truncated.rows = 4;
    truncated.pixels = QByteArray(32, '\x01');
    const QByteArray whole = imageFile(DicomSyntax::ExplicitLittle, truncated);
    ASSERT_TRUE(open(whole.left(whole.size() - 2)));
    EXPECT_TRUE(image_.TextLines().contains("7FE0,0010,Pixel Data: 32"));
    EXPECT_FALSE(render());
    EXPECT_TRUE(image_.Bitmap().isNull());

    // No Bits Allocated: the width of a value is unknown, even right after a
    // 16-bit file.
    ImageLayout sixteen;
    sixteen.pixels = words(DicomSyntax::ExplicitLittle, {1});
    // A 16-bit file is opened and drawn first, so the next Open must forget its Bits Allocated and
    // its bitmap.
    ASSERT_TRUE(open(imageFile(DicomSyntax::ExplicitLittle, sixteen)));
    ASSERT_TRUE(render());
    ImageLayout noDepth;
    noDepth.bitsAllocated.reset();
    noDepth.bitsStored.reset();
    noDepth.pixels = QByteArray(4, '\x01');
    ASSERT_TRUE(open(imageFile(DicomSyntax::ExplicitLittle, noDepth)));
    // Opening a new file drops the bitmap of the previous one.
    EXPECT_TRUE(image_.Bitmap().isNull());
    EXPECT_FALSE(render());

    // No rows or columns: a 1 x 1 image.
    DicomBuilder b(DicomSyntax::ExplicitLittle);
    b.addUS(0x0028, 0x0100, {8});
    b.add(0x7FE0, 0x0010, "OB", bytesOf({9, 0}));
    ASSERT_TRUE(open(dicomFile(kExplicitLittleUid, b.bytes())));
    ASSERT_TRUE(render());
    EXPECT_EQ(greyRow(image_.Bitmap(), 0), (std::vector<int>{9, 0, 0, 0, 0, 0, 0, 0}));

    // Zero columns: no frame at all.
    ImageLayout empty;
    // 0 columns: Open succeeds, but there is no frame to draw.
    empty.columns = 0;
    empty.pixels = QByteArray(2, '\0');
    ASSERT_TRUE(open(imageFile(DicomSyntax::ExplicitLittle, empty)));
    EXPECT_FALSE(render());
}

TEST_F(DicomImageTest, HugeFramesAreRefusedBeforeAllocating)
{
    // 8193 x 8193 8-bit pixels, just above the limit, in a sparse file
    // that really holds them.
    ImageLayout layout;
    layout.rows = 8193;
    layout.columns = 8193;
    layout.bitsAllocated = 8;
    layout.bitsStored = 8;
    DicomBuilder b(DicomSyntax::ExplicitLittle);
    const QByteArray set = imageDataSet(DicomSyntax::ExplicitLittle, layout);
    // imageDataSet wrote an empty OB pixel element, 12 bytes of header; it is replaced by one
    // declaring 8193 * 8193 = 67125249 bytes.
    const QByteArray header = dicomFile(kExplicitLittleUid, set.left(set.size() - 12))
                              + b.u16(0x7FE0) + b.u16(0x0010) + "OB" + QByteArray(2, '\0')
                              + b.u32(8193u * 8193u);
    path_ = write(header);
    {
        QFile file(path_);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        // Resizing extends the file with zeros up to the declared length, so the pixel data really
        // is all there and only the size limit can refuse it.
        ASSERT_TRUE(file.resize(header.size() + qint64(8193) * 8193));
    }
    ASSERT_TRUE(image_.Open(path_));
    // Open accepts the dimensions; only the render refuses.
    EXPECT_EQ(image_.description().width, 8193);
    EXPECT_FALSE(render());
    EXPECT_TRUE(image_.Bitmap().isNull());

    // The largest frame a 16-bit header can describe, with little data behind it.
    ImageLayout widest;
    // 65535 x 65535 at the default 16 bits, with just 16 bytes of data behind the header.
    widest.rows = 65535;
    widest.columns = 65535;
    widest.pixels = QByteArray(16, '\0');
    ASSERT_TRUE(open(imageFile(DicomSyntax::ExplicitLittle, widest)));
    EXPECT_FALSE(render());
}

// --- the second renderer ------------------------------------------------------

// Our reader draws what it can; only the rest goes to the second renderer.
// When that draws the frame, our refusals are no longer said; when it
// cannot, its reason is said only if ours gave none.
TEST_F(DicomImageTest, SecondRendererTakesWhatOursCannotDraw)
{
    const QString refusal = QStringLiteral("このDICOM画像の画素形式（YBR_FULL、1画素3サンプル、8ビット）には対応していません。");
    // One row of 4 pixels at 8 bits with the given samples and photometric; pixelBytes below one
    // frame's size makes our reader fail without a message.
    const auto layout = [](int samples, const QByteArray &photometric, int pixelBytes) {
        ImageLayout l;
        l.columns = 4;
        l.bitsAllocated = 8;
        l.bitsStored = 8;
        l.samples = samples;
        l.photometric = photometric;
        l.pixels = QByteArray(pixelBytes, '\x20');
        return imageFile(DicomSyntax::ExplicitLittle, l);
    };
    // A decimal string our reader cannot read: a message that is no refusal.
    DicomBuilder spaced(DicomSyntax::ExplicitLittle);
    spaced.add(0x0028, 0x0030, "DS", "x");
    spaced.addUS(0x0028, 0x0100, {8});
    spaced.add(0x7FE0, 0x0010, "OB", QByteArray(2, '\x20'));
    // The message for "x" names an empty string: the letter is passed over, leaving nothing to
    // read.
    const QString notANumber = QStringLiteral("Unable to convert the string  to a real number");

    // A 5 x 3 magenta picture that our reader would never draw, so comparing bitmaps shows which
    // renderer drew.
    const QImage secondPicture = [] {
        QImage picture(5, 3, QImage::Format_RGB888);
        picture.fill(Qt::magenta);
        return picture;
    }();
    struct Case {
        const char *name;
        QByteArray bytes;
        bool secondDraws;
        bool secondAsked;
        DicomRenderer renderer;
        QStringList messages;
    };
    // 4 bytes are a whole MONOCHROME2 frame and 2 fall short of it; 12 bytes hold 4 YBR_FULL
    // pixels of 3 samples.
    const Case cases[] = {
        {"ours draws", layout(1, "MONOCHROME2", 4), true, false, DicomRenderer::Station, {}},
        {"ours refuses, second draws", layout(3, "YBR_FULL", 12), true, true, DicomRenderer::Second, {}},
        {"ours refuses, second cannot", layout(3, "YBR_FULL", 12), false, true, DicomRenderer::None, {refusal}},
        // Pixel data shorter than one frame.
        {"ours fails silently, second draws", layout(1, "MONOCHROME2", 2), true, true, DicomRenderer::Second, {}},
        {"ours fails silently, second cannot", layout(1, "MONOCHROME2", 2), false, true, DicomRenderer::None,
         {"second: no"}},
        {"a message that is no refusal stays", dicomFile(kExplicitLittleUid, spaced.bytes()), true, false,
         DicomRenderer::Station, {notANumber}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        int asked = 0;
        // The second renderer counts its calls and checks it is given the opened path and frame 1;
        // it returns either the picture with an empty message or a null image with its reason.
        TDicomImage reader([&](const QString &path, int frame) {
            ++asked;
            EXPECT_EQ(path, path_);
            EXPECT_EQ(frame, 1);
            return c.secondDraws ? DicomFrame{secondPicture, QString()} : DicomFrame{QImage(), "second: no"};
        });
        path_ = write(c.bytes);
        ASSERT_TRUE(reader.Open(path_));
        EXPECT_EQ(reader.RenderFrame(1, true, path_), c.renderer != DicomRenderer::None);
        // It is asked only when our reader cannot draw, and then once.
        EXPECT_EQ(asked, c.secondAsked ? 1 : 0);
        EXPECT_EQ(reader.renderer(), c.renderer);
        EXPECT_EQ(reader.messages(), c.messages);
        if (c.renderer == DicomRenderer::Second) {
            EXPECT_EQ(reader.Bitmap(), secondPicture);
        }
        // Drawing again starts from the messages of the walk.
        EXPECT_EQ(reader.RenderFrame(1, true, path_), c.renderer != DicomRenderer::None);
        EXPECT_EQ(reader.messages(), c.messages);
    }
}

// --- names --------------------------------------------------------------------

TEST(DicomDictionary, NamesAndTextFlags)
{
    struct Case {
        quint16 group, element;
        const char *description;
        bool text;
    };
    // Descriptions are compared exactly as the dictionary spells them, brackets and spelling
    // included; the text flag marks elements whose short values stay characters, as Modality did
    // in ElementTextOfEveryKindOfValue.
    const Case cases[] = {
        {0x0002, 0x0000, "File Meta Elements Group Len", false},
        {0x0008, 0x0008, "Image Type", true},
        {0x0008, 0x103E, "Series Description", false},
        {0x0008, 0x212A, "Number of Views in stage", true},
        {0x0008, 0x2204, "Transducer Orientation", false},
        {0x0010, 0x0010, "Patient Name", true},
        {0x0010, 0x21B0, "Additional Patient History", false},
        {0x0018, 0x1149, "Field of View Dimension[s]", true},
        {0x0018, 0x1400, "Aquisition Device Processing Description", false},
        {0x0018, 0x6000, "Sensitivity", true},
        {0x0020, 0x000D, "Study Instance UID", false},
        {0x0020, 0x0037, "Image Orientation (Patient)", false},
        {0x0028, 0x0005, "Image Dimensions (ret)", false},
        {0x0028, 0x0040, "Image Format [ret]", false},
        {0x0028, 0x1053, "Rescale Slope", true},
        {0x0054, 0x0400, "Image ID", false},
        {0x2010, 0x0100, "Border Density", false},
        {0x7FE0, 0x0000, "Pixel Data Group Length", false},
        // any element of group 4000
        {0x4000, 0x0000, "Text", false},
        {0x4000, 0x1234, "Text", false},
        // unlisted elements of listed groups
        {0x0008, 0x4000, "UNKNOWN", false},
        {0x0028, 0x0003, "UNKNOWN", false},
        {0x7FE0, 0x0020, "UNKNOWN", false},
        // other groups
        {0x6000, 0x3000, "Overlay", false},
        {0x601E, 0x0010, "Overlay", false},
        {0x6001, 0x3000, "UNKNOWN", false},
        {0x6020, 0x3000, "UNKNOWN", false},
        {0x6000, 0x0000, "Group Length", false},
        {0x0009, 0x0000, "Group Length", false},
        {0x6000, 0x4000, "Comments", false},
        {0x0029, 0x4000, "Comments", false},
        {0x0029, 0x1001, "UNKNOWN", false},
    };
    // Overlay covers only the even groups 6000..601E, so 6001 and 6020 are unknown; in any group
    // 0000 is Group Length, and 4000 is Comments except in group 4000, where every element is
    // Text.
    for (const Case &c : cases) {
        // The trace names the tag as two four-digit hex numbers.
        SCOPED_TRACE(QStringLiteral("%1,%2").arg(c.group, 4, 16, QLatin1Char('0')).arg(c.element, 4, 16, QLatin1Char('0')).toStdString());
        const dicom::ElementName name = dicom::lookupElement(c.group, c.element);
        EXPECT_STREQ(name.description, c.description);
        EXPECT_EQ(name.text, c.text);
    }
}

} // namespace
} // namespace vexa::test
