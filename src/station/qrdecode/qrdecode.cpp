#include "qrdecode/qrdecode.h"

#include "text/cp932.h"

#include <QImage>

namespace vexa {

TQRDecode::TQRDecode() = default;

void TQRDecode::SetFuzzy(int fuzzy)
{
    if (fuzzy < 0 || fuzzy > 3)
        return;
    fuzzy_ = fuzzy;
    decorder_.ImageReader().FinderPattern().SetGroupingFactor(TFinderPattern::DefaultGroupingFactor + fuzzy);
}

QString TQRDecode::DecodedText() const { return text::fromCp932(decodedBytes_); }

bool TQRDecode::Finish(QrCode code, const QByteArray &bytes, const QString &message)
{
    result_.code = code;
    result_.bytes = bytes;
    result_.message = message;
    if (code == QrCode::Success)
        decodedBytes_ = bytes;
    return code == QrCode::Success;
}

bool TQRDecode::Decode(const QrPixelView &frame)
{
    binary_.Resize(0, 0);
    if (!TFrontImage::Greyscale(frame, grey_))
        return Finish(QrCode::InternalFault, {}, {});
    const bool binarised = front_.Binarise(grey_, binary_);
    grey_.Resize(0, 0);
    if (!binarised)
        return Finish(QrCode::NoFinderPatterns, {}, TDecorder::MessageOf(int(QrCode::NoFinderPatterns)));
    QByteArray text;
    const QrCode code = decorder_.Decode(binary_, text);
    return Finish(code, code == QrCode::Success ? text : QByteArray(), decorder_.Message());
}

bool TQRDecode::Decode(const QImage &frame)
{
    QImage holder;
    return Decode(PixelViewOf(frame, holder));
}

QrPixelView PixelViewOf(const QImage &image, QImage &holder)
{
    const QImage *source = &image;
    QrPixelFormat format = QrPixelFormat::Argb32;
    switch (image.format()) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
        format = QrPixelFormat::Argb32;
        break;
    case QImage::Format_Grayscale8:
        format = QrPixelFormat::Grey8;
        break;
    case QImage::Format_RGB888:
        format = QrPixelFormat::Rgb24;
        break;
    case QImage::Format_BGR888:
        format = QrPixelFormat::Bgr24;
        break;
    case QImage::Format_RGBX8888:
    case QImage::Format_RGBA8888:
        format = QrPixelFormat::Rgba32;
        break;
    default:
        if (image.isNull())
            return {};
        holder = image.convertToFormat(QImage::Format_RGB32);
        source = &holder;
        format = QrPixelFormat::Argb32;
        break;
    }
    if (source->isNull())
        return {};
    return {source->constBits(), source->width(), source->height(), source->bytesPerLine(), format};
}

} // namespace vexa
