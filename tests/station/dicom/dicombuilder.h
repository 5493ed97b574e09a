#pragma once
// Writes small DICOM files for the reader's tests: data elements in one of
// the three uncompressed transfer syntaxes, a file meta group, and the
// 128-byte preamble with its "DICM" prefix.

#include <QByteArray>
#include <QtGlobal>

#include <initializer_list>
#include <optional>
#include <vector>

namespace vexa::test {

enum class DicomSyntax { ExplicitLittle, ImplicitLittle, ExplicitBig };

inline constexpr const char *kExplicitLittleUid = "1.2.840.10008.1.2.1";
inline constexpr const char *kImplicitLittleUid = "1.2.840.10008.1.2";
inline constexpr const char *kExplicitBigUid = "1.2.840.10008.1.2.2";
inline constexpr const char *kJpegBaselineUid = "1.2.840.10008.1.2.4.50";
inline constexpr const char *kRleUid = "1.2.840.10008.1.2.5";
inline constexpr const char *kMimeUid = "1.2.840.10008.1.2.6.1";

const char *uidOf(DicomSyntax syntax);

class DicomBuilder {
public:
    explicit DicomBuilder(DicomSyntax syntax) : syntax_(syntax) {}

    bool big() const { return syntax_ == DicomSyntax::ExplicitBig; }
    QByteArray u16(quint16 v) const;
    QByteArray u32(quint32 v) const;

    // One element; the value is padded to an even length (NUL for UI and OB,
    // a space otherwise), as the standard asks.
    DicomBuilder &add(quint16 group, quint16 element, const char *vr, QByteArray value);
    // One US element with one or more values.
    DicomBuilder &addUS(quint16 group, quint16 element, std::initializer_list<quint16> values);
    // An element header with the given length and no value (the value, if
    // any, follows through raw()).
    DicomBuilder &header(quint16 group, quint16 element, const char *vr, quint32 length);
    DicomBuilder &raw(const QByteArray &bytes);

    // Sequences and items of undefined length (0xFFFFFFFF) end at their
    // delimiters; an item of defined length ends after `length` bytes.
    static constexpr quint32 kUndefined = 0xFFFFFFFF;
    DicomBuilder &beginSequence(quint16 group, quint16 element, const char *vr = "SQ");
    DicomBuilder &item(quint32 length = kUndefined);
    DicomBuilder &endItem();
    DicomBuilder &endSequence();

    const QByteArray &bytes() const { return bytes_; }

private:
    DicomSyntax syntax_;
    QByteArray bytes_;
};

// 16-bit values as pixel data bytes in the syntax's byte order.
QByteArray words(DicomSyntax syntax, const std::vector<int> &values);

// The file meta group (always explicit little endian) for a transfer syntax.
QByteArray metaGroup(const QByteArray &transferSyntaxUid);

// Preamble, "DICM", meta group, data set.
QByteArray dicomFile(const QByteArray &transferSyntaxUid, const QByteArray &dataSet);

// An image data set (grey unless told otherwise).
struct ImageLayout {
    int rows = 1;
    int columns = 1;
    std::optional<int> bitsAllocated = 16;
    std::optional<int> bitsStored = 12;
    std::optional<int> pixelRepresentation;
    int samples = 1;
    QByteArray photometric = "MONOCHROME2";
    std::optional<int> planar; // Planar Configuration, written only when set
    std::optional<QByteArray> frames; // Number of Frames as written
    QByteArray pixels;                // already in the file's byte order
};
QByteArray imageDataSet(DicomSyntax syntax, const ImageLayout &layout);

// A whole file for an image in one of the uncompressed syntaxes.
QByteArray imageFile(DicomSyntax syntax, const ImageLayout &layout);

// A small 6 x 4 grey page (explicit little endian data) whose text names
// the patient, in a file that declares the given transfer syntax.
QByteArray namedGreyPage(const QByteArray &patient, const QByteArray &transferSyntaxUid = kExplicitLittleUid);

// A CT-like file: `privateCount` private elements in four groups around the
// image elements (enough to take the element text far past its limit), a
// side x side 16-bit image of a bright disc on a ramp, a rescale and a window.
QByteArray ctLikeFile(DicomSyntax syntax, int side, int privateCount);

// Sequences of undefined length nested three deep, items of both kinds and
// an icon sequence with an image of its own, before an 8-bit side x side
// picture.
QByteArray nestedSequencesFile(DicomSyntax syntax, int side);

} // namespace vexa::test
