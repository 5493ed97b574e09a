#pragma once
// Reader for uncompressed DICOM files taken in as chart pages: walks the
// data elements up to the pixel data, builds a text of every element with
// its name and value, and renders one frame into an 8-bit grey image (or an
// RGB image for three samples of 8 bits in RGB).
//
// The reader knows nothing of windows: the English messages it would show
// the operator are collected in order (messages()) for the caller to show.
//
// A frame the reader cannot draw itself (compressed, other colour layouts,
// deeper pixels) goes to a second renderer given at construction; the
// element text is always the reader's own.

#include "dicom/dicomframe.h"

#include <QImage>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <utility>

namespace vexa {

// What the element walk learnt about the image.
struct DicomImageDescription {
    qint32 width = 1;
    qint32 height = 1;
    qint32 frameCount = 1;
    // Kept for the text's sake; the image ignores them.
    double xSpacing = 1.0;
    double ySpacing = 1.0;
    double zSpacing = 1.0;
    // File position right after the pixel data element's header.
    qint64 pixelDataOffset = 0;
    bool littleEndian = true;
    // 8, 12 or 16; 0 when the file did not give a usable value.
    int bitsAllocated = 0;
    // 8 (at most 8 bits stored) or 16 (9 to 16), the stored value itself
    // when above 16; 0 when the file does not say.
    int bitsStoredClass = 0;
    // 0 unsigned, 1 signed; -1 when the file does not say (read as signed).
    int pixelRepresentation = -1;
    // Samples per pixel; 1 when the file does not say.
    int samplesPerPixel = 1;
    // 0 colour by pixel (RGBRGB...), 1 colour by plane (RR..GG..BB..).
    int planarConfiguration = 0;
    // Photometric interpretation as written, without its padding.
    QByteArray photometric;
    quint32 pixelDataLength = 0;
};

class TDicomImage {
public:
    // Our reader alone.
    TDicomImage() = default;
    // Our reader first, then `second` for the frames it cannot draw.
    explicit TDicomImage(DicomFrameRenderer second) : second_(std::move(second)) {}

    // The element text never grows beyond this many characters: the entry
    // that would take it further ends it, with a line saying the rest was
    // left out, and the walk goes on to the pixel data.
    static constexpr int kMaxTextLength = 10000;

    // Reads the header and the element text of the file. True when the walk
    // reached the pixel data. Does not render.
    bool Open(const QString &path);

    // The element text split at carriage returns; the piece after the last
    // one is a line too (empty when the text ends with one). No lines for an
    // empty text.
    QStringList TextLines() const;

    // Renders frame `frame` (1-based) of the file opened last into the
    // bitmap: by our reader when it can, else by the second renderer. When
    // the second renderer draws it, the messages no longer hold our
    // reader's refusal; when neither does, they hold the second renderer's
    // reason if ours gave none. Without `force`, asking again for the frame
    // asked last does nothing. True when a frame was rendered; otherwise the
    // bitmap is empty (except for the repeated request without force, which
    // leaves it alone).
    bool RenderFrame(int frame, bool force, const QString &path);
    // Who drew the bitmap.
    DicomRenderer renderer() const { return renderer_; }

    // The rendered frame: Format_Grayscale8 or Format_RGB888. Drawn by our
    // reader, its width is padded to a multiple of 8 with black columns on
    // the right. Null when nothing was rendered.
    const QImage &Bitmap() const { return bitmap_; }
    // Drops the rendered frame once the caller has copied it.
    void ReleaseBitmap() { bitmap_ = QImage(); }

    // Every element as "GGGG,EEEE,Description: value" ending in a carriage return.
    const QString &elementText() const { return text_; }
    // The operator messages of the last Open, in order, as the last
    // RenderFrame left them.
    const QStringList &messages() const { return messages_; }
    const DicomImageDescription &description() const { return description_; }
    // False when the format or the pixel layout cannot be rendered.
    bool isExtractable() const { return extractable_; }
    // The result of the last Open.
    bool isHeaderComplete() const { return headerComplete_; }

    // True when RenderFrame can draw pixels laid out as described: one
    // sample per pixel, or three samples of 8 bits in RGB.
    static bool layoutDrawable(const DicomImageDescription &d);

private:
    class Walk;

    // Ends the element text with `closingLines` (each ending in a carriage
    // return), after a line saying the rest was left out when the walk cut
    // the text or when the closing lines only fit in place of its last
    // entries. The text stays within its limit.
    void endText(bool cut, const QString &closingLines);
    // A message that says why our reader cannot draw the file.
    void refuse(const QString &message);
    bool renderOwn(int frame, const QString &path);

    DicomFrameRenderer second_;
    // The messages as Open left them, and which of them are refusals.
    QStringList openMessages_;
    QList<qsizetype> refusals_;
    DicomRenderer renderer_ = DicomRenderer::None;

    DicomImageDescription description_;
    QString text_;
    QStringList messages_;
    QImage bitmap_;
    bool extractable_ = true;
    bool headerComplete_ = false;
    int lastFrame_ = 0;
};

} // namespace vexa
