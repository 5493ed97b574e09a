// The QR decoder from a frame of pixels, the station's entry (TQRDecode):
// grey levels, binarisation and the whole decode; then the same pixels read
// as the station reads a frame and searched as a page, with the second
// engine.
//
// Input: a format byte, the width and the height (16 bits each, big endian,
// taken modulo 401), a byte of row padding (modulo 16), then the pixels row
// by row; pixels past the end of the input are white. Formats 0-4 are the
// plain views (grey, RGB, BGR, RGBA, ARGB words); 5-7 go in as a QImage the
// way the station hands over its cut frame (grey, RGB888, and RGB16, which
// the decoder converts first).
#include "qrdecode/qrdecode.h"
#include "qrdecode/qrdecodeimage.h"
#include "qrdecode/qrreader.h"

#include <QImage>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr int kMaxSide = 400;
constexpr std::size_t kHeaderBytes = 6;

struct Frame {
    vexa::QrPixelFormat viewFormat = vexa::QrPixelFormat::Grey8;
    QImage::Format imageFormat = QImage::Format_Invalid;
    int bytesPerPixel = 1;
};

Frame frameOf(int selector)
{
    switch (selector % 8) {
    case 0:
        return {vexa::QrPixelFormat::Grey8, QImage::Format_Invalid, 1};
    case 1:
        return {vexa::QrPixelFormat::Rgb24, QImage::Format_Invalid, 3};
    case 2:
        return {vexa::QrPixelFormat::Bgr24, QImage::Format_Invalid, 3};
    case 3:
        return {vexa::QrPixelFormat::Rgba32, QImage::Format_Invalid, 4};
    case 4:
        return {vexa::QrPixelFormat::Argb32, QImage::Format_Invalid, 4};
    case 5:
        return {vexa::QrPixelFormat::Grey8, QImage::Format_Grayscale8, 1};
    case 6:
        return {vexa::QrPixelFormat::Rgb24, QImage::Format_RGB888, 3};
    default:
        return {vexa::QrPixelFormat::Argb32, QImage::Format_RGB16, 2};
    }
}

bool sameResult(const vexa::QrDecodeResult &a, const vexa::QrDecodeResult &b)
{
    return a.code == b.code && a.bytes == b.bytes && a.message == b.message;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < kHeaderBytes)
        return 0;
    const Frame frame = frameOf(data[0]);
    const int width = ((data[1] << 8) | data[2]) % (kMaxSide + 1);
    const int height = ((data[3] << 8) | data[4]) % (kMaxSide + 1);
    const int padding = data[5] % 16;
    const std::size_t stride = std::size_t(width) * frame.bytesPerPixel + padding;
    std::vector<std::uint8_t> pixels(std::max<std::size_t>(1, stride * height), 0xFF);
    std::memcpy(pixels.data(), data + kHeaderBytes, std::min(pixels.size(), size - kHeaderBytes));

    // The station keeps one decoder for every frame it reads: a second
    // decode of the same frame must give the same answer.
    vexa::TQRDecode decoder;
    vexa::QrDecodeResult first;
    QImage image;
    QImage holder;
    vexa::QrPixelView view{pixels.data(), width, height, std::ptrdiff_t(stride), frame.viewFormat};
    if (frame.imageFormat == QImage::Format_Invalid) {
        decoder.Decode(view);
        first = decoder.Result();
        decoder.Decode(view);
    } else {
        image = QImage(width, height, frame.imageFormat);
        for (int y = 0; y < image.height(); ++y)
            std::memcpy(image.scanLine(y), pixels.data() + std::size_t(y) * stride,
                        std::size_t(width) * frame.bytesPerPixel);
        decoder.Decode(image);
        first = decoder.Result();
        decoder.Decode(image);
        view = vexa::PixelViewOf(image, holder);
    }
    if (!sameResult(first, decoder.Result()))
        std::abort();
    if (decoder.Result().Ok())
        (void)decoder.DecodedText();

    vexa::QrSymbolReader reader(decoder);
    const vexa::QrReading inFrame = reader.ReadFrame(view);
    const vexa::QrReading onPage = reader.SearchPage(view);
    // Text only from an engine that read it; our decoder's answer for the
    // frame is the one it gave above.
    for (const vexa::QrReading *r : {&inFrame, &onPage})
        if (!r->Ok() && !r->bytes.isEmpty())
            std::abort();
    if (!sameResult(first, inFrame.ours))
        std::abort();
    return 0;
}
