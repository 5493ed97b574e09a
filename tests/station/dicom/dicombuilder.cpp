/*
 * Serializes DICOM data elements into a growing byte buffer, one builder per transfer syntax, and
 * assembles them into whole files for the reader's tests. Each builder's u16 and u32 write numbers
 * in its syntax's byte order, and header lays down tag, representation and length in the implicit
 * or explicit form. add, addUS, raw and the sequence calls all append to the same buffer in call
 * order, so elements come out exactly in the order they are written. The free functions build on
 * that: metaGroup measures a body builder to fill its group length, dicomFile prepends preamble
 * and prefix, and the image makers fill whole data sets with pixels.
 */
#include "dicombuilder.h"

#include <QtEndian>

#include <algorithm>

namespace vexa::test {

// Maps each syntax to its transfer syntax UID; the return after the switch answers any value
// outside the three listed with the explicit little-endian UID.
const char *uidOf(DicomSyntax syntax)
{
    switch (syntax) {
    case DicomSyntax::ExplicitLittle:
        return kExplicitLittleUid;
    case DicomSyntax::ImplicitLittle:
        return kImplicitLittleUid;
    case DicomSyntax::ExplicitBig:
        return kExplicitBigUid;
    }
    return kExplicitLittleUid;
}

// Two bytes in the builder's order: only ExplicitBig writes big endian, so both little-endian
// syntaxes give the same bytes; 0x0028 becomes 28 00 little endian and 00 28 big endian.
QByteArray DicomBuilder::u16(quint16 v) const
{
    QByteArray b(2, '\0');
    if (big())
        qToBigEndian(v, b.data());
    else
        qToLittleEndian(v, b.data());
    return b;
}

// Four bytes in the builder's order, used for element lengths and UL values: 4 comes out as 04 00
// 00 00 little endian and 00 00 00 04 big endian.
QByteArray DicomBuilder::u32(quint32 v) const
{
    QByteArray b(4, '\0');
    if (big())
        qToBigEndian(v, b.data());
    else
        qToLittleEndian(v, b.data());
    return b;
}

namespace {
// Representations whose explicit header carries two reserved zero bytes and a 32-bit length; every
// other representation gets a 16-bit length.
bool isLongForm(const QByteArray &vr)
{
    return vr == "OB" || vr == "OW" || vr == "SQ" || vr == "UN" || vr == "UT" || vr == "OF";
}
} // namespace

// Writes only the header: the tag as two numbers, then in implicit syntax a 32-bit length alone (8
// bytes in all), for long-form explicit representations the two letters, two zero bytes and a
// 32-bit length (12 bytes), otherwise the two letters and a 16-bit length (8 bytes). The length is
// written as given and never checked against what follows, so a test can declare a value that runs
// past the data.
DicomBuilder &DicomBuilder::header(quint16 group, quint16 element, const char *vr, quint32 length)
{
    const QByteArray representation(vr);
    bytes_ += u16(group);
    bytes_ += u16(element);
    if (syntax_ == DicomSyntax::ImplicitLittle) {
        bytes_ += u32(length);
    } else if (isLongForm(representation)) {
        bytes_ += representation;
        bytes_ += QByteArray(2, '\0');
        bytes_ += u32(length);
    } else {
        bytes_ += representation;
        // The length is narrowed to 16 bits here, so a short-form length above 65535 keeps only
        // its low bits.
        bytes_ += u16(quint16(length));
    }
    return *this;
}

// The value arrives by copy, so padding it leaves the caller's array alone; the pad goes on before
// the header so the written length counts it: "1.2.840" (7 bytes) becomes 8 with a NUL, "2.5"
// becomes "2.5 " with a space, "AB" stays 2.
DicomBuilder &DicomBuilder::add(quint16 group, quint16 element, const char *vr, QByteArray value)
{
    const QByteArray representation(vr);
    if (value.size() % 2 != 0)
        value += (representation == "UI" || representation == "OB") ? '\0' : ' ';
    header(group, element, vr, quint32(value.size()));
    bytes_ += value;
    return *this;
}

// Each value adds two bytes in the builder's order, so {0, 256, 256, 0} gives an 8-byte value that
// is always even and never padded.
DicomBuilder &DicomBuilder::addUS(quint16 group, quint16 element, std::initializer_list<quint16> values)
{
    QByteArray value;
    for (quint16 v : values)
        value += u16(v);
    return add(group, element, "US", value);
}

// Appends bytes unchanged, with no padding or byte swapping, so they must already be in the right
// order; used after header() or to splice in another builder's output.
DicomBuilder &DicomBuilder::raw(const QByteArray &bytes)
{
    bytes_ += bytes;
    return *this;
}

// A sequence header of undefined length; in explicit syntax SQ and UN are long-form, so the header
// is 12 bytes, and the sequence must be closed later with endSequence.
DicomBuilder &DicomBuilder::beginSequence(quint16 group, quint16 element, const char *vr)
{
    return header(group, element, vr, kUndefined);
}

// Items and delimiters are written without a representation in every syntax.
DicomBuilder &DicomBuilder::item(quint32 length)
{
    // Tag FFFE,E000 and the item length, numbers in the builder's order; an undefined item needs
    // endItem, while a defined one ends after exactly `length` bytes of the content that follows.
    bytes_ += u16(0xFFFE) + u16(0xE000) + u32(length);
    return *this;
}

DicomBuilder &DicomBuilder::endItem()
{
    // Item delimiter FFFE,E00D with a zero length; closes the innermost item opened with undefined
    // length.
    bytes_ += u16(0xFFFE) + u16(0xE00D) + u32(0);
    return *this;
}

DicomBuilder &DicomBuilder::endSequence()
{
    // Sequence delimiter FFFE,E0DD with a zero length; closes the innermost sequence of undefined
    // length.
    bytes_ += u16(0xFFFE) + u16(0xE0DD) + u32(0);
    return *this;
}

// A throwaway builder is made only for its byte order; each int is narrowed to 16 bits, so 65535
// comes out as FF FF in either order.
QByteArray words(DicomSyntax syntax, const std::vector<int> &values)
{
    DicomBuilder b(syntax);
    QByteArray out;
    for (int v : values)
        out += b.u16(quint16(v));
    return out;
}

// Two builders because the group length 0002,0000 must precede the elements it counts: the body is
// written first, measured, and its size written as a UL in front of it, all explicit little endian
// whatever syntax the UID names. With the 19-character explicit little-endian UID (padded to 20)
// the body is 140 bytes; with the 17-character implicit UID, 138.
QByteArray metaGroup(const QByteArray &transferSyntaxUid)
{
    DicomBuilder body(DicomSyntax::ExplicitLittle);
    body.add(0x0002, 0x0001, "OB", QByteArray("\x00\x01", 2));
    body.add(0x0002, 0x0002, "UI", "1.2.840.10008.5.1.4.1.1.7");
    body.add(0x0002, 0x0003, "UI", "1.2.392.200.1.1");
    body.add(0x0002, 0x0010, "UI", transferSyntaxUid);
    body.add(0x0002, 0x0012, "UI", "1.2.392.200.1.2");
    body.add(0x0002, 0x0013, "SH", "VEXATEST");
    DicomBuilder meta(DicomSyntax::ExplicitLittle);
    meta.add(0x0002, 0x0000, "UL", meta.u32(quint32(body.bytes().size())));
    meta.raw(body.bytes());
    return meta.bytes();
}

// 128 zero bytes of preamble, the four-letter prefix, the meta group, then the data set unchanged;
// nothing checks that the data set's syntax matches the UID, so a file can declare one syntax and
// hold another.
QByteArray dicomFile(const QByteArray &transferSyntaxUid, const QByteArray &dataSet)
{
    return QByteArray(128, '\0') + "DICM" + metaGroup(transferSyntaxUid) + dataSet;
}

// Writes the image elements in ascending tag order, leaving out each optional field that is unset;
// High Bit is always Bits Stored minus one. Pixel data is OW only when Bits Allocated is 16 and OB
// for any other depth or when it is unset, and the pixels are added as given, so their byte order
// must already match the syntax.
QByteArray imageDataSet(DicomSyntax syntax, const ImageLayout &layout)
{
    DicomBuilder b(syntax);
    b.add(0x0008, 0x0016, "UI", "1.2.840.10008.5.1.4.1.1.7");
    b.add(0x0008, 0x0018, "UI", "1.2.392.200.1.1");
    b.add(0x0008, 0x0060, "CS", "OT");
    b.addUS(0x0028, 0x0002, {quint16(layout.samples)});
    b.add(0x0028, 0x0004, "CS", layout.photometric);
    if (layout.planar)
        b.addUS(0x0028, 0x0006, {quint16(*layout.planar)});
    if (layout.frames)
        b.add(0x0028, 0x0008, "IS", *layout.frames);
    b.addUS(0x0028, 0x0010, {quint16(layout.rows)});
    b.addUS(0x0028, 0x0011, {quint16(layout.columns)});
    if (layout.bitsAllocated)
        b.addUS(0x0028, 0x0100, {quint16(*layout.bitsAllocated)});
    if (layout.bitsStored) {
        b.addUS(0x0028, 0x0101, {quint16(*layout.bitsStored)});
        b.addUS(0x0028, 0x0102, {quint16(*layout.bitsStored - 1)});
    }
    if (layout.pixelRepresentation)
        b.addUS(0x0028, 0x0103, {quint16(*layout.pixelRepresentation)});
    const bool byteData = layout.bitsAllocated.value_or(8) != 16;
    b.add(0x7FE0, 0x0010, byteData ? "OB" : "OW", layout.pixels);
    return b.bytes();
}

QByteArray imageFile(DicomSyntax syntax, const ImageLayout &layout)
{
    return dicomFile(uidOf(syntax), imageDataSet(syntax, layout));
}

QByteArray namedGreyPage(const QByteArray &patient, const QByteArray &transferSyntaxUid)
{
    // 4 rows by 6 columns of mid grey 0x80 at 8 bits: 24 bytes, one per pixel.
    ImageLayout layout;
    layout.rows = 4;
    layout.columns = 6;
    layout.bitsAllocated = 8;
    layout.bitsStored = 8;
    layout.pixels = QByteArray(24, '\x80');
    // The patient element is written ahead of the whole image data set, its group 0008 elements
    // included, and the data is explicit little endian whatever transferSyntaxUid declares.
    const QByteArray data = DicomBuilder(DicomSyntax::ExplicitLittle).add(0x0010, 0x0010, "PN", patient).bytes()
                            + imageDataSet(DicomSyntax::ExplicitLittle, layout);
    return dicomFile(transferSyntaxUid, data);
}

QByteArray ctLikeFile(DicomSyntax syntax, int side, int privateCount)
{
    DicomBuilder b(syntax);
    b.add(0x0008, 0x0008, "CS", "ORIGINAL\\PRIMARY\\AXIAL");
    b.add(0x0008, 0x0016, "UI", "1.2.840.10008.5.1.4.1.1.2");
    b.add(0x0008, 0x0018, "UI", "1.2.392.200.1.3");
    b.add(0x0008, 0x0060, "CS", "CT");
    b.add(0x0008, 0x0070, "LO", "VEXA MEDICAL");
    // Spreads privateCount over four groups, rounding up: 1000 gives 250 a group.
    const int perGroup = (privateCount + 3) / 4;
    int written = 0;
    const auto privateGroup = [&](quint16 group) {
        // Each private block holds 256 elements; as many blocks as needed.
        const int count = std::min(perGroup, privateCount - written);
        // One private creator element (gg,0010 + block) per 256 elements: 250 elements need one
        // block, 300 need two.
        const int blocks = (count + 255) / 256;
        for (int block = 0; block < blocks; ++block)
            b.add(group, quint16(0x0010 + block), "LO", "VEXA CT " + QByteArray::number(block));
        for (int i = 0; i < count; ++i)
            b.add(group, quint16(((0x10 + i / 256) << 8) | (i % 256)), "DS", QByteArray::number(i % 97) + ".125");
        written += count;
    };
    privateGroup(0x0009);
    b.add(0x0010, 0x0010, "PN", "YAMADA^TARO");
    b.add(0x0010, 0x0020, "LO", "12345");
    b.add(0x0018, 0x0050, "DS", "5.0");
    privateGroup(0x0019);
    b.addUS(0x0028, 0x0002, {1});
    b.add(0x0028, 0x0004, "CS", "MONOCHROME2");
    b.addUS(0x0028, 0x0010, {quint16(side)});
    b.addUS(0x0028, 0x0011, {quint16(side)});
    b.add(0x0028, 0x0030, "DS", "0.7\\0.7");
    b.addUS(0x0028, 0x0100, {16});
    b.addUS(0x0028, 0x0101, {12});
    b.addUS(0x0028, 0x0102, {11});
    b.addUS(0x0028, 0x0103, {0});
    b.add(0x0028, 0x1050, "DS", "40");
    b.add(0x0028, 0x1051, "DS", "400");
    b.add(0x0028, 0x1052, "DS", "-1024");
    b.add(0x0028, 0x1053, "DS", "1");
    privateGroup(0x0029);
    privateGroup(0x0043);
    std::vector<int> values;
    values.reserve(std::size_t(side) * side);
    // For side 9 the centre is 4.0 and the disc's radius 3.
    const double centre = (side - 1) / 2.0;
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const double dx = x - centre;
            const double dy = y - centre;
            const bool disc = dx * dx + dy * dy < (side / 3.0) * (side / 3.0);
            // Pixels strictly inside the disc get 1100..1299; the rest rise from 24 at the left
            // edge to 1024 at the right.
            values.push_back(disc ? 1100 + (x * 7 + y * 3) % 200 : 24 + (x * 1000) / std::max(1, side - 1));
        }
    }
    // words() writes the values in the file syntax's own order, matching the header the builder
    // wrote.
    b.add(0x7FE0, 0x0010, "OW", words(syntax, values));
    return dicomFile(uidOf(syntax), b.bytes());
}

