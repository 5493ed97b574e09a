/*
 * Builds a reproducible set of synthetic scans of a 21-module version 1 QR symbol. For each case,
 * MakeScanSet seeds a Random, draws a Recipe and gets the module matrix from one of two encoders.
 * It then lays text, the symbol and specks onto a page-sized ink Plane, and Scan turns that ink
 * into grey levels under uneven light, blurs it, adds noise and encodes the region as JPEG. Frames
 * cover only a hand-drawn box around the symbol, while pages cover the whole sheet. WriteScanSet
 * stores each JPEG plus an index of names, kinds and contents.
 */
#include "scanset.h"

#include "cover/qrencode/qrencoder.h"
#include "qrsymbols.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <random>

namespace qrtest {

namespace {

// Page size in pixels; kModules is the width of a version 1 symbol, and kQuietZone is measured in
// modules.
constexpr int kPageWidth = 1654; // A4 at 200 dpi
constexpr int kPageHeight = 2339;
constexpr int kModules = 21;
constexpr int kQuietZone = 4;

// Uniform and normal numbers written out here, so the set is the same with
// every standard library.
class Random {
public:
    explicit Random(unsigned seed) : engine_(seed) {}
    // The engine yields values in [0, 2^32), so dividing by 2^32 gives [0, 1) and the result lies
    // in [low, high).
    double Uniform(double low, double high) { return low + (high - low) * (engine_() / 4294967296.0); }
    // Returns 0 to n-1 by modulo, so n must be positive.
    int Below(int n) { return static_cast<int>(engine_() % static_cast<unsigned>(n)); }
    double Normal()
    {
        // Box-Muller transform; adding 1 and dividing by 2^32 + 1 keeps u in (0, 1], so log(u)
        // stays finite.
        const double u = (engine_() + 1.0) / 4294967297.0;
        const double v = engine_() / 4294967296.0;
        return std::sqrt(-2.0 * std::log(u)) * std::cos(2.0 * M_PI * v);
    }
    unsigned Bits() { return engine_(); }

private:
    std::mt19937 engine_;
};

// A module matrix, row-major, 1 = dark.
using Matrix = std::vector<std::uint8_t>;

// Encodes as version 1, level 0, byte mode. Any status but Ok yields an empty matrix, which makes
// MakeScanSet abandon the whole set.
Matrix FromOurEncoder(const QByteArray &content)
{
    vexa::qrencode::QrEncoder encoder;
    vexa::qrencode::SymbolOptions options;
    options.version = 1;
    options.level = 0;
    options.mode = 2; // bytes, as the cover sheet writes the number
    const auto *bytes = reinterpret_cast<const std::uint8_t *>(content.constData());
    if (encoder.Encode({bytes, static_cast<std::size_t>(content.size())}, options) != vexa::qrencode::EncodeStatus::Ok)
        return {};
    Matrix m(kModules * kModules);
    for (int r = 0; r < kModules; ++r)
        for (int c = 0; c < kModules; ++c)
            m[r * kModules + c] = encoder.Dark(r, c) ? 1 : 0;
    return m;
}

// Runs the qrencode tool through QrencodeMatrix for version 1, level L, 8-bit data. A plane of any
// size other than 21 by 21 gives an empty matrix.
Matrix FromQrencodeTool(const QByteArray &content)
{
    const vexa::TPlaneBoolean plane = QrencodeMatrix({"-v", "1", "-l", "L", "-8"}, content);
    if (plane.Width() != kModules || plane.Height() != kModules)
        return {};
    Matrix m(kModules * kModules);
    for (int y = 0; y < kModules; ++y)
        for (int x = 0; x < kModules; ++x)
            m[y * kModules + x] = plane.Get(x, y);
    return m;
}

// A plane of floats, row-major.
struct Plane {
    int width = 0;
    int height = 0;
    std::vector<float> v;
    Plane(int w, int h, float fill) : width(w), height(h), v(static_cast<std::size_t>(w) * h, fill) {}
    // No bounds check; every caller clamps or intersects its coordinates with the plane first.
    float &at(int x, int y) { return v[static_cast<std::size_t>(y) * width + x]; }
};

// Where the symbol lies: module (u, v) is at centre + turn((u - 10.5) m, (v - 10.5) m).
struct Placement {
    double cx = 0, cy = 0, module = 4, degrees = 0;
    // Rotates the module offset from the symbol centre by degrees about (cx, cy). With module 4
    // and degrees 90, u = 21 and v = 10.5 give dx = 42 and dy = 0, so the point is (cx, cy + 42).
    QPointF At(double u, double v) const
    {
        const double a = degrees * M_PI / 180.0;
        const double dx = (u - kModules / 2.0) * module;
        const double dy = (v - kModules / 2.0) * module;
        return {cx + dx * std::cos(a) - dy * std::sin(a), cy + dx * std::sin(a) + dy * std::cos(a)};
    }
    // The inverse: module coordinates of a page point.
    void ModuleOf(double x, double y, double &u, double &v) const
    {
        const double a = degrees * M_PI / 180.0;
        const double dx = x - cx;
        const double dy = y - cy;
        // Applies the transposed rotation, which exactly undoes At, then shifts back so that
        // module coordinates run from 0 to 21.
        u = (dx * std::cos(a) + dy * std::sin(a)) / module + kModules / 2.0;
        v = (-dx * std::sin(a) + dy * std::cos(a)) / module + kModules / 2.0;
    }
    // Bounding box of the symbol with `margin` modules around it.
    QRectF Bounds(double margin) const
    {
        // Boxes the four rotated corners, so a symbol turned by 45 degrees gets a box about 1.41
        // times as wide.
        QPolygonF corners;
        for (auto [u, v] : {std::pair{-margin, -margin}, {kModules + margin, -margin},
                            {kModules + margin, kModules + margin}, {-margin, kModules + margin}})
            corners << At(u, v);
        return corners.boundingRect();
    }
};

// Ink coverage of the symbol, 4 x 4 samples per pixel.
void DrawSymbol(Plane &ink, const Matrix &m, const Placement &p)
{
    // Adds half a module of slack and clips to the plane; samples that land outside the 21 by 21
    // grid are skipped below anyway.
    const QRect box = p.Bounds(0.5).toAlignedRect().intersected(QRect(0, 0, ink.width, ink.height));
    for (int y = box.top(); y <= box.bottom(); ++y) {
        for (int x = box.left(); x <= box.right(); ++x) {
            int dark = 0;
            for (int sy = 0; sy < 4; ++sy) {
                for (int sx = 0; sx < 4; ++sx) {
                    double u = 0, v = 0;
                    // Sample centres sit at 1/8, 3/8, 5/8 and 7/8 of the pixel on each axis.
                    p.ModuleOf(x + (sx + 0.5) / 4, y + (sy + 0.5) / 4, u, v);
                    // Both coordinates are known to be non-negative here, so the int casts floor
                    // them to a module index.
                    if (u >= 0 && v >= 0 && u < kModules && v < kModules
                        && m[static_cast<int>(v) * kModules + static_cast<int>(u)])
                        ++dark;
                }
            }
            // Coverage is the dark fraction, so 6 of 16 samples gives 0.375; max keeps any darker
            // ink already there.
            if (dark)
                ink.at(x, y) = std::max(ink.at(x, y), dark / 16.0f);
        }
    }
}

// Lines of text and a rule or two, kept off the symbol and its margin.
void DrawText(Plane &ink, const QRectF &keepClear, const QRect &region, Random &random, const QByteArray &number)
{
    // Every %1 in these lines is replaced with the case's number.
    static const char *const kLines[] = {
        "カルテ表紙", "患者番号  %1", "氏名  見本 太郎", "生年月日  昭和45年 6月 7日", "診療科  内科",
        "外来診療録 2024年5月31日", "主訴: 咳嗽、発熱 (見本)", "処方: 見本の記載 1日3回 毎食後",
        "HP0001_%1_1.pdf", "検査結果  血液検査 (見本)", "備考  -- 0123456789 --",
    };
    // Text is rendered on a full-page white image, and only pixels inside region are copied into
    // ink afterwards.
    QImage text(ink.width, ink.height, QImage::Format_RGB32);
    text.fill(Qt::white);
    QPainter painter(&text);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(Qt::black);
    QFont font(QStringLiteral("Noto Sans CJK JP"));
    // The first baseline falls at 140 to 199 px, and lines then step 70 to 159 px apart until 120
    // px above the bottom.
    for (int y = 140 + random.Below(60); y < ink.height - 120; y += 70 + random.Below(90)) {
        font.setPixelSize(24 + random.Below(22));
        painter.setFont(font);
        const QString line =
            QString::fromUtf8(kLines[random.Below(std::size(kLines))]).replace(QLatin1String("%1"), QString::fromLatin1(number));
        const int x = 120 + random.Below(700);
        QRectF where = painter.fontMetrics().boundingRect(line).translated(x, y);
        // One time in five, a 4 px high rule 300 to 899 px long is drawn instead of text.
        if (random.Below(5) == 0) {
            where = QRectF(x, y - 2, 300 + random.Below(600), 4);
            if (!where.intersects(keepClear))
                painter.fillRect(where, Qt::black);
            continue;
        }
        // Text must stay 8 px clear of keepClear; if its box comes closer, the line is dropped
        // rather than moved.
        if (!where.adjusted(-8, -8, 8, 8).intersects(keepClear))
            painter.drawText(x, y, line);
    }
    painter.end();
    const QRect inside = region.intersected(text.rect());
    // Darkness is (255 - grey) / 255, merged with max so that it never lightens existing ink.
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        const QRgb *row = reinterpret_cast<const QRgb *>(text.constScanLine(y));
        for (int x = inside.left(); x <= inside.right(); ++x)
            if (const int g = qGray(row[x]); g < 255)
                ink.at(x, y) = std::max(ink.at(x, y), (255 - g) / 255.0f);
    }
}

// Separable Gaussian blur.
void Blur(Plane &plane, double sigma)
{
    // The radius is 3 sigma rounded up, so sigma 0.6 gives ceil(1.8) = 2 and a 5-tap kernel. Sigma
    // must be positive, because it divides.
    const int radius = static_cast<int>(std::ceil(3 * sigma));
    std::vector<float> kernel(2 * radius + 1);
    float sum = 0;
    for (int i = -radius; i <= radius; ++i)
        sum += kernel[i + radius] = static_cast<float>(std::exp(-i * i / (2 * sigma * sigma)));
    // The kernel is normalised to sum to 1, so flat areas keep their level.
    for (float &k : kernel)
        k /= sum;
    // The horizontal pass writes into tmp, so the vertical pass reads finished rows rather than
    // values still being overwritten.
    Plane tmp = plane;
    // At the plane edges, coordinates are clamped, which repeats the border pixels.
    auto clampX = [&](int x) { return std::clamp(x, 0, plane.width - 1); };
    auto clampY = [&](int y) { return std::clamp(y, 0, plane.height - 1); };
    for (int y = 0; y < plane.height; ++y)
        for (int x = 0; x < plane.width; ++x) {
            float s = 0;
            for (int i = -radius; i <= radius; ++i)
                s += kernel[i + radius] * plane.at(clampX(x + i), y);
            tmp.at(x, y) = s;
        }
    for (int y = 0; y < plane.height; ++y)
        for (int x = 0; x < plane.width; ++x) {
            float s = 0;
            for (int i = -radius; i <= radius; ++i)
                s += kernel[i + radius] * tmp.at(x, clampY(y + i));
            plane.at(x, y) = s;
        }
}

// Each case's scan settings: module in pixels per module, blur as Gaussian sigma, noise as the
// standard deviation in grey levels, ink and paper as grey levels, quality as JPEG quality.
struct Recipe {
    bool ourEncoder = true;
    double module = 4;
    double degrees = 0;
    double blur = 0.6;
    double noise = 4;
    int specks = 2;
    double light = 0; // how much darker the far side of the sheet is
    double lightAngle = 0;
    int quality = 75;
    bool grey = true;
    double ink = 30;
    double paper = 240;
};

// The scanner's view of a region of the sheet: ink to levels under the
// light, blur, noise, JPEG.
QByteArray Scan(const Plane &ink, const QRect &region, const Recipe &r, Random &random, QImage &readBack)
{
    // Six pixels covers the largest blur radius MakeScanSet draws, ceil(3 * 1.0) = 3. At the page
    // edge outer is clipped, and Blur clamps instead.
    const int border = 6; // blur needs pixels around the region
    const QRect outer = region.adjusted(-border, -border, border, border).intersected(QRect(0, 0, ink.width, ink.height));
    Plane levels(outer.width(), outer.height(), 0);
    const double ca = std::cos(r.lightAngle);
    const double sa = std::sin(r.lightAngle);
    for (int y = 0; y < outer.height(); ++y)
        for (int x = 0; x < outer.width(); ++x) {
            // Position runs from -0.5 to 0.5 across the whole sheet, so the shading depends on
            // where the region sits on the page.
            const double px = (outer.left() + x) / double(kPageWidth) - 0.5;
            const double py = (outer.top() + y) / double(kPageHeight) - 0.5;
            // At the page centre with light 0.2 the factor is 1 - 0.2 * 0.5 = 0.9. Points along
            // lightAngle get darker, and at far corners the factor can slightly exceed 1.
            const double light = 1.0 - r.light * (0.5 + px * ca + py * sa);
            const double cover = ink.v[static_cast<std::size_t>(outer.top() + y) * ink.width + outer.left() + x];
            // Coverage interpolates from paper to ink: paper 240, ink 30 and cover 0.5 give 135
            // before the light factor.
            levels.at(x, y) = static_cast<float>(light * (r.paper - cover * (r.paper - r.ink)));
        }
    Blur(levels, r.blur);
    // Sensor noise drawn from a table of normal numbers: a whole page of
    // them one by one would take seconds.
    std::vector<double> normals(4096);
    // Changing the table size or the order of draws changes every later random value in the case.
    for (double &n : normals)
        n = r.noise * random.Normal();
    QImage image(region.size(), QImage::Format_RGB32);
    for (int y = 0; y < region.height(); ++y) {
        QRgb *row = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < region.width(); ++x) {
            // Each pixel picks a table entry at random, offset by the border so the region lines
            // up inside levels.
            const double v = levels.at(region.left() - outer.left() + x, region.top() - outer.top() + y)
                             + normals[random.Bits() % normals.size()];
            // Rounded and clamped to 0 to 255, so strong noise saturates instead of wrapping.
            const int g = std::clamp(static_cast<int>(std::lround(v)), 0, 255);
            // Colour scans see the paper a little yellow.
            row[x] = r.grey ? qRgb(g, g, g) : qRgb(g, std::max(0, g - 3), std::max(0, g - 10));
        }
    }
    // Grey recipes are converted to 8-bit greyscale before encoding.
    if (r.grey)
        image = image.convertToFormat(QImage::Format_Grayscale8);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", r.quality);
    // readBack is decoded from the JPEG bytes, so it carries the same compression loss a decoder
    // will see.
    readBack = QImage::fromData(jpeg, "JPG");
    return jpeg;
}

