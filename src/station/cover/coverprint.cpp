#include "cover/coverprint.h"

#include <QFontMetrics>
#include <QPrinter>
#include <algorithm>
#include <cmath>

namespace vexa {

std::unique_ptr<QPrinter> makePrinter(const PrinterChoice &choice)
{
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    if (!choice.pdfFile.isEmpty()) {
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(choice.pdfFile);
        printer->setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    } else if (!choice.printerName.isEmpty()) {
        printer->setPrinterName(choice.printerName);
    }
    if (choice.paper)
        printer->setPageSize(*choice.paper);
    printer->setPageOrientation(choice.orientation);
    return printer;
}

CoverPrintJob::CoverPrintJob(QPrinter &printer, double printDensity, double scale)
    : printer_(printer), printDensity_(printDensity), scale_(scale)
{
}

CoverPrintJob::~CoverPrintJob()
{
    if (painter_.isActive())
        painter_.end();
}

bool CoverPrintJob::Begin()
{
    // Our dots are the printer's own when the density is whole; any rest is
    // taken up by the painter's scale.
    const int dpi = int(std::lround(std::clamp(printDensity_, 1.0, 100000.0)));
    printer_.setResolution(dpi);
    if (!painter_.begin(&printer_))
        return false;
    deviceFactor_ = printer_.resolution() / printDensity_;
    painter_.scale(deviceFactor_, deviceFactor_);
    painter_.setRenderHint(QPainter::LosslessImageRendering);
    painter_.setRenderHint(QPainter::SmoothPixmapTransform, false);
    return true;
}

void CoverPrintJob::DrawSheet(const CoverSheet &sheet)
{
    // The QR code first, every bitmap pixel a whole factor x factor block of
    // the printer's dots, so that no module is smeared or dropped by scaling.
    const QrPlacement qr = placeQr(sheet.qrPosition, sheet.qrSize, scale_);
    if (qr.factor > 0 && !sheet.qrBitmap.isNull()) {
        const QImage source = sheet.qrBitmap.copy(0, 0, sheet.qrSize.width(), sheet.qrSize.height());
        const QImage replicated =
            source.scaled(source.width() * qr.factor, source.height() * qr.factor, Qt::IgnoreAspectRatio,
                          Qt::FastTransformation)
                .convertToFormat(QImage::Format_RGB32);
        painter_.drawImage(qr.at, replicated);
    }
    // The texts over it, each at its top-left corner, the size in points at
    // the printer's resolution.
    for (const CoverText &item : sheet.texts) {
        if (!item.print)
            continue;
        QFont font = item.font;
        const double points = font.pointSizeF() > 0 ? font.pointSizeF() : 9.0;
        font.setPointSizeF(points / deviceFactor_);
        painter_.setFont(font);
        painter_.setPen(item.colour);
        const QPoint at(int(roundHalfEven(item.position.x() * scale_)), int(roundHalfEven(item.position.y() * scale_)));
        painter_.drawText(at.x(), at.y() + painter_.fontMetrics().ascent(), item.text);
    }
}

void CoverPrintJob::NewPage()
{
    printer_.newPage();
}

void CoverPrintJob::End()
{
    if (painter_.isActive())
        painter_.end();
}

} // namespace vexa
