#pragma once
// Printing a cover sheet: panel dots become printer dots by the ratio of the
// printer density to the panel density (rounding halves to even); the QR
// code's bitmap is replicated by a whole-number factor so that every module
// stays a square of whole printer dots; the texts keep their size in points.

#include "settings/registory.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPoint>
#include <QSize>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

class QPrinter;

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

// The printer and paper chosen in the printer setup. Every print job gets a
// printer of its own made from it: a job that cannot start leaves nothing
// behind (a printer whose start failed stays "active" and refuses every
// later change, so a kept one would block printing until restart).
struct PrinterChoice {
    QString printerName;                 // a printer of the system; empty: the default one
    QString pdfFile;                     // not empty: into this PDF file instead of a printer
    std::optional<QPageSize> paper;      // none: the printer's own
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
};

// A printer as the choice says. A PDF file has no border the device cannot
// print, so its sheet starts at the paper's corner, as a printer's starts
// at the corner of its printable area.
std::unique_ptr<QPrinter> makePrinter(const PrinterChoice &choice);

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

// One print job on a printer. Coordinates are printer dots at the printer
// density the operator gave.
class CoverPrintJob {
public:
    CoverPrintJob(QPrinter &printer, double printDensity, double scale);
    ~CoverPrintJob();
    // False when the printer cannot be started (no job is open then).
    bool Begin();
    void DrawSheet(const CoverSheet &sheet);
    void NewPage();
    void End();

private:
    QPrinter &printer_;
    double printDensity_;
    double scale_;
    double deviceFactor_ = 1.0;  // device pixels per printer dot
    QPainter painter_;
};

} // namespace vexa