// A few specks of dust or toner over the region.
void Specks(Plane &ink, const QRectF &region, int count, Random &random)
{
    // Centres are uniform over the region and radii range from 0.6 to 1.8 px. The loop covers a
    // square one pixel past the radius, skipping pixels off the plane.
    for (int s = 0; s < count; ++s) {
        const double cx = random.Uniform(region.left(), region.right());
        const double cy = random.Uniform(region.top(), region.bottom());
        const double radius = random.Uniform(0.6, 1.8);
        for (int y = static_cast<int>(cy - radius - 1); y <= cy + radius + 1; ++y)
            for (int x = static_cast<int>(cx - radius - 1); x <= cx + radius + 1; ++x) {
                if (x < 0 || y < 0 || x >= ink.width || y >= ink.height)
                    continue;
                const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
                // Coverage falls off linearly over the rim: with radius 1.0, a pixel centre at
                // distance 1.2 gets 0.3.
                const float cover = static_cast<float>(std::clamp(radius + 0.5 - d, 0.0, 1.0));
                ink.at(x, y) = std::max(ink.at(x, y), cover);
            }
    }
}

// The turn of case i: a few degrees, 30 or 45 degrees either way, or a
// quarter turn and a few degrees.
double TurnOf(int i, Random &random)
{
    // few is drawn before the switch in every case, so the first draw never depends on i; for
    // example, i = 9 gives 9 % 6 = 3 and a turn of 90 + few.
    const double few = random.Uniform(-4, 4);
    switch (i % 6) {
    case 0: return few;
    case 1: return (random.Below(2) ? 30 : -30) + random.Uniform(-1, 1);
    case 2: return (random.Below(2) ? 45 : -45) + random.Uniform(-1, 1);
    case 3: return 90 + few;
    case 4: return 180 + few;
    default: return 270 + few;
    }
}

} // namespace

