#include "pageimage/pagescale.h"

namespace vexa {

QImage scaledPage(const QImage &source, QSize size)
{
    if (source.depth() != 1)
        return source.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // The format Qt's smooth scaling works in anyway; a transparent colour of
    // the table stays transparent.
    const QImage::Format full = source.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    return source.convertToFormat(full).scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

} // namespace vexa
