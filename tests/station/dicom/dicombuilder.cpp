#include "dicombuilder.h"

#include <QtEndian>

namespace vexa::test {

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

QByteArray DicomBuilder::u16(quint16 v) const
{
    QByteArray b(2, '\0');
    if (big())
        qToBigEndian(v, b.data());
    else
        qToLittleEndian(v, b.data());
    return b;
}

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
bool isLongForm(const QByteArray &vr)
{
    return vr == "OB" || vr == "OW" || vr == "SQ" || vr == "UN" || vr == "UT" || vr == "OF";
}
} // namespace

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
        bytes_ += u16(quint16(length));
    }
    return *this;
}

DicomBuilder &DicomBuilder::add(quint16 group, quint16 element, const char *vr, QByteArray value)
{
    const QByteArray representation(vr);
    if (value.size() % 2 != 0)
        value += (representation == "UI" || representation == "OB") ? '\0' : ' ';
    header(group, element, vr, quint32(value.size()));
    bytes_ += value;
    return *this;
}

DicomBuilder &DicomBuilder::addUS(quint16 group, quint16 element, std::initializer_list<quint16> values)
{
    QByteArray value;
    for (quint16 v : values)
        value += u16(v);
    return add(group, element, "US", value);
}

DicomBuilder &DicomBuilder::raw(const QByteArray &bytes)
{
    bytes_ += bytes;
    return *this;
}

QByteArray words(DicomSyntax syntax, const std::vector<int> &values)
{
    DicomBuilder b(syntax);
    QByteArray out;
    for (int v : values)
        out += b.u16(quint16(v));
    return out;
}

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

QByteArray dicomFile(const QByteArray &transferSyntaxUid, const QByteArray &dataSet)
{
    return QByteArray(128, '\0') + "DICM" + metaGroup(transferSyntaxUid) + dataSet;
}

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

} // namespace vexa::test
