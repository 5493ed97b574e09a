/*
 * Each piece of the data is encoded in turn into one shared encoder, and its outcome is recorded
 * in report_. A plain-text bitmap is built from successive encodes, and dark modules are written
 * straight into 32-bit pixel rows. Each Encode replaces the symbol that Encoder() holds, so it is
 * read right after that piece's Encode.
 */
#include "cover/qrsymbols.h"

#include <algorithm>

namespace vexa {

bool QrSymbolEncoder::Encode(const QrSymbolSet &symbols, int s)
{
    const qrencode::PieceTable &pieces = symbols.pieces;
    // Piece s runs from offset[s - 1] to offset[s]. With offsets 0, 120 and 250, piece 2 is bytes
    // 120 to 249.
    const int begin = pieces.offset[s - 1];
    const int end = pieces.offset[s];
    if (end - begin > qrencode::kMaxPieceBytes || begin < 0 || end > int(symbols.data.size()) || end < begin) {
        report_.status = qrencode::EncodeStatus::PieceTooLong;
        return false;
    }
    qrencode::AppendHeader header;
    const bool joined = symbols.mode == qrConnect;
    if (joined) {
        header.index = s - 1;
        // Joined symbols carry a zero-based index, with the last index as total: piece 2 of 3 has
        // index 1 and total 2.
        header.total = pieces.count - 1;
        header.parity = static_cast<std::uint8_t>(pieces.parity);
    }
    const std::span<const std::uint8_t> piece = symbols.data.subspan(size_t(begin), size_t(end - begin));
    report_.status = encoder_.Encode(piece, symbols.options, joined ? &header : nullptr);
    if (report_.status != qrencode::EncodeStatus::Ok)
        return false;
    report_.maskUsed = encoder_.MaskUsed();
    // A mode is kept only when the encoder reports one; otherwise modeUsed keeps an earlier
    // symbol's mode.
    if (encoder_.LastMode() >= 0)
        report_.modeUsed = encoder_.LastMode();
    return true;
}

QStringList QrSymbolEncoder::TextBitmap(const QrSymbolSet &symbols, int version, int pxmag)
{
    StartReport();
    QStringList pbm;
    pbm << QStringLiteral("P1");
    static const char *const kModeNames[] = {"Single Mode (Count = ", "Connect Mode (Count = ",
                                             "Plus Mode (Count = "};
    pbm << QString::fromLatin1(kModeNames[symbols.mode]) + QString::number(symbols.count) + QLatin1Char(')');
    // One symbol with a four-module quiet zone on each side: version 1 at 1 pixel a module is 29
    // by 29.
    const int w = (4 * version + 17 + 8) * pxmag;
    pbm << QStringLiteral("%1 %1").arg(w);
    const int quiet = 4 * pxmag;
    QString light;
    for (int i = 0; i < w; ++i)
        light += QStringLiteral(" 0");
    QString margin;
    for (int i = 0; i < quiet; ++i)
        margin += QStringLiteral(" 0");
    // This runs over pieces.count and stops at the first piece that cannot be encoded, keeping the
    // rows already listed.
    for (int s = 1; s <= symbols.pieces.count; ++s) {
        if (!Encode(symbols, s))
            break;
        pbm << QString() << QString();
        for (int i = 0; i < quiet; ++i)
            pbm << light;
        const int n = encoder_.Modules();
        for (int r = 0; r < n; ++r) {
            QString line = margin;
            for (int c = 0; c < n; ++c) {
                const QString token = encoder_.Dark(r, c) ? QStringLiteral(" 1") : QStringLiteral(" 0");
                for (int p = 0; p < pxmag; ++p)
                    line += token;
            }
            line += margin;
            // Each module row is repeated pxmag times, so every module becomes pxmag by pxmag text
            // pixels.
            for (int p = 0; p < pxmag; ++p)
                pbm << line;
        }
        for (int i = 0; i < quiet; ++i)
            pbm << light;
    }
    return pbm;
}

void FillRaster(const QrRasterView &view, int left, int top, int width, int height, std::uint32_t pixel)
{
    const int x0 = std::max(left, 0);
    const int y0 = std::max(top, 0);
    const int x1 = std::min(left + width, view.width);
    const int y1 = std::min(top + height, view.height);
    // The rectangle is clipped to the view: left -3 with width 10 in a 5-pixel view fills columns
    // 0 to 4, and an empty clip writes nothing.
    if (x0 >= x1 || y0 >= y1)
        return;
    for (int y = y0; y < y1; ++y) {
        std::uint32_t *line = view.pixels + std::ptrdiff_t(y) * view.stride;
        std::fill(line + x0, line + x1, pixel);
    }
}

void DrawModules(const QrRasterView &view, const qrencode::QrEncoder &encoder, int left, int top, int pxmag,
                 std::uint32_t pixel)
{
    // Straight into the pixel rows: one run of dark modules is one
    // rectangle of pixels.
    ForEachDarkRun(encoder, [&](int row, int column, int length) {
        FillRaster(view, left + column * pxmag, top + row * pxmag, length * pxmag, pxmag, pixel);
    });
}

} // namespace vexa
