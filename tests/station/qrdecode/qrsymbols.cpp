/*
 * Builds the images and encoder outputs that the QR tests check the decoder against. Qrencode runs
 * the external qrencode tool and reads its PNG, and QrencodeMatrix turns that PNG into a module
 * matrix. Render, Drawn, Blurred, Turned and SideBySide each return a new image and share no
 * state. BitWriter, RsEncode, FormatWord and Gf16Power work out bit streams, Reed-Solomon blocks
 * and format words by plain arithmetic, with GfMul as the multiply under RsEncode.
 */
#include "qrsymbols.h"

#include <QBuffer>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <vector>

namespace qrtest {

QImage Qrencode(const QStringList &options, const QByteArray &content)
{
    QProcess process;
    // qrencode writes the PNG to standard output and reads the content from standard input;
    // closing the write channel ends that input so the tool can finish.
    process.start(QStringLiteral("qrencode"), QStringList{"-t", "PNG", "-o", "-"} + options);
    if (!process.waitForStarted())
        return {};
    process.write(content);
    process.closeWriteChannel();
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return {};
    QImage image;
    image.loadFromData(process.readAllStandardOutput(), "PNG");
    return image.convertToFormat(QImage::Format_RGB32);
}

vexa::TPlaneBoolean QrencodeMatrix(const QStringList &options, const QByteArray &content)
{
    vexa::TPlaneBoolean matrix;
    // One pixel per module and no margin, so each pixel maps to one module; grey below 128 counts
    // as dark.
    const QImage image = Qrencode(options + QStringList{"-s", "1", "-m", "0"}, content);
    if (image.isNull())
        return matrix;
    matrix.Resize(image.width(), image.height());
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            matrix.Set(x, y, qGray(image.pixel(x, y)) < 128 ? 1 : 0);
    return matrix;
}

QImage Render(const vexa::TPlaneBoolean &matrix, int moduleSize, int quietZone, QColor dark, QColor light)
{
    const int side = (matrix.Width() + 2 * quietZone) * moduleSize;
    QImage image(side, (matrix.Height() + 2 * quietZone) * moduleSize, QImage::Format_RGB32);
    image.fill(light);
    QPainter painter(&image);
    for (int y = 0; y < matrix.Height(); ++y)
        for (int x = 0; x < matrix.Width(); ++x)
            if (matrix.Get(x, y))
                painter.fillRect((x + quietZone) * moduleSize, (y + quietZone) * moduleSize, moduleSize, moduleSize,
                                 dark);
    return image;
}

QImage Drawn(const vexa::TPlaneBoolean &matrix, double moduleSize, double degrees, int quietZone)
{
    const double n = matrix.Width();
    // Half the diagonal of the symbol with its margin, so the square holds it at any turn; 21
    // modules at 3 pixels with a quiet zone of 4 give about 61.5, so the side is 124.
    const double half = (n / 2 + quietZone) * moduleSize * std::sqrt(2.0);
    const int side = static_cast<int>(std::ceil(2 * half));
    const double a = degrees * M_PI / 180;
    QImage image(side, side, QImage::Format_Grayscale8);
    for (int y = 0; y < side; ++y) {
        uchar *row = image.scanLine(y);
        for (int x = 0; x < side; ++x) {
            int dark = 0;
            // Sixteen samples on a 4 x 4 grid inside the pixel, each turned back into module
            // coordinates about the image centre; samples outside the matrix count as light.
            for (int s = 0; s < 16; ++s) {
                const double dx = x + (s % 4 + 0.5) / 4 - side / 2.0;
                const double dy = y + (s / 4 + 0.5) / 4 - side / 2.0;
                const double u = (dx * std::cos(a) + dy * std::sin(a)) / moduleSize + n / 2;
                const double v = (-dx * std::sin(a) + dy * std::cos(a)) / moduleSize + n / 2;
                if (u >= 0 && v >= 0 && u < n && v < n && matrix.Get(static_cast<int>(u), static_cast<int>(v)))
                    ++dark;
            }
            row[x] = static_cast<uchar>(255 - dark * 255 / 16);
        }
    }
    return image;
}

QImage Blurred(const QImage &image, double sigma)
{
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    // Three standard deviations on each side: sigma 0.9 gives radius 3 and 7 taps, normalised by
    // their sum.
    const int radius = static_cast<int>(std::ceil(3 * sigma));
    std::vector<double> kernel(2 * radius + 1);
    double sum = 0;
    for (int i = -radius; i <= radius; ++i)
        sum += kernel[i + radius] = std::exp(-i * i / (2 * sigma * sigma));
    const int w = grey.width();
    const int h = grey.height();
    // The horizontal pass stays in doubles, so only the vertical pass rounds; both passes clamp
    // indices and so repeat the border pixels.
    std::vector<double> across(static_cast<std::size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            double v = 0;
            for (int i = -radius; i <= radius; ++i)
                v += kernel[i + radius] * grey.constScanLine(y)[std::clamp(x + i, 0, w - 1)];
            across[static_cast<std::size_t>(y) * w + x] = v / sum;
        }
    QImage out(w, h, QImage::Format_Grayscale8);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            double v = 0;
            for (int i = -radius; i <= radius; ++i)
                v += kernel[i + radius] * across[static_cast<std::size_t>(std::clamp(y + i, 0, h - 1)) * w + x];
            out.scanLine(y)[x] = static_cast<uchar>(std::lround(v / sum));
        }
    return out;
}

