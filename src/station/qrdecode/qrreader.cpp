#include "qrdecode/qrreader.h"

#include "qrdecode/zxingreader.h"

#include <algorithm>
#include <cmath>

namespace vexa {

QrPixelView SubView(const QrPixelView &view, const QrSymbolReader::Area &area)
{
    QrPixelView sub = view;
    sub.data = view.data + static_cast<std::ptrdiff_t>(area.y) * view.stride
               + static_cast<std::ptrdiff_t>(area.x) * QrPixelView::BytesPerPixel(view.format);
    sub.width = area.width;
    sub.height = area.height;
    return sub;
}

namespace {

QrReading FromZxing(const QrZxingSymbol &symbol, double dx, double dy)
{
    QrReading reading;
    reading.engine = QrEngine::Zxing;
    reading.bytes = symbol.bytes;
    for (int i = 0; i < 4; ++i)
        reading.corners[i] = {symbol.corners[i].x + dx, symbol.corners[i].y + dy};
    return reading;
}

} // namespace

QrReading QrSymbolReader::ReadFrame(const QrPixelView &frame)
{
    QrReading reading;
    if (ours_.Decode(frame)) {
        reading.engine = QrEngine::Ours;
        reading.bytes = ours_.DecodedBytes();
        reading.corners = ours_.Result().corners;
    } else if (secondEngine_) {
        // Two symbols in one frame are refused by both engines alike.
        const std::vector<QrZxingSymbol> found = QrZxingReader::Read(frame, 2);
        if (found.size() == 1)
            reading = FromZxing(found.front(), 0, 0);
    }
    reading.ours = ours_.Result();
    return reading;
}

QrSymbolReader::Area QrSymbolReader::Neighbourhood(const QrFinder &ul, const QrFinder &ur, const QrFinder &dl,
                                                   double moduleSize, int pageWidth, int pageHeight)
{
    // The finder centres lie 3.5 modules inside the symbol's corners; the
    // fourth corner is where the other three put it.
    const QrPointF lr{ur.centre.x + dl.centre.x - ul.centre.x, ur.centre.y + dl.centre.y - ul.centre.y};
    double left = std::min({ul.centre.x, ur.centre.x, dl.centre.x, lr.x});
    double right = std::max({ul.centre.x, ur.centre.x, dl.centre.x, lr.x});
    double top = std::min({ul.centre.y, ur.centre.y, dl.centre.y, lr.y});
    double bottom = std::max({ul.centre.y, ur.centre.y, dl.centre.y, lr.y});
    // 3.5 modules to the corner at any turn (5 along a diagonal), a quiet
    // zone of 4 and as much again.
    const double margin = (5 + 8) * moduleSize;
    const int x0 = static_cast<int>(std::max(0.0, std::floor(left - margin)));
    const int y0 = static_cast<int>(std::max(0.0, std::floor(top - margin)));
    const int x1 = static_cast<int>(std::min<double>(pageWidth, std::ceil(right + margin)));
    const int y1 = static_cast<int>(std::min<double>(pageHeight, std::ceil(bottom + margin)));
    return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

std::vector<QrSymbolReader::Candidate> QrSymbolReader::Candidates(const TPlaneBoolean &plane, double scaleUp,
                                                                  std::size_t *patterns) const
{
    const TImageReader &reader = ours_.Decorder().ImageReader();
    const int exponent = std::max(1, TImageReader::ScaleExponent(plane.Width(), plane.Height(), reader.Zoom()));
    std::vector<QrFinder> found =
        TFinderPattern::FindAll(plane, std::int64_t(1) << exponent, reader.FinderPattern().GroupingFactor());
    *patterns = found.size();
    // To page pixels: pixel i of the plane covers page pixels scaleUp i to
    // scaleUp (i + 1).
    for (QrFinder &f : found) {
        f.centre = {f.centre.x * scaleUp, f.centre.y * scaleUp};
        f.widthH *= scaleUp;
        f.widthV *= scaleUp;
    }
    // Every three finders placed as one symbol's, top to bottom. Text can
    // make a few patterns of its own; a page of them is no cover.
    constexpr std::size_t kMostPatterns = 40;
    const std::size_t count = std::min(found.size(), kMostPatterns);
    std::vector<Candidate> candidates;
    for (std::size_t i = 0; i < count; ++i)
        for (std::size_t j = i + 1; j < count; ++j)
            for (std::size_t k = j + 1; k < count; ++k) {
                const QrFinder three[3] = {found[i], found[j], found[k]};
                const TFinderPattern::Roles roles =
                    TFinderPattern::AssignRoles({three[0].centre, three[1].centre, three[2].centre});
                if (roles.ul < 0 || !TFinderPattern::Plausible(three[roles.ul], three[roles.ur], three[roles.dl]))
                    continue;
                candidates.push_back({three[roles.ul], three[roles.ur], three[roles.dl],
                                      TFinderPattern::ModuleSize(three[roles.ul], three[roles.ur], three[roles.dl])});
            }
    std::stable_sort(candidates.begin(), candidates.end(), [](const Candidate &a, const Candidate &b) {
        return std::min({a.ul.centre.y, a.ur.centre.y, a.dl.centre.y})
               < std::min({b.ul.centre.y, b.ur.centre.y, b.dl.centre.y});
    });
    return candidates;
}

QrReading QrSymbolReader::SearchPage(const QrPixelView &page)
{
    areas_.clear();
    QrReading reading;
    // Until a neighbourhood is read: no symbol anywhere.
    reading.ours.code = QrDecodeStatus::NoFinderPatterns;
    reading.ours.message = TDecorder::MessageOf(int(QrDecodeStatus::NoFinderPatterns));
    if (!page.Valid())
        return reading;
    TFrontImage front;
    front.SetOffset(ours_.Offset());
    std::size_t patternsSeen = 0;
    // First at half the resolution, which finds the finders of all but the
    // smallest modules in a quarter of the time; then at full resolution.
    // Each neighbourhood found is read from the page itself.
    for (const bool half : {true, false}) {
        TPlaneGrey grey;
        TPlaneBoolean binary;
        if (!(half ? TFrontImage::GreyscaleHalf(page, grey) : TFrontImage::Greyscale(page, grey))
            || !front.BinariseLocal(grey, binary))
            continue;
        grey = TPlaneGrey();
        std::size_t patterns = 0;
        const std::vector<Candidate> candidates = Candidates(binary, half ? 2.0 : 1.0, &patterns);
        patternsSeen += patterns;
        for (const Candidate &c : candidates) {
            const Area area = Neighbourhood(c.ul, c.ur, c.dl, c.module, page.width, page.height);
            if (area.width < 4 || area.height < 4)
                continue;
            // A neighbourhood read once is not read again.
            if (std::find(areas_.begin(), areas_.end(), area) != areas_.end())
                continue;
            areas_.push_back(area);
            QrReading near = ReadFrame(SubView(page, area));
            if (near.Ok()) {
                for (QrPointF &p : near.corners)
                    p = {p.x + area.x, p.y + area.y};
                return near;
            }
            reading.ours = near.ours;
        }
    }
    if (secondEngine_ && (secondOnBarePages_ || patternsSeen > 0)) {
        const std::vector<QrZxingSymbol> symbols = QrZxingReader::Read(page, 1);
        if (!symbols.empty()) {
            QrReading whole = FromZxing(symbols.front(), 0, 0);
            whole.ours = reading.ours;
            return whole;
        }
    }
    return reading;
}

} // namespace vexa
