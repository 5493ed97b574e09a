#pragma once
// The TurboJPEG handles and buffers the PDF writer and the thumbnails use,
// each owned by one small class so that every path out of a decode or
// encode frees them.

#include "pageimage/pagelimits.h"

#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QSize>
#include <QString>

#include <optional>

namespace vexa::pageimage {

class TurboJpegHandle {
public:
    static TurboJpegHandle compressor();
    static TurboJpegHandle decompressor();
    ~TurboJpegHandle();
    TurboJpegHandle(TurboJpegHandle &&other) noexcept;
    TurboJpegHandle &operator=(TurboJpegHandle &&other) noexcept;
    TurboJpegHandle(const TurboJpegHandle &) = delete;
    TurboJpegHandle &operator=(const TurboJpegHandle &) = delete;

    explicit operator bool() const { return handle_ != nullptr; }
    void *get() const { return handle_; }
    QString errorText() const;

private:
    explicit TurboJpegHandle(void *handle) : handle_(handle) {}
    void *handle_ = nullptr;
};

// A buffer allocated by TurboJPEG (the compressor's output).
class TurboJpegBuffer {
public:
    TurboJpegBuffer() = default;
    ~TurboJpegBuffer();
    TurboJpegBuffer(TurboJpegBuffer &&other) noexcept;
    TurboJpegBuffer &operator=(TurboJpegBuffer &&other) noexcept;
    TurboJpegBuffer(const TurboJpegBuffer &) = delete;
    TurboJpegBuffer &operator=(const TurboJpegBuffer &) = delete;

    const char *data() const { return reinterpret_cast<const char *>(data_); }
    qint64 size() const { return static_cast<qint64>(size_); }
    // For the compressor to fill.
    unsigned char **dataSlot() { return &data_; }
    unsigned long *sizeSlot() { return &size_; }

private:
    void release();
    unsigned char *data_ = nullptr;
    unsigned long size_ = 0;
};

struct JpegHeader {
    QSize size;
    bool grey = false;
    // CMYK and YCCK streams cannot be turned into RGB by the decompressor.
    bool cmyk = false;
};

std::optional<JpegHeader> readJpegHeader(const QByteArray &jpeg);

// A JPEG page file is read in two steps (see kJpegHeaderBytes).
// Reads the file's first kJpegHeaderBytes bytes into *bytes and the header
// from them.
std::optional<JpegHeader> readJpegFileHeader(QFile &file, QByteArray *bytes);
// Appends the rest of the file to *bytes; false on a read error.
bool readJpegFileRest(QFile &file, QByteArray *bytes);

// The decode size for a JPEG of fullSize whose pixels end up as placed: the
// smallest size the decompressor can scale to on its own that still covers
// placed in both directions (the full size when none is smaller).
QSize jpegDecodeSize(QSize fullSize, QSize placed);

// Decodes at decodeSize (one of the decompressor's scaled sizes) into a
// Grayscale8 or RGB888 image; a null image when the stream is broken. A
// stream that decodes with only warnings (a truncated scan) still counts.
QImage decodeJpeg(const QByteArray &jpeg, const JpegHeader &header, QSize decodeSize);

// Baseline JPEG of a Grayscale8 (grey, one component) or RGB888 (4:2:0)
// image; an empty buffer on failure with the reason in *error.
TurboJpegBuffer encodeJpeg(const QImage &image, int quality, QString *error);

} // namespace vexa::pageimage