QImage Turned(const QImage &image, double degrees)
{
    QTransform turn;
    turn.rotate(degrees);
    // ARGB32 leaves the corners outside the turned image transparent; drawing it on white makes
    // them light.
    const QImage turned = image.convertToFormat(QImage::Format_ARGB32).transformed(turn, Qt::SmoothTransformation);
    QImage out(turned.size(), QImage::Format_RGB32);
    out.fill(Qt::white);
    QPainter painter(&out);
    painter.drawImage(0, 0, turned);
    return out;
}

QImage SideBySide(const QImage &a, const QImage &b)
{
    QImage out(a.width() + b.width(), std::max(a.height(), b.height()), QImage::Format_RGB32);
    out.fill(Qt::white);
    QPainter painter(&out);
    painter.drawImage(0, 0, a);
    painter.drawImage(a.width(), 0, b);
    return out;
}

void BitWriter::Put(int value, int bits)
{
    for (int i = bits - 1; i >= 0; --i)
        bits_.push_back((value >> i) & 1);
}

vexa::TIntegers BitWriter::Codewords() const
{
    // Bit i goes to codeword i / 8 at 0x80 >> (i % 8); 12 bits give two codewords, and the low
    // four bits of the second are zero.
    vexa::TIntegers out((bits_.size() + 7) / 8, 0);
    for (std::size_t i = 0; i < bits_.size(); ++i)
        if (bits_[i])
            out[i / 8] |= 0x80 >> (i % 8);
    return out;
}

namespace {
// GF(256) with x^8 + x^4 + x^3 + x^2 + 1, by shift and add.
int GfMul(int a, int b)
{
    // Shift and add: a is doubled for each bit of b and reduced whenever it passes eight bits, so
    // a product of two bytes stays a byte.
    int product = 0;
    while (b) {
        if (b & 1)
            product ^= a;
        b >>= 1;
        a <<= 1;
        if (a & 0x100)
            a ^= 0x11d;
    }
    return product;
}
} // namespace

vexa::TIntegers RsEncode(const vexa::TIntegers &data, int ecCount)
{
    // Generator (x - alpha^0)(x - alpha^1)...(x - alpha^(ecCount - 1)),
    // highest power first.
    std::vector<int> generator{1};
    // Each step multiplies by (x + root), where subtraction is XOR, and root runs through the
    // powers of 2; two steps give {1, 3, 2}, which is (x + 1)(x + 2).
    int root = 1;
    for (int i = 0; i < ecCount; ++i) {
        std::vector<int> next(generator.size() + 1, 0);
        for (std::size_t j = 0; j < generator.size(); ++j) {
            next[j] ^= generator[j];
            next[j + 1] ^= GfMul(generator[j], root);
        }
        generator = next;
        root = GfMul(root, 2);
    }
    std::vector<int> remainder(ecCount, 0);
    // Long division by the generator: each data codeword folds into the leading remainder term,
    // and that term is cancelled by a multiple of the generator. With ecCount 0 the data comes
    // back unchanged.
    for (int d : data) {
        const int factor = d ^ remainder[0];
        remainder.erase(remainder.begin());
        remainder.push_back(0);
        for (int j = 0; j < ecCount; ++j)
            remainder[j] ^= GfMul(generator[j + 1], factor);
    }
    vexa::TIntegers block = data;
    block.insert(block.end(), remainder.begin(), remainder.end());
    return block;
}

int FormatWord(int data)
{
    int remainder = data << 10;
    // The divisor is shifted under each set bit from 14 down to 10, so data must fit in five bits;
    // data 0 gives 0.
    for (int bit = 14; bit >= 10; --bit)
        if (remainder & (1 << bit))
            remainder ^= 0x537 << (bit - 10);
    return (data << 10) | remainder;
}

int Gf16Power(int i)
{
    int v = 1;
    // Multiplies by x i times and reduces when bit 4 is set: i = 4 gives 16 ^ 0x13 = 3, which is x
    // + 1, and i = 15 gives 1 again.
    for (int k = 0; k < i; ++k) {
        v <<= 1;
        if (v & 0x10)
            v ^= 0x13;
    }
    return v;
}

} // namespace qrtest