std::vector<ScanCase> MakeScanSet(const ScanSetOptions &options)
{
    std::vector<ScanCase> set;
    // Cases are ordered with all frames first and then all pages.
    const int total = options.frames + options.pages;
    for (int i = 0; i < total; ++i) {
        const bool page = i >= options.frames;
        const int k = page ? i - options.frames : i; // index within its half
        const int count = page ? options.pages : options.frames;
        // Each half is the same whether the other is made or not.
        Random random(options.seed + 7919u * static_cast<unsigned>(k) + (page ? 104729u : 0u));

        Recipe r;
        // Cases alternate encoders by k, and the tool-made matrices serve as a cross-check.
        r.ourEncoder = k % 2 == 0;
        // Module sizes spread evenly over 2.5 to 6 pixels.
        r.module = 2.5 + 3.5 * (k + random.Uniform(0, 1)) / count;
        r.degrees = TurnOf(k, random);
        r.blur = random.Uniform(0.4, 1.0);
        r.noise = random.Uniform(2, 8);
        r.specks = random.Below(6);
        // Every third case gets uneven light; grey is false only when k % 4 == 1.
        r.light = k % 3 == 0 ? random.Uniform(0.05, 0.25) : 0;
        r.lightAngle = random.Uniform(0, 2 * M_PI);
        r.quality = 50 + random.Below(41);
        r.grey = k % 4 != 1;
        r.ink = random.Uniform(15, 60);
        r.paper = random.Uniform(215, 250);

        ScanCase c;
        c.page = page;
        c.name = QStringLiteral("%1%2").arg(page ? "page" : "frame").arg(k, 2, 10, QLatin1Char('0'));
        // Content is a decimal number from 1 to 99999999.
        c.content = QByteArray::number(1 + random.Below(99999999));
        const Matrix matrix = r.ourEncoder ? FromOurEncoder(c.content) : FromQrencodeTool(c.content);
        // A single failed encode discards all cases made so far.
        if (matrix.empty())
            return {};

        Placement p;
        p.module = r.module;
        p.degrees = r.degrees;
        // Reach is the half-diagonal of the symbol plus its quiet zone and two modules. For module
        // 4 it is 16.5 * 4 * 1.414, about 93 px, and even at 6 px it stays under 400, so the range
        // below is never empty.
        const double reach = (kModules / 2.0 + kQuietZone + 2) * r.module * std::sqrt(2.0);
        if (!page || k % 2 == 0) {
            // Where the cover layout puts it, near the upper left.
            p.cx = random.Uniform(120 + reach, 520);
            p.cy = random.Uniform(120 + reach, 520);
        } else {
            // Odd-numbered pages may place the symbol anywhere, at least reach + 20 px from each
            // edge.
            p.cx = random.Uniform(reach + 20, kPageWidth - reach - 20);
            p.cy = random.Uniform(reach + 20, kPageHeight - reach - 20);
        }
        QRect region(0, 0, kPageWidth, kPageHeight);
        if (!page) {
            // The operator's frame: the symbol, its margin and a little more
            // on each side, as a hand draws it.
            const QRectF symbol = p.Bounds(0);
            const double m = r.module;
            region = QRectF(QPointF(symbol.left() - m * random.Uniform(kQuietZone, kQuietZone + 5),
                                    symbol.top() - m * random.Uniform(kQuietZone, kQuietZone + 5)),
                            QPointF(symbol.right() + m * random.Uniform(kQuietZone, kQuietZone + 5),
                                    symbol.bottom() + m * random.Uniform(kQuietZone, kQuietZone + 5)))
                         .toAlignedRect()
                         .intersected(region);
        }
        // Every case starts from a fresh blank page.
        Plane ink(kPageWidth, kPageHeight, 0);
        // Text is kept off the symbol plus one module beyond its quiet zone, and drawn slightly
        // past region so the blur border sees it.
        DrawText(ink, p.Bounds(kQuietZone + 1), region.adjusted(-8, -8, 8, 8), random, c.content);
        DrawSymbol(ink, matrix, p);
        // Pages get four times as many specks, and specks may land on the symbol.
        Specks(ink, QRectF(region), page ? 4 * r.specks : r.specks, random);
        c.jpeg = Scan(ink, region, r, random, c.image);
        // The outer corners of the 21-module grid, converted to pixel coordinates within the
        // scanned region.
        for (auto [u, v] : {std::pair{0.0, 0.0}, {21.0, 0.0}, {21.0, 21.0}, {0.0, 21.0}})
            c.corners << p.At(u, v) - QPointF(region.topLeft());
        // A one-line summary of the case's settings, matching the values actually used, including
        // the multiplied speck count for pages.
        c.recipe = QStringLiteral("%1 %2 encoder, %3 px/module, turned %4, blur %5, noise %6, %7 specks, light %8, "
                                  "JPEG %9 %10")
                       .arg(c.name, r.ourEncoder ? "our" : "qrencode")
                       .arg(r.module, 0, 'f', 2)
                       .arg(r.degrees, 0, 'f', 1)
                       .arg(r.blur, 0, 'f', 2)
                       .arg(r.noise, 0, 'f', 1)
                       .arg(page ? 4 * r.specks : r.specks)
                       .arg(r.light, 0, 'f', 2)
                       .arg(r.quality)
                       .arg(r.grey ? "grey" : "colour");
        set.push_back(std::move(c));
    }
    return set;
}

// mkpath(".") creates the folder and any missing parents. index.tsv holds a tab-separated name,
// kind and content for each case.
bool WriteScanSet(const std::vector<ScanCase> &set, const QString &folder)
{
    QDir dir(folder);
    if (!dir.mkpath(QStringLiteral(".")))
        return false;
    QFile index(dir.filePath(QStringLiteral("index.tsv")));
    if (!index.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    for (const ScanCase &c : set) {
        QFile file(dir.filePath(c.name + QStringLiteral(".jpg")));
        // A short write counts as failure, and the function stops at the first failure, leaving
        // any files already written in place.
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(c.jpeg) != c.jpeg.size())
            return false;
        index.write(c.name.toUtf8() + '\t' + (c.page ? "page" : "frame") + '\t' + c.content + '\n');
    }
    // Returns the result of flushing the index; the file closes when index goes out of scope.
    return index.flush();
}

} // namespace qrtest
