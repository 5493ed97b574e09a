#pragma once
// Scanned-looking pages for stack tests: a cover sheet with a real symbol
// drawn by the qrencode program, a chart page with its number across it,
// and a page of noise that no JPEG makes small, all A4 at 100 dots an inch
// (enough for the symbol, quick to read).

#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QSize>
#include <QStringList>

#include <random>

namespace vexa::test {

inline const QSize kStackPageSize(827, 1169);

// The symbol qrencode draws for the bytes, 8-bit, with a four-module
// margin, modules of moduleSize pixels and the options given (the level,
// a version); a null image when it fails.
inline QImage qrencodeSymbol(const QByteArray &content, int moduleSize = 6,
                             const QStringList &options = {"-l", "M"})
{
    QProcess process;
    process.start(QStringLiteral("qrencode"),
                  QStringList{"-t", "PNG", "-o", "-", "-8", "-m", "4", "-s", QString::number(moduleSize)} + options);
    if (!process.waitForStarted())
        return {};
    process.write(content);
    process.closeWriteChannel();
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return {};
    QImage image;
    image.loadFromData(process.readAllStandardOutput(), "PNG");
    return image;
}

// A cover sheet: a heading, the number in print and the symbol; a null
// image when qrencode made no symbol.
inline QImage coverSheet(const QByteArray &content)
{
    const QImage symbol = qrencodeSymbol(content);
    if (symbol.isNull())
        return {};
    QImage page(kStackPageSize, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter painter(&page);
    QFont font = painter.font();
    font.setPixelSize(40);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(80, 140, QStringLiteral("カルテ表紙  ") + QString::fromUtf8(content));
    painter.drawImage(520, 80, symbol);
    painter.end();
    return page;
}

// A chart page with its number large across it.
inline QImage chartPageImage(int number)
{
    QImage page(kStackPageSize, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter painter(&page);
    QFont font = painter.font();
    font.setPixelSize(300);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(page.rect(), Qt::AlignCenter, QString::number(number));
    painter.end();
    return page;
}

// A page of grey noise from a fixed seed: hundreds of kilobytes in any
// JPEG, for a chart too large for a disk that is nearly full.
inline QImage noisePage(unsigned seed)
{
    QImage page(kStackPageSize, QImage::Format_Grayscale8);
    std::mt19937 random(seed);
    for (int y = 0; y < page.height(); ++y) {
        uchar *line = page.scanLine(y);
        for (int x = 0; x < page.width(); ++x)
            line[x] = uchar(random());
    }
    return page;
}

} // namespace vexa::test
