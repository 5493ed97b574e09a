#pragma once
// The arithmetic of a cover sheet's layout, without widgets or printers:
// panel dots become printer dots by the ratio of the printer density to the
// panel density (rounding halves to even); the QR code's bitmap is
// replicated by a whole-number factor so that every module stays a square
// of whole printer dots; stored colours and fonts as Qt's; one sheet as the
// layout shows it.

#include "settings/registory.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPoint>
#include <QSize>
#include <QString>
#include <optional>
#include <vector>

namespace vexa {

// Rounds to the nearest whole number, halves to the even neighbour.
long long roundHalfEven(double value);

// A text that must "read as a number": blanks around it allowed; no value
// for anything else (and for infinities and NaN).
std::optional<double> readNumber(const QString &text);

// The panel-to-printer scale. A panel density below 1 is first replaced by
// 1.0 in the settings.
double coverScale(TRegistory &settings);

// Where the QR code's bitmap lands: its top-left corner in printer dots and
// the whole-number factor each bitmap pixel is replicated by (0: the code is
// too small to print at this scale).
struct QrPlacement {
    QPoint at;
    int factor = 0;
};
QrPlacement placeQr(QPoint panelPosition, QSize panelSize, double scale);

// A stored text colour as a colour: a value with the top byte FF names a
// system colour (FF000008 is the window text colour).
QColor colourOfValue(qint32 value);
// A colour as it is stored: blue, green and red bytes, top byte 0.
qint32 valueOfColour(const QColor &colour);
// The font of a stored text item (face, size in points, style).
QFont fontOfRecord(const CoverTextRecord &record);
// The style bits of a font.
std::uint8_t styleOfFont(const QFont &font);

struct CoverText {
    QString text;
    QFont font;
    QColor colour;
    QPoint position;  // panel dots
    bool print = true;
};

// One cover sheet as the layout shows it.
struct CoverSheet {
    QImage qrBitmap;
    QPoint qrPosition;  // panel dots
    QSize qrSize;       // the control's size in panel dots
    std::vector<CoverText> texts;  // in printing order
};

} // namespace vexa
