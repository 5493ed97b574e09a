/*
 * Does the numeric side of a cover sheet's layout: rounding halves to even, reading numbers, the
 * panel-to-printer scale, the QR code's placement, and conversion between stored colour and style
 * values and Qt's colours and fonts.
 */
#include "cover/coverlayout.h"

#include <algorithm>
#include <cmath>

namespace vexa {

// Examples: 2.5 gives 2 and 3.5 gives 4. For -2.5, the floor is -3 and the rest is 0.5; -3 is odd,
// so the result is -2.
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

// Writes the fallback back into settings, so the caller's PanelDensity changes; the guard keeps
// the divisor at 1 or above. Example: print density 600 over panel density 96 gives 6.25.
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
    // The rounded scaled width is integer-divided by the panel width. Example: width 100 at scale
    // 6.25 gives 625/100 = 6, while at scale 0.5 it gives 50/100 = 0, too small to print.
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
    // Otherwise the low byte is red, the next green and the third blue; the top byte is ignored.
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
    // A size of 0 or less falls back to 9 points.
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

} // namespace vexa
