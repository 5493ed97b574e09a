// (zxing-cpp 1.4 spells results as UTF-8 only with this defined.)
#define ZX_USE_UTF8 1
#include "qrdecode/zxingreader.h"

#include "qrdecode/qrtables.h"

#include <ZXing/ReadBarcode.h>

#include <bit>
#include <cstring>

namespace vexa {

namespace {

// Maps our pixel formats onto zxing-cpp's; a format not listed gives None.
ZXing::ImageFormat FormatOf(QrPixelFormat format)
{
    switch (format) {
    case QrPixelFormat::Grey8: return ZXing::ImageFormat::Lum;
    case QrPixelFormat::Rgb24: return ZXing::ImageFormat::RGB;
    case QrPixelFormat::Bgr24: return ZXing::ImageFormat::BGR;
    case QrPixelFormat::Rgba32: return ZXing::ImageFormat::RGBX;
    case QrPixelFormat::Argb32:
        // Native-endian words 0xAARRGGBB.
        return std::endian::native == std::endian::little ? ZXing::ImageFormat::BGRX : ZXing::ImageFormat::XRGB;
    }
    return ZXing::ImageFormat::None;
}

// The data codewords of the symbol: zxing-cpp 1.4 tells a symbol's
// version only through their number. It marks rawBytes() deprecated in
// favour of bytes(), which holds the decoded content instead.
int DataCodewordsOf(const ZXing::Result &result)
{
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    // The raw byte count is the number of data codewords.
    return static_cast<int>(result.rawBytes().size());
#pragma GCC diagnostic pop
}

} // namespace

int QrZxingReader::VersionOf(int dataCodewords, const char *level)
{
    static const char kLevels[] = "LMQH";
    int index = -1;
    // The level must be exactly one letter; null or a longer string leaves index -1 and gives 0.
    for (int i = 0; i < 4; ++i)
        if (level && level[0] == kLevels[i] && level[1] == '\0')
            index = i;
    if (index < 0)
        return 0;
    // Data codewords are the total minus error correction: 19 at L is 26 - 7, so version 1.
    for (int v = 1; v <= qrtables::MaxVersion; ++v)
        if (qrtables::TotalCodewords(v) - qrtables::ErrorCorrectionOf(v, index).codewords == dataCodewords)
            return v;
    return 0;
}

std::vector<QrZxingSymbol> QrZxingReader::Read(const QrPixelView &view, int most)
{
    std::vector<QrZxingSymbol> symbols;
    // An invalid view or a count below one reads nothing.
    if (!view.Valid() || most < 1)
        return symbols;
    const ZXing::ImageView image(view.data, view.width, view.height, FormatOf(view.format),
                                 static_cast<int>(view.stride));
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::QRCode);
    hints.setTryHarder(true);
    // The hint takes an 8-bit count, so requests above 255 are capped.
    hints.setMaxNumberOfSymbols(static_cast<std::uint8_t>(std::min(most, 255)));
    for (const ZXing::Result &result : ZXing::ReadBarcodes(image, hints)) {
        // Invalid results and other barcode formats are skipped.
        if (!result.isValid() || result.format() != ZXing::BarcodeFormat::QRCode)
            continue;
        QrZxingSymbol symbol;
        symbol.version = VersionOf(DataCodewordsOf(result), result.ecLevel().c_str());
        // A symbol whose data count matches no version 1 to 6 at its level is left out.
        if (symbol.version == 0)
            continue;
        const ZXing::ByteArray &bytes = result.bytes();
        symbol.bytes = QByteArray(reinterpret_cast<const char *>(bytes.data()), static_cast<qsizetype>(bytes.size()));
        const ZXing::Position &p = result.position();
        // Corners are copied in zxing-cpp's position order.
        for (int i = 0; i < 4; ++i)
            symbol.corners[i] = {static_cast<double>(p[i].x), static_cast<double>(p[i].y)};
        symbols.push_back(std::move(symbol));
    }
    return symbols;
}

} // namespace vexa
