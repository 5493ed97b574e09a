#pragma once
// Multi-page page files made in the tests: TIFF files written with libtiff
// (one page can be written damaged: a deflate strip of garbage) and small
// PDF files whose pages are one JPEG covering the page, a JPEG inside a
// margin, or a drawing without an image. The PDF is written object by
// object with a correct cross-reference table; qpdf --check accepts it.
#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QString>

#include <tiffio.h>

#include <vector>

namespace vexa::test {

inline QImage solidPage(QColor colour, int width = 300, int height = 200)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// A TIFF file of the pages, in order, as 8-bit RGB strips without
// compression; the page at damaged (if any) says deflate and holds garbage.
inline bool writeTiffPages(const QString &path, const std::vector<QImage> &pages, int damaged = -1)
{
    TIFF *tiff = TIFFOpen(QFile::encodeName(path).constData(), "w");
    if (!tiff)
        return false;
    bool ok = true;
    for (int i = 0; ok && i < int(pages.size()); ++i) {
        const QImage rgb = pages[size_t(i)].convertToFormat(QImage::Format_RGB888);
        TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, uint32_t(rgb.width()));
        TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, uint32_t(rgb.height()));
        TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, uint16_t(3));
        TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, uint16_t(8));
        TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, uint16_t(PHOTOMETRIC_RGB));
        TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, uint16_t(PLANARCONFIG_CONTIG));
        TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, uint32_t(rgb.height()));
        TIFFSetField(tiff, TIFFTAG_SUBFILETYPE, uint32_t(FILETYPE_PAGE));
        if (i == damaged) {
            TIFFSetField(tiff, TIFFTAG_COMPRESSION, uint16_t(COMPRESSION_ADOBE_DEFLATE));
            QByteArray garbage(4096, '\x5a');
            ok = TIFFWriteRawStrip(tiff, 0, garbage.data(), garbage.size()) == garbage.size();
        } else {
            TIFFSetField(tiff, TIFFTAG_COMPRESSION, uint16_t(COMPRESSION_NONE));
            for (int y = 0; ok && y < rgb.height(); ++y)
                ok = TIFFWriteScanline(tiff, const_cast<uchar *>(rgb.constScanLine(y)), uint32_t(y), 0) == 1;
        }
        ok = ok && TIFFWriteDirectory(tiff) == 1;
    }
    TIFFClose(tiff);
    return ok;
}

inline QByteArray jpegBytes(const QImage &image, int quality = 85)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(quality);
    writer.write(image.convertToFormat(image.isGrayscale() ? QImage::Format_Grayscale8 : QImage::Format_RGB888));
    return bytes;
}

// One page of a test PDF.
struct PdfTestPage {
    enum Kind {
        JpegCovering, // the JPEG stretched over the whole page
        JpegInMargin, // the JPEG at its size inside a margin of `margin` points
        Drawing,      // a filled rectangle in the colour, no image
    };
    Kind kind = JpegCovering;
    QByteArray jpeg;   // JpegCovering, JpegInMargin
    QSize jpegSize;    // its pixels
    bool grey = false;
    double width = 0;  // the page, in points
    double height = 0;
    double margin = 0;
    QColor colour;     // Drawing
};

// A page that is the image as one JPEG at dpi.
inline PdfTestPage jpegCoveringPage(const QImage &image, double dpi = 150)
{
    PdfTestPage page;
    page.kind = PdfTestPage::JpegCovering;
    page.grey = image.isGrayscale();
    page.jpeg = jpegBytes(image);
    page.jpegSize = image.size();
    page.width = image.width() * 72.0 / dpi;
    page.height = image.height() * 72.0 / dpi;
    return page;
}

inline QByteArray pdfWithPages(const std::vector<PdfTestPage> &pages)
{
    QByteArray out = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
    std::vector<qsizetype> offsets(3, 0); // objects 1 (catalog) and 2 (pages) come first
    const auto add = [&](const QByteArray &body) {
        offsets.push_back(out.size());
        const int number = int(offsets.size() - 1);
        out += QByteArray::number(number) + " 0 obj\n" + body + "\nendobj\n";
        return number;
    };
    const auto stream = [](const QByteArray &dict, const QByteArray &data) {
        return "<< " + dict + " /Length " + QByteArray::number(data.size()) + " >>\nstream\n" + data + "\nendstream";
    };
    const auto n = [](double v) { return QByteArray::number(v, 'f', 3); };
    QByteArray kids;
    for (const PdfTestPage &page : pages) {
        QByteArray resources = "<< >>";
        QByteArray content;
        if (page.kind == PdfTestPage::Drawing) {
            content = n(page.colour.redF()) + ' ' + n(page.colour.greenF()) + ' ' + n(page.colour.blueF())
                      + " rg 0 0 " + n(page.width) + ' ' + n(page.height) + " re f\n";
        } else {
            const int image = add(stream("/Type /XObject /Subtype /Image /Width " + QByteArray::number(page.jpegSize.width())
                                             + " /Height " + QByteArray::number(page.jpegSize.height())
                                             + " /ColorSpace " + (page.grey ? "/DeviceGray" : "/DeviceRGB")
                                             + " /BitsPerComponent 8 /Filter /DCTDecode",
                                         page.jpeg));
            resources = "<< /XObject << /Im0 " + QByteArray::number(image) + " 0 R >> >>";
            if (page.kind == PdfTestPage::JpegCovering)
                content = "q " + n(page.width) + " 0 0 " + n(page.height) + " 0 0 cm /Im0 Do Q\n";
            else
                content = "q " + n(page.jpegSize.width()) + " 0 0 " + n(page.jpegSize.height()) + ' ' + n(page.margin)
                          + ' ' + n(page.height - page.margin - page.jpegSize.height()) + " cm /Im0 Do Q\n";
        }
        const int contents = add(stream(QByteArray(), content));
        const int pageObject = add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + n(page.width) + ' ' + n(page.height)
                                   + "] /Resources " + resources + " /Contents " + QByteArray::number(contents) + " 0 R >>");
        kids += QByteArray::number(pageObject) + " 0 R ";
    }
    offsets[1] = out.size();
    out += "1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n";
    offsets[2] = out.size();
    out += "2 0 obj\n<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(qsizetype(pages.size()))
           + " >>\nendobj\n";
    const qsizetype xref = out.size();
    out += "xref\n0 " + QByteArray::number(qsizetype(offsets.size())) + "\n0000000000 65535 f \n";
    for (size_t i = 1; i < offsets.size(); ++i)
        out += QByteArray::number(offsets[i]).rightJustified(10, '0') + " 00000 n \n";
    out += "trailer\n<< /Size " + QByteArray::number(qsizetype(offsets.size())) + " /Root 1 0 R >>\nstartxref\n"
           + QByteArray::number(xref) + "\n%%EOF\n";
    return out;
}

inline bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

} // namespace vexa::test
