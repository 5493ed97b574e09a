#include "dicom/dcmtkframe.h"

#include "pageimage/pagelimits.h"

#include <QFile>

#include "dcmtk/config/osconfig.h"
#include "dcmtk/dcmdata/dcdeftag.h"
#include "dcmtk/dcmdata/dcdict.h"
#include "dcmtk/dcmdata/dcfilefo.h"
#include "dcmtk/dcmdata/dcpixel.h"
#include "dcmtk/dcmdata/dcpixseq.h"
#include "dcmtk/dcmdata/dcpxitem.h"
#include "dcmtk/dcmdata/dcrledrg.h"
#include "dcmtk/dcmimage/diregist.h" // colour images
#include "dcmtk/dcmimgle/dcmimage.h"
#include "dcmtk/dcmjpeg/djdecode.h"
#include "dcmtk/dcmjpls/djdecode.h"
#include "dcmtk/oflog/oflog.h"

#include <cstring>
#include <memory>
#include <mutex>

namespace vexa {

namespace {

// Values longer than this stay in the file until they are needed, so a
// large file costs memory only for the frame that is drawn.
constexpr Uint32 kMaxReadLength = 4096;

// dcmtk keeps its decoders and its logger process-wide; they are set up
// once, on the first page that needs them. Its log would only repeat on
// the error output what the reason already says.
void setUpDcmtk()
{
    static std::once_flag once;
    std::call_once(once, [] {
        OFLog::configure(OFLogger::OFF_LOG_LEVEL);
        DJDecoderRegistration::registerCodecs();
        DJLSDecoderRegistration::registerCodecs();
        DcmRLEDecoderRegistration::registerCodecs();
    });
}

DicomFrame refused(const QString &reason) { return {QImage(), reason}; }

QString detail(const char *text) { return QString::fromLatin1(text ? text : ""); }

// Whether every fragment of RLE pixel data starts with a header dcmtk's
// RLE decoder can follow: 1 to 15 segments, the first right after the
// 64-byte header, each later one after the one before, all inside the
// fragment. The decoder reads at whatever offsets the header names, so a
// damaged header made it read outside the fragment and end the process.
bool rleHeadersHold(DcmDataset &data)
{
    DcmElement *element = nullptr;
    if (data.findAndGetElement(DCM_PixelData, element).bad() || !element)
        return false;
    DcmPixelSequence *fragments = nullptr;
    const DcmRepresentationParameter *parameters = nullptr;
    if (static_cast<DcmPixelData *>(element)
            ->getEncapsulatedRepresentation(data.getOriginalXfer(), parameters, fragments)
            .bad()
        || !fragments)
        return false;
    // Item 0 is the table of frame offsets.
    for (unsigned long i = 1; i < fragments->card(); ++i) {
        DcmPixelItem *fragment = nullptr;
        if (fragments->getItem(fragment, i).bad() || !fragment)
            return false;
        const Uint32 length = fragment->getLength();
        Uint8 header[64];
        if (length < sizeof header
            || fragment->getPartialValue(header, 0, sizeof header, nullptr, EBO_LittleEndian).bad())
            return false;
        const auto word = [&header](int n) {
            return Uint32(header[4 * n]) | Uint32(header[4 * n + 1]) << 8 | Uint32(header[4 * n + 2]) << 16
                   | Uint32(header[4 * n + 3]) << 24;
        };
        const Uint32 segments = word(0);
        if (segments < 1 || segments > 15 || word(1) != sizeof header)
            return false;
        for (Uint32 n = 1; n <= segments; ++n) {
            if (word(int(n)) >= length || (n > 1 && word(int(n)) <= word(int(n) - 1)))
                return false;
        }
    }
    return true;
}

} // namespace

DicomFrame renderDicomFrameWithDcmtk(const QString &path, int frame)
{
    setUpDcmtk();
    if (frame < 1)
        return refused(QStringLiteral("%1フレーム目はありません。").arg(frame));
    if (!dcmDataDict.isDictionaryLoaded())
        return refused(QStringLiteral("DICOMのデータ辞書を読み込めないため、画像を表示できません。"));

    DcmFileFormat file;
    const OFCondition loaded = file.loadFile(OFFilename(QFile::encodeName(path).constData()), EXS_Unknown,
                                             EGL_noChange, kMaxReadLength, ERM_autoDetect);
    if (loaded.bad())
        return refused(QStringLiteral("DICOMファイルとして読み取れません（%1）。").arg(detail(loaded.text())));
    DcmDataset *data = file.getDataset();
    if (!data->tagExists(DCM_PixelData))
        return refused(QStringLiteral("画像データがありません。"));

    // The size is checked before anything is decoded or allocated.
    Uint16 rows = 0;
    Uint16 columns = 0;
    Sint32 frames = 1;
    data->findAndGetUint16(DCM_Rows, rows);
    data->findAndGetUint16(DCM_Columns, columns);
    if (data->findAndGetSint32(DCM_NumberOfFrames, frames).bad() || frames < 1)
        frames = 1;
    if (rows == 0 || columns == 0)
        return refused(QStringLiteral("画像の大きさがわかりません。"));
    if (qint64(rows) * columns > kMaxPagePixels)
        return refused(QStringLiteral("画像が大きすぎます（%1 × %2）。").arg(columns).arg(rows));
    if (frame > frames)
        return refused(QStringLiteral("%1フレーム目はありません。").arg(frame));

    if (data->getOriginalXfer() == EXS_RLELossless && !rleHeadersHold(*data))
        return refused(QStringLiteral("画像を復元できません（RLEの見出しが壊れています）。"));

    // Only the frame asked for is decoded, also from compressed data.
    DicomImage image(data, data->getOriginalXfer(), CIF_UsePartialAccessToPixelData, frame - 1, 1);
    if (image.getStatus() != EIS_Normal)
        return refused(QStringLiteral("画像を復元できません（%1）。").arg(detail(DicomImage::getString(image.getStatus()))));

    const bool grey = image.isMonochrome();
    if (grey) {
        Uint16 bitsStored = 8;
        data->findAndGetUint16(DCM_BitsStored, bitsStored);
        if (image.getWindowCount() == 0 || !image.setWindow(0)) {
            if (bitsStored > 8)
                image.setMinMaxWindow();
            else
                image.setNoVoiTransformation();
        }
    }
    const int width = int(image.getWidth());
    const int height = int(image.getHeight());
    const auto *pixels = static_cast<const uchar *>(image.getOutputData(8, 0, 0));
    const qint64 rowBytes = qint64(width) * (grey ? 1 : 3);
    if (!pixels || width <= 0 || height <= 0 || qint64(image.getOutputDataSize(8)) < rowBytes * height)
        return refused(QStringLiteral("画像を描画できません。"));

    QImage picture(width, height, grey ? QImage::Format_Grayscale8 : QImage::Format_RGB888);
    if (picture.isNull())
        return refused(QStringLiteral("画像を描画できません。"));
    for (int y = 0; y < height; ++y)
        std::memcpy(picture.scanLine(y), pixels + y * rowBytes, std::size_t(rowBytes));
    return {picture, QString()};
}

} // namespace vexa
