#pragma once
// Cover-sheet symbols as a clinic's scanner delivers them, made afresh from
// fixed seeds: version 1-L patient numbers from our encoder and from the
// qrencode tool, drawn at 2.5 to 6 pixels per module, turned a little, by
// 30 or 45 degrees or by quarter turns, blurred, with sensor noise, a few
// specks, uneven light and JPEG compression. Half are frames cut around the
// symbol, half whole A4 pages at 200 dpi with lines of text.
//
// The suite asserts how many of them each reading path reads; the QR
// benchmark writes the same set to files (qrscanset) and reads it with our
// decoder, zbarimg and zxing-cpp side by side.

#include <QByteArray>
#include <QImage>
#include <QPolygonF>
#include <QString>

#include <vector>

namespace qrtest {

struct ScanCase {
    QString name;       // a file name without extension, e.g. "frame07"
    bool page = false;  // a whole page, or a frame cut around the symbol
    QByteArray content; // the patient number the symbol holds
    QByteArray jpeg;    // the file as the scanner wrote it
    QImage image;       // the same, read back
    QPolygonF corners;  // the symbol's corners (without its margin) in the image
    QString recipe;     // how it was made, for failure output
};

struct ScanSetOptions {
    int frames = 24;
    int pages = 24;
    unsigned seed = 20240531;
};

// The set; empty when the qrencode tool could not be run. Painting the
// pages' text needs a QGuiApplication.
std::vector<ScanCase> MakeScanSet(const ScanSetOptions &options = {});

// Writes every case as NAME.jpg into the folder, with index.tsv holding one
// line per file: name, "frame" or "page", content. False on a write error.
bool WriteScanSet(const std::vector<ScanCase> &set, const QString &folder);

} // namespace qrtest
