// The QR decoder from a binary plane, the step after binarisation: the
// finder and alignment searches, the sampling grid and the symbol decode.
//
// Input: one flag byte, the width and the height (16 bits each, big
// endian, taken modulo 401), then the plane's pixels one bit each, row by
// row, most significant bit first; pixels past the end of the input are
// light. Flag bits 0-1 choose the entry: 0 the whole decoder on the plane,
// 1 the symbol side alone with the plane as a module matrix, 2 and 3 the
// data stream parser alone with the bytes after the header as data
// codewords (the version 1 + width modulo 6). Bits 2-4 are the zoom and
// bits 5-6 the fuzzy setting of the decoder's public properties.
#include "qrdecode/datablockreader.h"
#include "qrdecode/decorder.h"

#include <cstdlib>

namespace {
constexpr int kMaxSide = 400;
constexpr std::size_t kHeaderBytes = 5;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < kHeaderBytes)
        return 0;
    const int flags = data[0];
    const int width = ((data[1] << 8) | data[2]) % (kMaxSide + 1);
    const int height = ((data[3] << 8) | data[4]) % (kMaxSide + 1);
    const std::uint8_t *bits = data + kHeaderBytes;
    const int entry = flags & 3;
    if (entry >= 2) {
        vexa::TIntegers codewords(bits, data + size);
        vexa::TDataBlockReader parser(codewords, 1 + width % 6);
        (void)parser.Parse();
        return 0;
    }
    const std::size_t bitCount = (size - kHeaderBytes) * 8;

    vexa::TPlaneBoolean plane(width, height, 0);
    std::size_t bit = 0;
    for (int y = 0; y < height && bit < bitCount; ++y)
        for (int x = 0; x < width && bit < bitCount; ++x, ++bit)
            plane.Set(x, y, (bits[bit / 8] >> (7 - bit % 8)) & 1);

    vexa::TDecorder decorder;
    decorder.ImageReader().SetZoom((flags >> 2) & 7);
    decorder.ImageReader().FinderPattern().SetGroupingFactor(vexa::TFinderPattern::DefaultGroupingFactor
                                                             + ((flags >> 5) & 3));
    QByteArray text;
    const vexa::QrDecodeStatus code =
        entry == 1 ? decorder.DecodeMatrix(plane, text) : decorder.Decode(plane, text);
    // Text only with success; a failure keeps to the decoder's codes.
    if (code != vexa::QrDecodeStatus::Success && !text.isEmpty())
        std::abort();
    return 0;
}
