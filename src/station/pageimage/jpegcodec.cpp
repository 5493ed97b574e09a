/*
 * Wraps TurboJPEG's handles and output buffers in move-only owners that free them on destruction,
 * and builds header reading, scaled decoding and encoding on top of them. A file is read in two
 * steps: readJpegFileHeader takes the first kJpegHeaderBytes and parses the header, and
 * readJpegFileRest appends the rest once the caller has accepted it. jpegDecodeSize then picks the
 * smallest scale the decompressor offers that still covers the placed size, and decodeJpeg decodes
 * straight into a QImage's rows. Each call makes its own handle, so nothing is shared between
 * calls.
 */
#include "pageimage/jpegcodec.h"

#include <turbojpeg.h>

#include <utility>

namespace vexa::pageimage {

TurboJpegHandle TurboJpegHandle::compressor() { return TurboJpegHandle(tjInitCompress()); }
TurboJpegHandle TurboJpegHandle::decompressor() { return TurboJpegHandle(tjInitDecompress()); }

// A handle whose init failed, or whose handle was moved out, holds null and is not destroyed.
TurboJpegHandle::~TurboJpegHandle()
{
    if (handle_)
        tjDestroy(handle_);
}

TurboJpegHandle::TurboJpegHandle(TurboJpegHandle &&other) noexcept
    : handle_(std::exchange(other.handle_, nullptr))
{
}

// The self check matters: without it the handle would be destroyed and then taken back from
// itself, leaving a dangling pointer.
TurboJpegHandle &TurboJpegHandle::operator=(TurboJpegHandle &&other) noexcept
{
    if (this != &other) {
        if (handle_)
            tjDestroy(handle_);
        handle_ = std::exchange(other.handle_, nullptr);
    }
    return *this;
}

QString TurboJpegHandle::errorText() const
{
    // The text is that of the last error on this handle, so it is read before the handle goes out
    // of scope.
    return QString::fromLocal8Bit(tjGetErrorStr2(handle_));
}

TurboJpegBuffer::~TurboJpegBuffer() { release(); }

TurboJpegBuffer::TurboJpegBuffer(TurboJpegBuffer &&other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0))
{
}

