/*
 * Maps display points to page points through a fixed table of zoom factors, turns images by
 * quarter and half turns, and drives a PageEditor that paints on one RGB32 picture. A press takes
 * a one-step undo copy and starts a stroke. Moves paint pen and eraser segments straight onto the
 * picture, but only update a rubber band or text preview for the other tools. Release draws the
 * shape, stamps the text or picks a colour. Saving either writes a page back over its own file
 * after checks, or writes it beside the file as a new PNG.
 */
#include "intake/pageeditor.h"

#include "files/replacefile.h"
#include "pageimage/pageimage.h"
#include "pageimage/pdfpages.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QPainter>
#include <QPen>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

namespace vexa {

namespace {

// The table is indexed by the clamped step; index 5 holds 1.0, the actual size.
constexpr std::array<double, kMaxZoomStep + 1> kZoomFactors = {0.17, 0.25, 0.35, 0.5, 0.7, 1.0,
                                                               1.4,  2.0,  2.8,  4.0, 5.64};

// Where the line tool takes its points: this many screen pixels left of the
// pointer, so the line starts at the tip of its double-arrow pointer.
constexpr int kLineToolOffset = 10;

} // namespace

int clampZoomStep(int step)
{
    return std::clamp(step, kMinZoomStep, kMaxZoomStep);
}

double zoomFactor(int step)
{
    // Clamping makes out-of-range steps use the nearest end of the table.
    return kZoomFactors[static_cast<std::size_t>(clampZoomStep(step))];
}

QString zoomFactorText(int step)
{
    // Two decimals, so the smallest factor shows as "0.17" and the largest as "5.64".
    return QString::number(zoomFactor(step), 'f', 2);
}

QSize displaySize(const QSize &page, int step)
{
    const double f = zoomFactor(step);
    // The conversion to int truncates: a 101x51 page at 0.5 shows as 50x25.
    return QSize(static_cast<int>(page.width() * f), static_cast<int>(page.height() * f));
}

QPoint pagePoint(const QPoint &display, int step)
{
    const double f = zoomFactor(step);
    // The conversion to int truncates toward zero, also left of or above the page.
    return QPoint(static_cast<int>(display.x() / f), static_cast<int>(display.y() / f));
}

// Height 5 at 0.5 gives 2.5, which rounds to 2. Height 1 at 0.17 rounds to 0, which the max lifts
// to 1, so text never vanishes.
int scaledPixelHeight(int pixelHeight, int step)
{
    // nearbyint rounds halves to even in the default rounding mode.
    const double scaled = std::nearbyint(pixelHeight * zoomFactor(step));
    return std::max(1, static_cast<int>(scaled));
}

const QStringList &lineWidthNames()
{
    // Built once; the returned reference stays valid for the rest of the program.
    static const QStringList names = {QStringLiteral("極細"), QStringLiteral("細線"), QStringLiteral("標準"),
                                      QStringLiteral("太線"), QStringLiteral("極太")};
    return names;
}

QImage TImageUnit::Turned(const QImage &source, Turn turn)
{
    if (source.isNull())
        return {};
    // Images that are not 32-bit are converted to ARGB32, so every pixel can be copied as one
    // QRgb.
    const QImage src = source.depth() == 32 ? source : source.convertToFormat(QImage::Format_ARGB32);
    const int w = src.width();
    const int h = src.height();
    const bool quarter = turn != Turn::Half;
    // A quarter turn swaps width and height. A null result means the source was null or the
    // allocation failed.
    QImage out(quarter ? QSize(h, w) : QSize(w, h), src.format());
    if (out.isNull())
        return {};
    uchar *bits = out.bits();
    const qsizetype stride = out.bytesPerLine();
    // Writes go straight into the output's scan lines, using bytesPerLine as the row stride.
    auto put = [&](int x, int y, QRgb value) { reinterpret_cast<QRgb *>(bits + y * stride)[x] = value; };
    for (int y = 0; y < h; ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(src.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            switch (turn) {
            case Turn::Left90:
                // For a 3x2 source turned left, pixel (0,0) lands at (0,2), the bottom-left of the
                // 2x3 output.
                put(y, w - 1 - x, line[x]);
                break;
            case Turn::Right90:
                // Turned right, pixel (0,0) of a 3x2 source lands at (1,0), the top-right of the
                // output.
                put(h - 1 - y, x, line[x]);
                break;
            case Turn::Half:
                put(w - 1 - x, h - 1 - y, line[x]);
                break;
            }
        }
    }
    // A quarter turn also swaps the horizontal and vertical resolution.
    out.setDotsPerMeterX(quarter ? src.dotsPerMeterY() : src.dotsPerMeterX());
    out.setDotsPerMeterY(quarter ? src.dotsPerMeterX() : src.dotsPerMeterY());
    return out;
}

TextFont defaultTextFont()
{
    QFont font(QStringLiteral("ＭＳ Ｐゴシック"));
    // A 12-pixel size rather than a point size, so the text is the same number of image pixels on
    // every screen.
    font.setPixelSize(12);
    return {font, QColor(Qt::black)};
}

// Corners (5,2) and (1,8) give top-left (1,2) and size 4x6, whichever corner was pressed first.
QRect spannedRect(const QPoint &a, const QPoint &b)
{
    // A QRect of size (dx, dy) is outlined from one corner point to the other.
    return QRect(QPoint(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
                 QSize(std::abs(a.x() - b.x()), std::abs(a.y() - b.y())));
}

void PageEditor::setPicture(const QImage &image)
{
    if (image.isNull()) {
        picture_ = QImage();
    } else if (image.hasAlphaChannel()) {
        // Transparent parts of a page are paper: white.
        QImage flat(image.size(), QImage::Format_RGB32);
        // If the flattened image cannot be allocated, the picture becomes a null image.
        if (!flat.isNull()) {
            flat.fill(Qt::white);
            flat.setDotsPerMeterX(image.dotsPerMeterX());
            flat.setDotsPerMeterY(image.dotsPerMeterY());
            QPainter painter(&flat);
            painter.drawImage(0, 0, image);
        }
        picture_ = flat;
    } else {
        picture_ = image.convertToFormat(QImage::Format_RGB32);
    }
    // A new picture discards the undo copy, any stroke in progress, the rubber band and the text
    // preview.
    undo_ = QImage();
    canUndo_ = false;
    drawing_ = false;
    band_ = {};
    textPreview_.reset();
}

// The picture and its undo copy are kept, but canUndo_ is cleared, so undo does nothing until the
// next edit.
void PageEditor::resetTools()
{
    tool_ = EditTool::Pen;
    colour_ = QColor(Qt::black);
    lineWidth_ = kDefaultLineWidth;
    textFont_ = defaultTextFont();
    drawing_ = false;
    band_ = {};
    textPreview_.reset();
    canUndo_ = false;
}

void PageEditor::setLineWidth(int width)
{
    lineWidth_ = std::clamp(width, kMinLineWidth, kMaxLineWidth);
}

// The undo copy is taken before any tool paints, so undo restores the picture as it was before the
// whole stroke.
void PageEditor::press(const QPoint &display)
{
    if (!hasPicture())
        return;
    undo_ = picture_; // shares the data until the picture is drawn on
    drawing_ = true;
    band_ = {};
    textPreview_.reset();
    press_ = toPage(display);
    switch (tool_) {
    case EditTool::Pen:
    case EditTool::Eraser:
        penAt_ = press_;
        canUndo_ = true;
        break;
    case EditTool::Line:
        // The offset is subtracted from the display point before toPage converts it.
        press_ = toPage(display - QPoint(kLineToolOffset, 0));
        canUndo_ = true;
        break;
    case EditTool::Ellipse:
    case EditTool::Rectangle:
        canUndo_ = true;
        break;
    case EditTool::ColourPicker:
        break;
    case EditTool::Text:
        canUndo_ = true;
        // The text preview is kept in display coordinates, unlike the page points.
        textPreview_ = display;
        break;
    }
}

void PageEditor::move(const QPoint &display)
{
    if (!drawing_)
        return;
    const QPoint at = toPage(display);
    switch (tool_) {
    case EditTool::Pen:
        // Each move paints one segment from the previous point and then advances it, so a stroke
        // is built of joined segments.
        drawSegment(penAt_, at, colour_);
        penAt_ = at;
        break;
    case EditTool::Eraser:
        drawSegment(penAt_, at, Qt::white);
        penAt_ = at;
        break;
    case EditTool::Line:
        // Shape tools only update the rubber band here; nothing is painted until release.
        band_ = {RubberBand::Line, press_, toPage(display - QPoint(kLineToolOffset, 0))};
        break;
    case EditTool::Ellipse:
        band_ = {RubberBand::Ellipse, press_, at};
        break;
    case EditTool::Rectangle:
        band_ = {RubberBand::Rectangle, press_, at};
        break;
    case EditTool::ColourPicker:
        break;
    case EditTool::Text:
        textPreview_ = display;
        break;
    }
}

void PageEditor::release(const QPoint &display)
{
    if (!drawing_)
        return;
    // The stroke and the rubber band end before painting, so a shape is never drawn twice.
    drawing_ = false;
    band_ = {};
    const QPoint at = toPage(display);
    switch (tool_) {
    case EditTool::Pen:
    case EditTool::Eraser:
        break;
    case EditTool::Line:
        drawShape(RubberBand::Line, press_, toPage(display - QPoint(kLineToolOffset, 0)));
        break;
    case EditTool::Ellipse:
        drawShape(RubberBand::Ellipse, press_, at);
        break;
    case EditTool::Rectangle:
        drawShape(RubberBand::Rectangle, press_, at);
        break;
    case EditTool::ColourPicker:
        // A point off the page (only reachable by rounding) keeps the colour.
        if (picture_.rect().contains(press_))
            colour_ = QColor::fromRgb(picture_.pixel(press_));
        break;
    case EditTool::Text:
        textPreview_.reset();
        // Text is stamped at the release point, converted to page coordinates.
        stampText(at);
        break;
    }
}

void PageEditor::undo()
{
    // There is one undo step only: after it, canUndo_ is false until the next edit.
    if (!canUndo_ || undo_.isNull())
        return;
    picture_ = undo_;
    canUndo_ = false;
}

void PageEditor::turn(Turn turn)
{
    if (!hasPicture())
        return;
    const QImage turned = TImageUnit::Turned(picture_, turn);
    // A failed turn leaves both the picture and the undo copy as they were.
    if (turned.isNull())
        return;
    undo_ = picture_;
    canUndo_ = true;
    picture_ = turned;
}

namespace {
QPen drawingPen(const QColor &colour, int width)
{
    // Round caps and joins let consecutive pen segments meet without gaps.
    return QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}
} // namespace

void PageEditor::drawSegment(const QPoint &from, const QPoint &to, const QColor &colour)
{
    QPainter painter(&picture_);
    painter.setPen(drawingPen(colour, lineWidth_));
    painter.drawLine(from, to);
}

void PageEditor::drawShape(RubberBand::Shape shape, const QPoint &from, const QPoint &to)
{
    QPainter painter(&picture_);
    painter.setPen(drawingPen(colour_, lineWidth_));
    painter.setBrush(Qt::NoBrush);
    switch (shape) {
    case RubberBand::Line:
        painter.drawLine(from, to);
        break;
    case RubberBand::Ellipse:
        painter.drawEllipse(spannedRect(from, to));
        break;
    case RubberBand::Rectangle:
        painter.drawRect(spannedRect(from, to));
        break;
    case RubberBand::None:
        break;
    }
}

void PageEditor::stampText(const QPoint &topLeft)
{
    // Empty text paints nothing, although press has already enabled undo.
    if (stampText_.isEmpty())
        return;
    QPainter painter(&picture_);
    painter.setFont(textFont_.font);
    painter.setPen(textFont_.colour);
    painter.setBackgroundMode(Qt::TransparentMode);
    // The baseline is moved down by the ascent, so the given point is the top of the text.
    const int ascent = painter.fontMetrics().ascent();
    painter.drawText(QPoint(topLeft.x(), topLeft.y() + ascent), stampText_);
}

QByteArray pageWriteFormat(const QString &path)
{
    // The suffix after the last dot, in lower case; any other suffix gives an empty format.
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg"))
        return "jpeg";
    if (suffix == QLatin1String("png"))
        return "png";
    if (suffix == QLatin1String("bmp"))
        return "bmp";
    if (suffix == QLatin1String("tif") || suffix == QLatin1String("tiff"))
        return "tiff";
    return {};
}

PageSaveResult savePagePicture(const QString &path, const QImage &picture)
{
    // The checks run in order: writable plain file, DICOM, loaded picture, known format. The first
    // check that fails decides the result.
    const QFileInfo info(path);
    // Without the owner's write bit the file counts as read-only also for a
    // user the system would let write anyway.
    if (!info.exists() || !info.isFile() || !info.isWritable()
        || !(info.permissions() & QFileDevice::WriteOwner))
        return PageSaveResult::WriteProtected;
    if (isDicomFile(path))
        return PageSaveResult::DicomPage;
    // A page that did not load has no picture of its own to write.
    if (picture.isNull())
        return PageSaveResult::WriteProtected;
    const QByteArray format = pageWriteFormat(path);
    if (format.isEmpty())
        return PageSaveResult::WriteFailed;
    // The image is encoded into memory first, so a failed encode never touches the file; only
    // complete bytes go to replaceFileWhole.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (!writer.write(picture))
        return PageSaveResult::WriteFailed;
    buffer.close();
    return replaceFileWhole(path, bytes) ? PageSaveResult::Saved : PageSaveResult::WriteFailed;
}

bool writesPageApart(const QString &path)
{
    // True for PDF files and for files whose page count is known and above one; single-page files
    // and files that cannot be counted give false.
    if (isPdfFile(path))
        return true;
    const FilePages pages = countFilePages(path);
    return pages.status == FilePages::Status::Ok && pages.count > 1;
}

QString pageApartName(const QString &source, int pageInFile, int attempt)
{
    const QFileInfo info(source);
    // "/d/scan.tif", page 0, attempt 0 gives "/d/scan-p1.png"; attempt 2 gives "/d/scan-p1-3.png".
    // completeBaseName drops only the last suffix.
    QString name = info.completeBaseName() + QStringLiteral("-p%1").arg(pageInFile + 1);
    if (attempt > 0)
        name += QStringLiteral("-%1").arg(attempt + 1);
    return info.dir().filePath(name + QStringLiteral(".png"));
}

PageApartSave savePageApart(const QString &source, int pageInFile, const QImage &picture)
{
    PageApartSave saved;
    saved.path = pageApartName(source, pageInFile, 0);
    if (picture.isNull()) {
        saved.result = PageSaveResult::WriteProtected;
        return saved;
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The PNG is encoded before any name is taken, so a failed encode creates no file.
    if (!QImageWriter(&buffer, "png").write(picture))
        return saved;
    buffer.close();
    // A name is taken by creating the file: a file that appears under it
    // meanwhile is never written over.
    constexpr int kAttempts = 100;
    // Up to 100 names are tried. NewOnly fails on a name that already exists, so the loop moves on
    // to the next one; any other open failure ends the save.
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        saved.path = pageApartName(source, pageInFile, attempt);
        QFile file(saved.path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            if (file.exists())
                continue;
            return saved; // the folder takes no new file
        }
        // A short write or failed flush removes the partly written file.
        if (file.write(bytes) != bytes.size() || !file.flush()) {
            file.close();
            file.remove();
            return saved;
        }
        file.close();
        saved.result = file.error() == QFileDevice::NoError ? PageSaveResult::Saved : PageSaveResult::WriteFailed;
        if (saved.result != PageSaveResult::Saved)
            file.remove();
        return saved;
    }
    return saved;
}

QStringList memoLines(const QString &text)
{
    if (text.isEmpty())
        return {};
    // "a\nb\n" gives ["a","b"]; "a\n\nb" keeps its empty middle line; "\n" gives one empty line.
    QStringList lines = text.split(QLatin1Char('\n'));
    if (lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

} // namespace vexa
