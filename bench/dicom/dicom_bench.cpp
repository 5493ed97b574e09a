// Drawing frame 1 of a DICOM file, from the file to an 8-bit picture in
// memory, one benchmark pair a file:
//   BM_Station/<file>  the station's page reading: our reader's walk and
//                      element text, then our drawing or dcmtk's;
//   BM_Dcmtk/<file>    dcmj2pnm's work before it writes its output, in the
//                      same process: dcmtk loads the file, decodes frame 1
//                      and renders it to 8 bits through the same window.
// Usage: dicom_bench --make DIR                 writes the builder's fixtures
//                                               (tiny.dcm: a single pixel)
//        dicom_bench --files DIR [benchmark options]
#include "dicom/dicompage.h"

#include "dicombuilder.h"

#include "dcmtk/config/osconfig.h"
#include "dcmtk/dcmdata/dcdeftag.h"
#include "dcmtk/dcmdata/dcfilefo.h"
#include "dcmtk/dcmdata/dcrledrg.h"
#include "dcmtk/dcmimage/diregist.h"
#include "dcmtk/dcmimgle/dcmimage.h"
#include "dcmtk/dcmjpeg/djdecode.h"
#include "dcmtk/dcmjpls/djdecode.h"
#include "dcmtk/oflog/oflog.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>

#include <cstring>
#include <iostream>

namespace {

void BM_Station(benchmark::State &state, const QString &path)
{
    for (auto _ : state) {
        const vexa::DicomPage page = vexa::readDicomPage(path);
        if (page.image.isNull()) {
            state.SkipWithError("the station drew nothing");
            return;
        }
        benchmark::DoNotOptimize(page.image.constBits());
    }
}

void BM_Dcmtk(benchmark::State &state, const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    for (auto _ : state) {
        DcmFileFormat file;
        if (file.loadFile(name.constData()).bad()) {
            state.SkipWithError("dcmtk cannot load the file");
            return;
        }
        DcmDataset *data = file.getDataset();
        DicomImage image(data, data->getOriginalXfer(), CIF_UsePartialAccessToPixelData, 0, 1);
        if (image.getStatus() != EIS_Normal) {
            state.SkipWithError("dcmtk cannot draw the file");
            return;
        }
        if (image.isMonochrome()) {
            Uint16 bitsStored = 8;
            data->findAndGetUint16(DCM_BitsStored, bitsStored);
            if (image.getWindowCount() == 0 || !image.setWindow(0)) {
                if (bitsStored > 8)
                    image.setMinMaxWindow();
                else
                    image.setNoVoiTransformation();
            }
        }
        const void *pixels = image.getOutputData(8, 0, 0);
        if (!pixels) {
            state.SkipWithError("dcmtk rendered nothing");
            return;
        }
        benchmark::DoNotOptimize(pixels);
    }
}

bool write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

int main(int argc, char **argv)
{
    QString makeDir;
    QString filesDir;
    std::vector<char *> rest;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--make") == 0 && i + 1 < argc)
            makeDir = QString::fromLocal8Bit(argv[++i]);
        else if (std::strcmp(argv[i], "--files") == 0 && i + 1 < argc)
            filesDir = QString::fromLocal8Bit(argv[++i]);
        else
            rest.push_back(argv[i]);
    }
    int restCount = int(rest.size());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(restCount, rest.data());
    if (!makeDir.isEmpty()) {
        const QDir dir(makeDir);
        using namespace vexa::test;
        // Three 8-bit frames of a moving disc, as a video-capable device
        // sends a short clip.
        ImageLayout clip;
        clip.rows = 512;
        clip.columns = 512;
        clip.bitsAllocated = 8;
        clip.bitsStored = 8;
        clip.pixelRepresentation = 0;
        clip.frames = "3";
        for (int frame = 0; frame < 3; ++frame) {
            for (int y = 0; y < 512; ++y) {
                for (int x = 0; x < 512; ++x) {
                    const int dx = x - 160 - 100 * frame;
                    const int dy = y - 256;
                    clip.pixels += char(dx * dx + dy * dy < 80 * 80 ? 230 : 30 + (x + y) / 8);
                }
            }
        }
        // One grey pixel: what a program costs to start and end.
        ImageLayout pixel;
        pixel.bitsAllocated = 8;
        pixel.bitsStored = 8;
        pixel.pixelRepresentation = 0;
        pixel.pixels = QByteArray(2, '\x40');
        const bool ok = write(dir.filePath("tiny.dcm"), imageFile(DicomSyntax::ExplicitLittle, pixel))
                        && write(dir.filePath("ct.dcm"), ctLikeFile(DicomSyntax::ExplicitLittle, 512, 1000))
                        && write(dir.filePath("sequences.dcm"), nestedSequencesFile(DicomSyntax::ExplicitLittle, 512))
                        && write(dir.filePath("clip.dcm"), imageFile(DicomSyntax::ExplicitLittle, clip));
        return ok ? 0 : 1;
    }
    const QDir dir(filesDir);
    const QStringList names = dir.entryList({QStringLiteral("*.dcm")}, QDir::Files, QDir::Name);
    if (filesDir.isEmpty() || names.isEmpty()) {
        std::cerr << "usage: dicom_bench --make DIR | --files DIR [benchmark options]\n";
        return 2;
    }
    // The peer sets dcmtk up as dcmj2pnm does; the station does the same
    // inside its adapter on its first page.
    OFLog::configure(OFLogger::OFF_LOG_LEVEL);
    DJDecoderRegistration::registerCodecs();
    DJLSDecoderRegistration::registerCodecs();
    DcmRLEDecoderRegistration::registerCodecs();

    for (const QString &name : names) {
        const QString path = dir.filePath(name);
        benchmark::RegisterBenchmark(("BM_Station/" + name).toStdString().c_str(), BM_Station, path)
            ->Unit(benchmark::kMillisecond)
            ->MeasureProcessCPUTime()
            ->UseRealTime();
        benchmark::RegisterBenchmark(("BM_Dcmtk/" + name).toStdString().c_str(), BM_Dcmtk, path)
            ->Unit(benchmark::kMillisecond)
            ->MeasureProcessCPUTime()
            ->UseRealTime();
    }
    benchmark::Initialize(&restCount, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
