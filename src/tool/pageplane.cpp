/*
 * Decodes a PNG or JPEG file into a PagePlane. ReadPagePlane picks a reader by the file's first
 * bytes and hands the path to ReadPng or ReadJpeg. Each reader sizes the plane through PrepareRows
 * and decodes rows straight into its pixel vector. libpng errors leave ReadPngRows by a longjmp
 * from PngError back to its setjmp, so the PNG path keeps its state in PngReader and in objects
 * the caller owns. Both readers refuse sizes that SizeAllowed rejects, and any failure leaves the
 * plane empty.
 */
#include "tool/pageplane.h"

#include "pageimage/pagelimits.h"

#include <QFile>

#include <csetjmp>
#include <cstdio>
#include <memory>
#include <png.h>
#include <turbojpeg.h>

namespace vexa::tool {

namespace {

// Sizes arrive as 64-bit values so that a PNG's unsigned 32-bit width compares correctly before it
// is cast to int. Each side is capped at INT32_MAX / 4, so a row of up to four bytes per pixel
// stays within 32 bits, and the product is checked against kMaxPagePixels in 64-bit arithmetic.
bool SizeAllowed(std::int64_t width, std::int64_t height)
{
    return width > 0 && height > 0 && width <= INT32_MAX / 4 && height <= INT32_MAX / 4
           && width * height <= kMaxPagePixels;
}

// Zero-fills the buffer. Rows have no padding, so a 100-pixel Rgb24 row is 300 bytes and the
// buffer is stride times height.
void PrepareRows(PagePlane &plane, int width, int height, QrPixelFormat format)
{
    plane.width = width;
    plane.height = height;
    plane.format = format;
    plane.stride = std::ptrdiff_t(width) * QrPixelView::BytesPerPixel(format);
    plane.pixels.assign(std::size_t(plane.stride) * std::size_t(height), 0);
}

// State shared with PngError: libpng carries a pointer to it as its error pointer, and failed is
// the jump target.
struct PngReader {
    png_structp png = nullptr;
    png_infop info = nullptr;
    std::jmp_buf failed;
};

// libpng reports its errors here; control returns to the setjmp of
// ReadPngRows. No C++ object with a destructor lives in the frames skipped.
[[noreturn]] void PngError(png_structp png, png_const_charp)
{
    auto *reader = static_cast<PngReader *>(png_get_error_ptr(png));
    std::longjmp(reader->failed, 1);
}

void PngWarning(png_structp, png_const_charp) {}

// Reads the image from `file` into `plane`. The objects it changes are the
// caller's, reached through pointers, so they stay valid after a longjmp.
bool ReadPngRows(PngReader *reader, std::FILE *file, PagePlane *plane, std::vector<png_bytep> *rows)
{
    // setjmp returns 0 on the first pass; when PngError jumps back it returns nonzero, and the
    // read then fails.
    if (setjmp(reader->failed))
        return false;
    png_init_io(reader->png, file);
    png_read_info(reader->png, reader->info);
    const png_uint_32 width = png_get_image_width(reader->png, reader->info);
    const png_uint_32 height = png_get_image_height(reader->png, reader->info);
    if (!SizeAllowed(width, height))
        return false;
    const int colorType = png_get_color_type(reader->png, reader->info);
    const int bitDepth = png_get_bit_depth(reader->png, reader->info);
    // These transforms bring every colour type down to 8-bit grey or RGB: 16-bit samples are
    // scaled, palettes expanded, low-depth grey widened and alpha dropped.
    if (bitDepth == 16)
        png_set_scale_16(reader->png);
    if (colorType == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(reader->png);
    if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8)
        png_set_expand_gray_1_2_4_to_8(reader->png);
    if (colorType & PNG_COLOR_MASK_ALPHA)
        png_set_strip_alpha(reader->png);
    // Lets png_read_image deinterlace interlaced files over all their passes.
    png_set_interlace_handling(reader->png);
    png_read_update_info(reader->png, reader->info);

    const int channels = png_get_channels(reader->png, reader->info);
    // Checked after png_read_update_info because the transforms change depth and channel count;
    // anything other than 8-bit grey or RGB is left to Qt.
    if (png_get_bit_depth(reader->png, reader->info) != 8 || (channels != 1 && channels != 3))
        return false;
    PrepareRows(*plane, int(width), int(height), channels == 1 ? QrPixelFormat::Grey8 : QrPixelFormat::Rgb24);
    // libpng writes rowbytes bytes into each row pointer, so that count must equal stride or rows
    // would overrun the buffer.
    if (png_get_rowbytes(reader->png, reader->info) != std::size_t(plane->stride))
        return false;
    rows->resize(height);
    for (png_uint_32 y = 0; y < height; ++y)
        (*rows)[y] = plane->pixels.data() + std::size_t(y) * std::size_t(plane->stride);
    png_read_image(reader->png, rows->data());
    png_read_end(reader->png, nullptr);
    return true;
}

// The unique_ptr closes the FILE on every return, and png_destroy_read_struct runs on every path
// once the read struct exists.
bool ReadPng(const QString &path, PagePlane &plane)
{
    std::unique_ptr<std::FILE, int (*)(std::FILE *)> file(std::fopen(QFile::encodeName(path).constData(), "rb"),
                                                          std::fclose);
    if (!file)
        return false;
    PngReader reader;
    reader.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &reader, PngError, PngWarning);
    if (!reader.png)
        return false;
    reader.info = png_create_info_struct(reader.png);
    std::vector<png_bytep> rows;
    const bool ok = reader.info && ReadPngRows(&reader, file.get(), &plane, &rows);
    png_destroy_read_struct(&reader.png, reader.info ? &reader.info : nullptr, nullptr);
    return ok;
}

bool ReadJpeg(const QString &path, PagePlane &plane)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxJpegFileBytes)
        return false;
    // The header first, from the file's start; the rest is read only for a
    // sound header within the bounds.
    QByteArray data = file.read(kJpegHeaderBytes);
    if (data.isEmpty())
        return false;
    const tjhandle handle = tjInitDecompress();
    if (!handle)
        return false;
    int width = 0;
    int height = 0;
    int subsampling = 0;
    int colorspace = 0;
    bool ok = tjDecompressHeader3(handle, reinterpret_cast<const unsigned char *>(data.constData()),
                                  static_cast<unsigned long>(data.size()), &width, &height, &subsampling,
                                  &colorspace)
                  == 0
              && SizeAllowed(width, height) && colorspace != TJCS_CMYK && colorspace != TJCS_YCCK;
    // The rest of the file is appended to the header bytes, so data holds the whole file for
    // tjDecompress2.
    if (ok) {
        data += file.readAll();
        ok = file.error() == QFileDevice::NoError;
    }
    const auto *bytes = reinterpret_cast<const unsigned char *>(data.constData());
    const auto size = static_cast<unsigned long>(data.size());
    if (ok) {
        const bool grey = colorspace == TJCS_GRAY;
        PrepareRows(plane, width, height, grey ? QrPixelFormat::Grey8 : QrPixelFormat::Rgb24);
        // Any warning (a truncated or damaged stream) counts as a failure:
        // Qt's reader then decides what the file holds.
        ok = tjDecompress2(handle, bytes, size, plane.pixels.data(), width, int(plane.stride), height,
                           grey ? TJPF_GRAY : TJPF_RGB, TJFLAG_STOPONWARNING)
             == 0;
    }
    tjDestroy(handle);
    return ok;
}

} // namespace

// Only the first eight bytes are read here; each reader reopens the file by path. The plane is
// reset on entry and again on failure, so a false return always leaves it empty.
bool ReadPagePlane(const QString &path, PagePlane &plane)
{
    plane = PagePlane();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.read(8);
    file.close();
    bool ok = false;
    if (head.startsWith("\x89PNG\r\n\x1a\n"))
        ok = ReadPng(path, plane);
    else if (head.startsWith("\xFF\xD8\xFF"))
        ok = ReadJpeg(path, plane);
    if (!ok)
        plane = PagePlane();
    return ok;
}

} // namespace vexa::tool
