#include "pageimage/pageimage.h"

#include <QImageReader>

namespace vexa {

PageImage readPageImage(const QString &path)
{
    PageImage result;
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    if (!reader.canRead()) {
        result.status = reader.error() == QImageReader::UnsupportedFormatError ? PageReadStatus::Unsupported
                                                                               : PageReadStatus::CannotOpen;
        return result;
    }
    const QSize size = reader.size();
    if (!size.isValid() || qint64(size.width()) * size.height() > kMaxPagePixels)
        return result; // refused before decoding: CannotOpen
    if (!reader.read(&result.image) || result.image.isNull())
        return result;
    result.status = PageReadStatus::Ok;
    return result;
}

bool isDicomFile(const QString &path)
{
    return path.endsWith(QLatin1String(".dcm"), Qt::CaseInsensitive);
}

} // namespace vexa
