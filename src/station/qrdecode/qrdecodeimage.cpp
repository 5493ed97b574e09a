// The QImage side of the decoder: kept apart from the core so that a
// program reading its frames without Qt's GUI module does not load it.
#include "qrdecode/qrdecodeimage.h"

#include "qrdecode/qrdecode.h"

#include <QImage>

namespace vexa {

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
