#pragma once
// Reading the cover sheet's symbol with both engines: our decoder first,
// then zxing-cpp where ours gives up, inside the operator's frame or over a
// whole page.
//
//   vexa::TQRDecode decoder;
//   vexa::QrSymbolReader reader(decoder);
//   const vexa::QrReading frame = reader.ReadFrame(frameView);
//   const vexa::QrReading page = reader.SearchPage(pageView);
//
// A page is searched for finder patterns, three at a time placed as one
// symbol's are, at half its resolution first and then, if that reads
// nothing, at full resolution; the neighbourhood of each such three is read
// from the page at full resolution, and the first readable symbol in
// reading order (top to bottom) wins. Where our search finds none the
// second engine searches the page.

#include "qrdecode/qrdecode.h"

#include <array>

namespace vexa {

enum class QrEngine { None, Ours, Zxing };

struct QrReading {
    QrEngine engine = QrEngine::None; // None: nothing was read
    QByteArray bytes;                 // the symbol's content in the system code page
    std::array<QrPointF, 4> corners{}; // the symbol's corners (as QrDecodeResult) in the image read
    // Our decoder's own answer for a frame: its message says why it
    // failed. For a page, its answer for the last neighbourhood read, or
    // NoFinderPatterns when the search found none.
    QrDecodeResult ours;

    bool Ok() const { return engine != QrEngine::None; }
};

class QrSymbolReader {
public:
    // Reads with `ours`, whose properties apply; it must outlive the reader.
    explicit QrSymbolReader(TQRDecode &ours) : ours_(ours) {}

    // Whether zxing-cpp reads what ours could not (on by default).
    void SetSecondEngine(bool on) { secondEngine_ = on; }
    // Whether zxing-cpp also searches a page on which our search found no
    // finder pattern at all, not even one alone (on by default). Off, such
    // a page is taken as holding no symbol, which spares the second
    // engine's whole-page search on pages of plain writing.
    void SetSecondEngineOnBarePages(bool on) { secondOnBarePages_ = on; }

    // The symbol in a frame: the whole image is the frame.
    QrReading ReadFrame(const QrPixelView &frame);
    // The first symbol found anywhere on a page.
    QrReading SearchPage(const QrPixelView &page);

    // Where the finder search of the last page put a symbol's
    // neighbourhood, in page pixels (x, y, width, height each), in the
    // order they were read.
    struct Area {
        int x = 0, y = 0, width = 0, height = 0;
        friend bool operator==(const Area &, const Area &) = default;
    };
    const std::vector<Area> &Areas() const { return areas_; }

    // The neighbourhood of a symbol whose finder centres are ul, ur and dl:
    // the symbol with its quiet zone and as much again, within the page.
    static Area Neighbourhood(const QrFinder &ul, const QrFinder &ur, const QrFinder &dl, double moduleSize,
                              int pageWidth, int pageHeight);

private:
    // Three finders placed as one symbol's, in page pixels.
    struct Candidate {
        QrFinder ul, ur, dl;
        double module = 0;
    };
    // The candidates on a binary plane of the page at 1 / scaleUp of its
    // resolution, top to bottom.
    // *patterns gets the number of finder patterns found, placed or not.
    std::vector<Candidate> Candidates(const TPlaneBoolean &plane, double scaleUp, std::size_t *patterns) const;

    TQRDecode &ours_;
    bool secondEngine_ = true;
    bool secondOnBarePages_ = true;
    std::vector<Area> areas_;
};

// The part of a view inside the area (which must lie within it).
QrPixelView SubView(const QrPixelView &view, const QrSymbolReader::Area &area);

} // namespace vexa
