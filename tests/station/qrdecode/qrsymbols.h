#pragma once
// Test fixtures for the QR decoder: symbols made by the qrencode tool (an
// independent encoder), rendered and turned with Qt, and small independent
// encoders for bit streams, Reed-Solomon blocks and format words.

#include "qrdecode/qrtypes.h"

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QStringList>

namespace qrtest {

// A PNG symbol from qrencode with the given options (e.g. -v 3 -l Q -s 4
// -8); the content is passed on standard input. Null on failure.
QImage Qrencode(const QStringList &options, const QByteArray &content);

// The module matrix (true = dark) of the symbol qrencode makes; empty on
// failure.
vexa::TPlaneBoolean QrencodeMatrix(const QStringList &options, const QByteArray &content);

// A module matrix drawn with square modules of moduleSize pixels and a
// light margin of quietZone modules.
QImage Render(const vexa::TPlaneBoolean &matrix, int moduleSize, int quietZone = 4, QColor dark = Qt::black,
              QColor light = Qt::white);

// A module matrix drawn at any module size (pixels per module, not
// necessarily whole) turned clockwise by `degrees`, with a light margin of
// quietZone modules; each pixel is grey in proportion to the dark area it
// covers, as a scanner sees print.
QImage Drawn(const vexa::TPlaneBoolean &matrix, double moduleSize, double degrees, int quietZone = 4);

// The image in grey, blurred as a scanner's optics blur (a Gaussian of the
// given standard deviation in pixels).
QImage Blurred(const QImage &image, double sigma);

// The image turned clockwise by the given angle (smoothly, light corners).
QImage Turned(const QImage &image, double degrees);

// An image holding both images side by side on a light background.
QImage SideBySide(const QImage &a, const QImage &b);

// Writes values of up to 16 bits, most significant bit first, into
// codewords; the last codeword is padded with zeros.
class BitWriter {
public:
    void Put(int value, int bits);
    vexa::TIntegers Codewords() const;

private:
    std::vector<bool> bits_;
};

// A Reed-Solomon block of the QR Code's code: the data followed by
// ecCount error correction codewords.
vexa::TIntegers RsEncode(const vexa::TIntegers &data, int ecCount);

// The 15-bit BCH(15,5) code word of five data bits (before the format
// mask is applied).
int FormatWord(int data);

// alpha^i in GF(16) with x^4 + x + 1, as a 4-bit polynomial.
int Gf16Power(int i);

} // namespace qrtest
