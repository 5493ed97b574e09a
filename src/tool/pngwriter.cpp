#include "tool/pngwriter.h"

#include <png.h>

#include <csetjmp>
#include <vector>

namespace vexa::tool {

namespace {

struct PngWriter {
    png_structp png = nullptr;
    png_infop info = nullptr;
    QByteArray *bytes = nullptr;
    std::jmp_buf failed;
};

// libpng reports its errors here; control returns to the setjmp of
// WriteRows. No C++ object with a destructor lives in the frames skipped.
[[noreturn]] void PngError(png_structp png, png_const_charp)
{
    auto *writer = static_cast<PngWriter *>(png_get_error_ptr(png));
    std::longjmp(writer->failed, 1);
}

void PngWarning(png_structp, png_const_charp) {}

void Append(png_structp png, png_bytep data, png_size_t length)
{
    auto *writer = static_cast<PngWriter *>(png_get_io_ptr(png));
    writer->bytes->append(reinterpret_cast<const char *>(data), qsizetype(length));
}

void Flush(png_structp) {}

// The objects it changes are the caller's, reached through pointers, so
// they stay valid after a longjmp.
bool WriteRows(PngWriter *writer, const QrRasterView *view, int dotsPerMeter, std::vector<png_bytep> *rows)
{
    if (setjmp(writer->failed))
        return false;
    png_set_write_fn(writer->png, writer, Append, Flush);
    png_set_IHDR(writer->png, writer->info, png_uint_32(view->width), png_uint_32(view->height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
    png_set_pHYs(writer->png, writer->info, png_uint_32(dotsPerMeter), png_uint_32(dotsPerMeter), PNG_RESOLUTION_METER);
    png_write_info(writer->png, writer->info);
    // Each pixel is 0xAARRGGBB in memory order B, G, R, A.
    png_set_filler(writer->png, 0, PNG_FILLER_AFTER);
    png_set_bgr(writer->png);
    for (int y = 0; y < view->height; ++y)
        (*rows)[std::size_t(y)] = reinterpret_cast<png_bytep>(view->pixels + std::ptrdiff_t(y) * view->stride);
    png_write_image(writer->png, rows->data());
    png_write_end(writer->png, writer->info);
    return true;
}

} // namespace

std::optional<QByteArray> EncodePng(const QrRasterView &view, int dotsPerMeter)
{
    if (view.width <= 0 || view.height <= 0)
        return std::nullopt;
    QByteArray bytes;
    PngWriter writer;
    writer.bytes = &bytes;
    writer.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &writer, PngError, PngWarning);
    if (!writer.png)
        return std::nullopt;
    writer.info = png_create_info_struct(writer.png);
    std::vector<png_bytep> rows(std::size_t(view.height));
    const bool written = writer.info && WriteRows(&writer, &view, dotsPerMeter, &rows);
    png_destroy_write_struct(&writer.png, &writer.info);
    if (!written)
        return std::nullopt;
    return bytes;
}

} // namespace vexa::tool