QByteArray nestedSequencesFile(DicomSyntax syntax, int side)
{
    DicomBuilder b(syntax);
    b.add(0x0008, 0x0016, "UI", "1.2.840.10008.5.1.4.1.1.6.1");
    b.add(0x0008, 0x0060, "CS", "US");
    b.beginSequence(0x0008, 0x1140);
    // Each of two items holds a sequence of undefined length whose one undefined item holds a
    // third sequence with a single defined-length item: three levels, with items of both kinds.
    for (int n = 0; n < 2; ++n) {
        b.item();
        b.add(0x0008, 0x1150, "UI", "1.2.840.10008.5.1.4.1.1.6.1");
        b.beginSequence(0x0040, 0xA730).item();
        b.add(0x0040, 0xA040, "CS", "CONTAINER");
        DicomBuilder inner(syntax);
        inner.add(0x0040, 0xA040, "CS", "TEXT");
        inner.add(0x0040, 0xA160, "UT", "measured at the third item");
        // The defined item's length is measured from a separate builder in the same syntax, so it
        // equals the bytes raw appends; a defined item has no delimiter, so the innermost sequence
        // is closed with endSequence alone.
        b.beginSequence(0x0040, 0xA730).item(quint32(inner.bytes().size())).raw(inner.bytes()).endSequence();
        // Closes the middle item and its sequence; the next line closes the outer item.
        b.endItem().endSequence();
        b.endItem();
    }
    b.endSequence();
    b.addUS(0x0028, 0x0002, {1});
    b.add(0x0028, 0x0004, "CS", "MONOCHROME2");
    b.addUS(0x0028, 0x0010, {quint16(side)});
    b.addUS(0x0028, 0x0011, {quint16(side)});
    b.addUS(0x0028, 0x0100, {8});
    b.addUS(0x0028, 0x0101, {8});
    b.addUS(0x0028, 0x0102, {7});
    b.addUS(0x0028, 0x0103, {0});
    // The icon's image elements come after the picture's own, as the tag
    // order puts them, and must not change its description.
    b.beginSequence(0x0088, 0x0200).item();
    b.addUS(0x0028, 0x0002, {1});
    b.add(0x0028, 0x0004, "CS", "MONOCHROME2");
    b.addUS(0x0028, 0x0010, {4});
    b.addUS(0x0028, 0x0011, {4});
    b.addUS(0x0028, 0x0100, {8});
    b.addUS(0x0028, 0x0101, {8});
    b.addUS(0x0028, 0x0102, {7});
    b.addUS(0x0028, 0x0103, {0});
    // The icon's 4 x 4 pixels at 8 bits: 16 bytes of 0x80.
    b.add(0x7FE0, 0x0010, "OB", QByteArray(16, '\x80'));
    b.endItem().endSequence();
    QByteArray pixels;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            pixels += char((x * 255 / std::max(1, side - 1) + ((x / 4 + y / 4) % 2) * 40) % 256);
    b.add(0x7FE0, 0x0010, "OB", pixels);
    return dicomFile(uidOf(syntax), b.bytes());
}

} // namespace vexa::test
