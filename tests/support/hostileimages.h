#pragma once
// Page files whose headers claim a huge picture but hold (almost) no pixels:
// a reader that trusts the header allocates gigabytes before it notices.
#include <QByteArray>
#include <QtEndian>

namespace vexa::test {

namespace hostile {

inline void appendBig32(QByteArray &bytes, quint32 value)
{
    const quint32 be = qToBigEndian(value);
    bytes.append(reinterpret_cast<const char *>(&be), 4);
}

inline void appendLittle(QByteArray &bytes, quint32 value, int size)
{
    for (int i = 0; i < size; ++i)
        bytes.append(char((value >> (8 * i)) & 0xff));
}

inline quint32 crc32(const QByteArray &bytes)
{
    quint32 crc = 0xffffffffu;
    for (const char byte : bytes) {
        crc ^= quint8(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

} // namespace hostile

// A PNG holding only its signature and header: 8-bit grey, width x height.
inline QByteArray pngHeaderOnly(quint32 width, quint32 height)
{
    QByteArray ihdr("IHDR");
    hostile::appendBig32(ihdr, width);
    hostile::appendBig32(ihdr, height);
    ihdr.append("\x08\x00\x00\x00\x00", 5);
    QByteArray png("\x89PNG\r\n\x1a\n");
    hostile::appendBig32(png, 13);
    png.append(ihdr);
    hostile::appendBig32(png, hostile::crc32(ihdr));
    return png;
}

// A 24-bit BMP header of width x height with a few bytes of pixels.
inline QByteArray bmpHeaderOnly(quint32 width, quint32 height)
{
    QByteArray bmp("BM");
    hostile::appendLittle(bmp, 54 + 16, 4); // file size as written
    hostile::appendLittle(bmp, 0, 4);
    hostile::appendLittle(bmp, 54, 4); // pixel offset
    hostile::appendLittle(bmp, 40, 4);
    hostile::appendLittle(bmp, width, 4);
    hostile::appendLittle(bmp, height, 4);
    hostile::appendLittle(bmp, 1, 2);  // planes
    hostile::appendLittle(bmp, 24, 2); // bits per pixel
    for (int i = 0; i < 6; ++i)
        hostile::appendLittle(bmp, 0, 4);
    bmp.append(16, '\0');
    return bmp;
}

// A little-endian, uncompressed 8-bit grey TIFF of width x height whose
// one strip is 16 bytes long.
inline QByteArray tiffHeaderOnly(quint32 width, quint32 height)
{
    QByteArray tiff("II*\0", 4);
    hostile::appendLittle(tiff, 8, 4); // first directory
    const quint32 entries[][3] = {
        // tag, type (3 SHORT, 4 LONG), value
        {256, 4, width}, {257, 4, height}, {258, 3, 8}, {259, 3, 1},
        {262, 3, 1},     {273, 4, 8 + 2 + 8 * 12 + 4}, {278, 4, height}, {279, 4, 16},
    };
    hostile::appendLittle(tiff, 8, 2);
    for (const auto &entry : entries) {
        hostile::appendLittle(tiff, entry[0], 2);
        hostile::appendLittle(tiff, entry[1], 2);
        hostile::appendLittle(tiff, 1, 4);
        hostile::appendLittle(tiff, entry[2], 4);
    }
    hostile::appendLittle(tiff, 0, 4); // no next directory
    tiff.append(16, '\x80');
    return tiff;
}

// A baseline JPEG's start: SOI and a frame header of width x height with one
// component, then nothing.
inline QByteArray jpegHeaderOnly(quint16 width, quint16 height)
{
    QByteArray jpeg("\xFF\xD8\xFF\xC0\x00\x0B\x08", 7);
    jpeg.append(char(height >> 8)).append(char(height & 0xff));
    jpeg.append(char(width >> 8)).append(char(width & 0xff));
    jpeg.append("\x01\x01\x11\x00", 4);
    return jpeg;
}

} // namespace vexa::test
