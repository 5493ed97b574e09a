#include "cover/coverprint.h"

#include <QFontMetrics>
#include <QPrinter>
#include <cmath>

namespace vexa {

long long roundHalfEven(double value)
{
    const double floor = std::floor(value);
    const double rest = value - floor;
    auto whole = static_cast<long long>(floor);
    if (rest > 0.5 || (rest == 0.5 && whole % 2 != 0))
        ++whole;
    return whole;
}

std::optional<double> readNumber(const QString &text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

double coverScale(TRegistory &settings)
{
    if (settings.PanelDensity < 1)
        settings.PanelDensity = 1.0;
    return settings.PrintDensity / settings.PanelDensity;
}

QrPlacement placeQr(QPoint panelPosition, QSize panelSize, double scale)
{
    QrPlacement placement;
    placement.at = QPoint(int(roundHalfEven(panelPosition.x() * scale)), int(roundHalfEven(panelPosition.y() * scale)));
    if (panelSize.width() > 0)
        placement.factor = int(roundHalfEven(panelSize.width() * scale) / panelSize.width());
    return placement;
}

QColor colourOfValue(qint32 value)
{
    const auto bits = static_cast<quint32>(value);
    if ((bits & 0xFF000000u) == 0xFF000000u) {
        // The system colours a text can carry; the window background is white,
        // everything else is written like window text.
        switch (bits & 0xFFu) {
        case 5:  // window
        case 14: // highlight text
            return Qt::white;
        default:
            return Qt::black;
        }
    }
    return QColor(int(bits & 0xFF), int((bits >> 8) & 0xFF), int((bits >> 16) & 0xFF));
}

qint32 valueOfColour(const QColor &colour)
{
    const QColor rgb = colour.toRgb();
    return qint32(quint32(rgb.red()) | quint32(rgb.green()) << 8 | quint32(rgb.blue()) << 16);
}

QFont fontOfRecord(const CoverTextRecord &record)
{
    QFont font(record.fontName());
    font.setPointSize(record.fontSize() > 0 ? record.fontSize() : 9);
    const std::uint8_t style = record.style();
    font.setBold(style & CoverTextRecord::kBold);
    font.setItalic(style & CoverTextRecord::kItalic);
    font.setUnderline(style & CoverTextRecord::kUnderline);
    font.setStrikeOut(style & CoverTextRecord::kStrikeOut);
    return font;
}

std::uint8_t styleOfFont(const QFont &font)
{
    std::uint8_t style = 0;
    if (font.bold())
        style |= CoverTextRecord::kBold;
    if (font.italic())
        style |= CoverTextRecord::kItalic;
    if (font.underline())
        style |= CoverTextRecord::kUnderline;
    if (font.strikeOut())
        style |= CoverTextRecord::kStrikeOut;
    return style;
}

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
    // 1. The QR code, every bitmap pixel a factor x factor block of dots.
    const QrPlacement qr = placeQr(sheet.qrPosition, sheet.qrSize, scale_);
    if (qr.factor > 0 && !sheet.qrBitmap.isNull()) {
        const QImage source = sheet.qrBitmap.copy(0, 0, sheet.qrSize.width(), sheet.qrSize.height());
        const QImage replicated =
            source.scaled(source.width() * qr.factor, source.height() * qr.factor, Qt::IgnoreAspectRatio,
                          Qt::FastTransformation)
                .convertToFormat(QImage::Format_RGB32);
        painter_.drawImage(qr.at, replicated);
    }
    // 2. The texts, top-left corner at their place, the size in points.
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
