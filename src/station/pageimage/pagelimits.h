#pragma once
// The bounds that keep a hostile or broken page file from taking all
// memory, the same for every reader of page images: the general reader,
// thumbnails, PDF pages, DICOM frames, scans and vexatool's own PNG and
// JPEG reader.

#include <QtGlobal>

namespace vexa {

// No page larger than this many pixels is decoded: 2^26, 256 MB at four
// bytes a pixel; an A4 scan at 800 dpi still fits. (Qt's readers also apply
// their own allocation limit to the pages they decode.)
inline constexpr qint64 kMaxPagePixels = qint64(1) << 26;

// A JPEG page file is read into memory before decoding; larger files are
// refused. A page within kMaxPagePixels compresses far below this.
inline constexpr qint64 kMaxJpegFileBytes = qint64(256) << 20;

// A JPEG page file is read in two steps, so that garbage behind a JPEG
// marker is never read whole: its header must lie within the first this many
// bytes (up to the start of the scan), and the rest is read only once the
// reader accepted the header.
inline constexpr qint64 kJpegHeaderBytes = qint64(1) << 20;

// A multi-page file (TIFF, PDF) gives at most this many pages; the intake
// takes the first ones of a longer file and says so. A day's stack of
// scanned charts stays well below it.
inline constexpr int kMaxFilePages = 1000;

} // namespace vexa
