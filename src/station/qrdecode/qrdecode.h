#pragma once
// TQRDecode: reads one QR Code symbol (versions 1 to 6, any rotation) from
// a frame of pixels and returns its text, or the reason it could not.
//
//   vexa::TQRDecode decoder;
//   if (decoder.Decode(frameImage))
//       use(decoder.DecodedText());
//   else
//       show(decoder.ErrorMessage()); // may be empty
//
// The decoder keeps no pixels: Decode reads the frame through a plain view
// (or a QImage, converted as needed) and holds only its own planes.

#include "qrdecode/decorder.h"
#include "qrdecode/frontimage.h"
#include "qrdecode/pixelview.h"
#include "qrdecode/qrtypes.h"

#include <QByteArray>
#include <QString>

#include <array>

class QImage;

namespace vexa {

struct QrDecodeResult {
    QrDecodeStatus code = QrDecodeStatus::InternalFault;
    QByteArray bytes; // the symbol's text in the system code page; empty on failure
    QString message;  // the failure's message; empty on success and on InternalFault
    // Where the symbol lies in the frame (on success): its upper-left,
    // upper-right, lower-right and lower-left corners.
    std::array<QrPointF, 4> corners{};

    bool Ok() const { return code == QrDecodeStatus::Success; }
};

class TQRDecode {
public:
    TQRDecode();

    // Decodes the symbol in the frame. True on success, the text then in
    // DecodedText; false on failure, the reason in ErrorMessage. Frames
    // narrower or shorter than 4 pixels fail as NoFinderPatterns.
    bool Decode(const QrPixelView &frame);
    // The QImage form is the adapter's (qrdecodeimage.h, vexa_qrdecodeimage).
    bool Decode(const QImage &frame);

    // The text of the last successful decode, converted from the code page.
    QString DecodedText() const;
    // The same as bytes in the system code page.
    const QByteArray &DecodedBytes() const { return decodedBytes_; }
    // The message of the last decode: empty after a success, one of the
    // four failure texts, or empty after an internal fault.
    QString ErrorMessage() const { return result_.message; }
    // Everything the last decode returned.
    const QrDecodeResult &Result() const { return result_; }

    // 0..3 makes the grouping factor 5 + Fuzzy; other values are ignored.
    int Fuzzy() const { return fuzzy_; }
    void SetFuzzy(int fuzzy);
    // The binarisation offset, any value (default 10).
    int Offset() const { return front_.Offset(); }
    void SetOffset(int offset) { front_.SetOffset(offset); }
    // 0..7 is added to the scale's exponent; other values are ignored.
    int Zoom() const { return decorder_.ImageReader().Zoom(); }
    void SetZoom(int zoom) { decorder_.ImageReader().SetZoom(zoom); }

    // The binary plane of the last decode (true = dark).
    const TPlaneBoolean &BinaryPlane() const { return binary_; }
    TDecorder &Decorder() { return decorder_; }
    const TDecorder &Decorder() const { return decorder_; }

private:
    bool Finish(QrDecodeStatus code, const QByteArray &bytes, const QString &message);

    TFrontImage front_;
    TDecorder decorder_;
    TPlaneGrey grey_;
    TPlaneBoolean binary_;
    int fuzzy_ = 0;
    QByteArray decodedBytes_;
    QrDecodeResult result_;
};

} // namespace vexa