TurboJpegBuffer &TurboJpegBuffer::operator=(TurboJpegBuffer &&other) noexcept
{
    if (this != &other) {
        release();
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

// The memory came from the compressor, so it goes back through tjFree; the pointer and size are
// reset so that a later release or the destructor does not free it twice.
void TurboJpegBuffer::release()
{
    if (data_)
        tjFree(data_);
    data_ = nullptr;
    size_ = 0;
}

std::optional<JpegHeader> readJpegHeader(const QByteArray &jpeg)
{
    TurboJpegHandle handle = TurboJpegHandle::decompressor();
    if (!handle || jpeg.isEmpty())
        return std::nullopt;
    int width = 0, height = 0, subsampling = 0, colourSpace = 0;
    if (tjDecompressHeader3(handle.get(), reinterpret_cast<const unsigned char *>(jpeg.constData()),
                            static_cast<unsigned long>(jpeg.size()), &width, &height, &subsampling,
                            &colourSpace)
        != 0)
        return std::nullopt;
    // A header that parses but gives a zero or negative side is refused, so every returned size is
    // non-empty.
    if (width <= 0 || height <= 0)
        return std::nullopt;
    JpegHeader header;
    header.size = QSize(width, height);
    header.grey = colourSpace == TJCS_GRAY;
    // YCCK is counted with CMYK since neither can be decoded to RGB here; callers send both to
    // another reader.
    header.cmyk = colourSpace == TJCS_CMYK || colourSpace == TJCS_YCCK;
    return header;
}

std::optional<JpegHeader> readJpegFileHeader(QFile &file, QByteArray *bytes)
{
    *bytes = file.read(kJpegHeaderBytes);
    // A file shorter than kJpegHeaderBytes is no error here: the fewer bytes go to the header
    // parse, which decides.
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return readJpegHeader(*bytes);
}

bool readJpegFileRest(QFile &file, QByteArray *bytes)
{
    bytes->append(file.readAll());
    return file.error() == QFileDevice::NoError;
}

// Starts from the full size and keeps only strictly smaller covering sizes. For a 2000 x 3000 page
// placed at 600 x 900, a factor of 1/4 gives 500 x 750, too narrow, and is passed over, while 1/2
// gives 1000 x 1500 and is kept unless a smaller covering size turns up.
QSize jpegDecodeSize(QSize fullSize, QSize placed)
{
    int count = 0;
    const tjscalingfactor *factors = tjGetScalingFactors(&count);
    QSize best = fullSize;
    for (int i = 0; factors && i < count; ++i) {
        const tjscalingfactor f = factors[i];
        if (f.num <= 0 || f.denom <= 0 || f.num > f.denom)
            continue; // enlarging is left to the smooth resampling
        const QSize scaled(TJSCALED(fullSize.width(), f), TJSCALED(fullSize.height(), f));
        if (scaled.width() >= placed.width() && scaled.height() >= placed.height()
            && qint64(scaled.width()) * scaled.height() < qint64(best.width()) * best.height())
            best = scaled;
    }
    return best;
}

QImage decodeJpeg(const QByteArray &jpeg, const JpegHeader &header, QSize decodeSize)
{
    if (header.cmyk || decodeSize.isEmpty())
        return {};
    TurboJpegHandle handle = TurboJpegHandle::decompressor();
    if (!handle)
        return {};
    // The row pitch passed on is bytesPerLine, since QImage pads each row to four bytes and an
    // RGB888 row of odd width is not a multiple of four.
    QImage image(decodeSize, header.grey ? QImage::Format_Grayscale8 : QImage::Format_RGB888);
    if (image.isNull())
        return {};
    // TJFLAG_LIMITSCANS stops progressive streams built to take forever.
    const int result = tjDecompress2(handle.get(), reinterpret_cast<const unsigned char *>(jpeg.constData()),
                                     static_cast<unsigned long>(jpeg.size()), image.bits(),
                                     decodeSize.width(), static_cast<int>(image.bytesPerLine()),
                                     decodeSize.height(), header.grey ? TJPF_GRAY : TJPF_RGB,
                                     TJFLAG_LIMITSCANS);
    // A warning leaves a usable image, with whatever the truncated part did not fill left as
    // allocated.
    if (result != 0 && tjGetErrorCode(handle.get()) != TJERR_WARNING)
        return {};
    return image;
}

TurboJpegBuffer encodeJpeg(const QImage &image, int quality, QString *error)
{
    TurboJpegBuffer out;
    const bool grey = image.format() == QImage::Format_Grayscale8;
    // Other formats are refused rather than converted; callers convert first.
    if (!grey && image.format() != QImage::Format_RGB888) {
        *error = QStringLiteral("unsupported pixel format for JPEG");
        return out;
    }
    TurboJpegHandle handle = TurboJpegHandle::compressor();
    if (!handle) {
        *error = QStringLiteral("cannot start the JPEG compressor");
        return out;
    }
    // With no flags the compressor allocates the output itself and stores its pointer and size
    // through the buffer's slots.
    if (tjCompress2(handle.get(), image.constBits(), image.width(),
                    static_cast<int>(image.bytesPerLine()), image.height(),
                    grey ? TJPF_GRAY : TJPF_RGB, out.dataSlot(), out.sizeSlot(),
                    grey ? TJSAMP_GRAY : TJSAMP_420, quality, 0)
        != 0) {
        *error = handle.errorText();
        // A fresh empty buffer is returned; anything the compressor had put in out is freed by its
        // destructor.
        return TurboJpegBuffer();
    }
    return out;
}

} // namespace vexa::pageimage
