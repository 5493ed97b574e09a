#pragma once
// The QR symbols of the cover folder without any picture class: a set of
// symbols cut from the data bytes, each encoded in turn (QrSymbolEncoder),
// their text bitmap, and their modules drawn into plain 32-bit pixels
// (QrRasterView). The QR painter builds its bitmaps and SVG pictures on
// these; vexatool paints its PNG files with them and never loads Qt's GUI
// module.

#include "cover/qrencode/qrencoder.h"
#include "cover/qrencode/qrpieces.h"

#include <QStringList>

#include <cstdint>
#include <span>

namespace vexa {

enum TQRMode { qrSingle = 0, qrConnect = 1, qrPlus = 2 };

// The symbols to paint: the data bytes cut into pieces, one a symbol.
struct QrSymbolSet {
    std::span<const std::uint8_t> data;
    const qrencode::PieceTable &pieces;
    TQRMode mode = qrSingle;  // joined symbols (qrConnect) carry the append header
    int count = 1;            // symbols painted (the text bitmap's title names it too)
    qrencode::SymbolOptions options;
};

// What the last painting or text bitmap encoded (each starts afresh).
struct QrEncodeReport {
    // The last symbol tried: Ok, or why it could not be encoded.
    qrencode::EncodeStatus status = qrencode::EncodeStatus::Ok;
    int maskUsed = -1;  // the mask of the last symbol encoded; -1 none was
    int modeUsed = -1;  // the last segment mode any encoded symbol reported; -1 none
};

class QrSymbolEncoder {
public:
    // Forgets what earlier symbols reported.
    void StartReport() { report_ = {}; }
    // Encodes piece s (1-based) into Encoder(); false when it cannot be.
    bool Encode(const QrSymbolSet &symbols, int s);

    // Encodes the pieces again and returns them as a plain-text bitmap
    // ("P1", a mode line, the size, then each symbol's rows, quiet zone
    // included, pxmag text pixels a module), up to the first that cannot
    // be encoded.
    QStringList TextBitmap(const QrSymbolSet &symbols, int version, int pxmag);

    const qrencode::QrEncoder &Encoder() const { return encoder_; }
    const QrEncodeReport &Report() const { return report_; }

private:
    qrencode::QrEncoder encoder_;
    QrEncodeReport report_;
};

// A view of 32-bit pixels (premultiplied ARGB, QImage's
// Format_ARGB32_Premultiplied), rows `stride` pixels apart; it owns nothing.
struct QrRasterView {
    std::uint32_t *pixels = nullptr;
    int width = 0;
    int height = 0;
    int stride = 0;
};

// Calls run(row, column, length) for each horizontal run of dark modules
// of the symbol the encoder holds, row by row, left to right: a painter
// draws each run as one rectangle.
template <typename Run>
void ForEachDarkRun(const qrencode::QrEncoder &encoder, Run run)
{
    const int n = encoder.Modules();
    for (int r = 0; r < n; ++r) {
        int c = 0;
        while (c < n) {
            if (!encoder.Dark(r, c)) {
                ++c;
                continue;
            }
            const int start = c;
            while (c < n && encoder.Dark(r, c))
                ++c;
            run(r, start, c - start);
        }
    }
}

// Fills the rectangle, clipped to the view.
void FillRaster(const QrRasterView &view, int left, int top, int width, int height, std::uint32_t pixel);

// Draws the dark modules of the symbol the encoder holds, pxmag x pxmag
// pixels each, the first module's corner at (left, top): one rectangle for
// each horizontal run.
void DrawModules(const QrRasterView &view, const qrencode::QrEncoder &encoder, int left, int top, int pxmag,
                 std::uint32_t pixel);

} // namespace vexa
