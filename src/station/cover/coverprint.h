#pragma once
// Printing a cover sheet laid out as coverlayout.h computes it: the QR
// code's bitmap replicated into whole printer dots, the texts keeping their
// size in points.

#include "cover/coverlayout.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QString>
#include <memory>
#include <optional>

class QPrinter;

namespace vexa {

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
