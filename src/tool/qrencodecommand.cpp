/*
 * Implements qr-encode without Qt's GUI module. runQrEncodeCommand parses the options, converts
 * the text to CP932, splits and checks it into pieces, and encodes one symbol with the chosen
 * version, level, mode and mask. The symbol becomes either a text bitmap or a PNG, painted with a
 * quiet zone and written by EncodePng. The bytes then go to the output file or to out.
 */
#include "tool/qrencodecommand.h"

#include "cover/qrencode/qrpieces.h"
#include "cover/qrsymbols.h"
#include "text/cp932.h"
#include "text/wholenumber.h"
#include "tool/pngwriter.h"
#include "tool/toolcommand.h"

#include <QFile>

#include <algorithm>
#include <vector>

namespace vexa::tool {

namespace {

// The fixed modes by number, as --mode names them.
const QLatin1String kModeNames[] = {QLatin1String("numeric"), QLatin1String("alnum"), QLatin1String("byte"),
                                    QLatin1String("kanji")};

// The component's colours (opaque white and black) and the 96 dots per
// inch its bitmaps had on the offscreen screen the command once ran on.
constexpr std::uint32_t kLight = 0xffffffff;
constexpr std::uint32_t kDark = 0xff000000;
// 96 dots per inch divided by 0.0254 metres per inch is about 3779.5, rounded to 3780.
constexpr int kDotsPerMeter = 3780;
// The component's default grid width, against which the piece is checked.
constexpr int kColumns = 16;

// A whole number within the range, or nothing.
std::optional<int> numberIn(const QString &text, int low, int high)
{
    // Both ends are inclusive: numberIn("7", 0, 7) gives 7, while "8" gives nothing.
    const std::optional<std::int32_t> value = text::parseWholeNumber(text);
    if (!value || *value < low || *value > high)
        return std::nullopt;
    return *value;
}

} // namespace

int runQrEncodeCommand(const QStringList &args, QIODevice &out, QIODevice &err)
{
    // The defaults are version 1, level 0 (L), mode and mask -1 for automatic, and modules 2
    // pixels wide.
    int version = 1;
    int level = 0;
    int mode = -1;
    int mask = -1;
    int module = 2;
    bool pbm = false;
    QStringList plain;
    auto bad = [&err] { return writeUsage(err, kQrEncodeUsage[0]); };
    for (int i = 0; i < args.size(); ++i) {
        const QString &arg = args[i];
        const bool takesValue = arg == QLatin1String("--version") || arg == QLatin1String("--level")
                                || arg == QLatin1String("--mode") || arg == QLatin1String("--mask")
                                || arg == QLatin1String("--module");
        if (takesValue) {
            if (i + 1 >= args.size())
                return bad();
            const QString value = args[++i];
            if (arg == QLatin1String("--version")) {
                const auto v = numberIn(value, 1, 40);
                if (!v)
                    return bad();
                version = *v;
            } else if (arg == QLatin1String("--level")) {
                // The size check is needed because indexOf also finds longer values such as "LM"
                // at 0. Lower case is accepted, so "q" gives level 2.
                const int index = QStringLiteral("LMQH").indexOf(value.toUpper());
                if (value.size() != 1 || index < 0)
                    return bad();
                level = index;
            } else if (arg == QLatin1String("--mode")) {
                if (value == QLatin1String("auto")) {
                    mode = -1;
                } else {
                    const auto named = std::find(std::begin(kModeNames), std::end(kModeNames), value);
                    if (named == std::end(kModeNames))
                        return bad();
                    // The mode number is the name's position: numeric 0, alnum 1, byte 2, kanji 3.
                    mode = int(named - std::begin(kModeNames));
                }
            } else if (arg == QLatin1String("--mask")) {
                if (value == QLatin1String("auto")) {
                    mask = -1;
                } else {
                    const auto m = numberIn(value, 0, 7);
                    if (!m)
                        return bad();
                    mask = *m;
                }
            } else {
                const auto m = numberIn(value, 1, 10);
                if (!m)
                    return bad();
                module = *m;
            }
        } else if (arg == QLatin1String("--pbm")) {
            pbm = true;
        } else if (arg.startsWith(QLatin1String("--"))) {
            return bad();
        } else {
            plain << arg;
        }
    }
    // The first plain word is the text and the optional second is the output file. plain.value(1)
    // is empty when there is no second word, which sends the bytes to out.
    if (plain.isEmpty() || plain.size() > 2)
        return bad();
    const QString text = plain[0];
    const QString output = plain.value(1);

    // One symbol, as the QR component cuts and encodes its Code.
    const QByteArray code = text::toCp932(text);
    const qrencode::ConvertedCode converted = qrencode::ConvertCode(
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t *>(code.constData()), size_t(code.size())),
        false);
    qrencode::PieceTable pieces;
    qrencode::SplitPieces(converted.bytes, pieces);
    qrencode::CheckPieces(converted.bytes, kColumns, pieces);
    const QrSymbolSet symbols{converted.bytes, pieces, qrSingle, pieces.count, {version, level, mode, mask}};
    QrSymbolEncoder encoder;
    if (!encoder.Encode(symbols, 1)) {
        // The mode is named only when one was forced and the encoder reports bad data. Otherwise
        // the message blames the size, showing, for example, version 1 at level 0 as 1-L.
        if (mode >= 0 && encoder.Report().status == qrencode::EncodeStatus::BadData)
            writeLine(err, QStringLiteral("qr-encode: the text cannot be written in %1 mode").arg(kModeNames[mode]));
        else
            writeLine(err, QStringLiteral("qr-encode: the text does not fit one symbol of version %1-%2 in this mode")
                               .arg(version)
                               .arg(QLatin1Char("LMQH"[level])));
        return 1;
    }

    QByteArray bytes;
    if (pbm) {
        // The TextBitmap lines are joined with newlines, and one more newline ends the last line.
        bytes = encoder.TextBitmap(symbols, version, module).join(QLatin1Char('\n')).toLatin1() + '\n';
    } else {
        // As the component paints it with Match on: the picture is the
        // symbol with its quiet zone, light, and the dark modules on it.
        const int side = (4 * version + 17 + 8) * module;
        std::vector<std::uint32_t> pixels(std::size_t(side) * std::size_t(side));
        // The stride is counted in pixels and equals the width, since the buffer has no row
        // padding.
        const QrRasterView view{pixels.data(), side, side, side};
        FillRaster(view, 0, 0, side, side, kLight);
        DrawModules(view, encoder.Encoder(), 4 * module, 4 * module, module, kDark);
        const std::optional<QByteArray> png = tool::EncodePng(view, kDotsPerMeter);
        if (!png) {
            writeLine(err, QStringLiteral("qr-encode: the picture could not be made"));
            return 1;
        }
        bytes = *png;
    }
    if (output.isEmpty()) {
        out.write(bytes);
        return 0;
    }
    QFile file(output);
    // A short write or a failed flush counts as a failure, as does a failed open.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size() || !file.flush()) {
        writeLine(err, QStringLiteral("qr-encode: cannot write %1").arg(output));
        return 1;
    }
    return 0;
}

} // namespace vexa::tool
