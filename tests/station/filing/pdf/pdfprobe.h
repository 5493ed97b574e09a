#pragma once
// Looking into written chart PDFs: the raw bytes (our writer never
// compresses, so objects can be read as written), the embedded JPEG
// streams, and the independent tools qpdf and pdftoppm.

#include "support/toolrun.h"
#include "support/tools.h"

#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <optional>
#include <vector>

namespace vexa::test {

// qpdf's --check finds nothing wrong; its report in *report.
inline bool qpdfAccepts(const QString &path, std::string *report)
{
    const ToolRun run = runTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), path});
    *report = (run.out + run.err).toStdString();
    return run.exitCode == 0 && run.out.contains("No syntax or stream encoding errors");
}

inline QByteArray readAll(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

// The image streams of a PDF as written by our writer, in file order.
inline std::vector<QByteArray> embeddedJpegs(const QByteArray &pdf)
{
    std::vector<QByteArray> out;
    const QByteArray marker = "/Filter /DCTDecode\n/Length ";
    for (qsizetype at = pdf.indexOf(marker); at >= 0; at = pdf.indexOf(marker, at + 1)) {
        const qsizetype numberStart = at + marker.size();
        const qsizetype numberEnd = pdf.indexOf('\n', numberStart);
        const qsizetype length = pdf.mid(numberStart, numberEnd - numberStart).toLongLong();
        const qsizetype data = pdf.indexOf(">>\nstream\n", numberEnd);
        if (data < 0)
            break;
        out.push_back(pdf.mid(data + 10, length));
    }
    return out;
}

struct JpegFacts {
    bool baseline = false;     // SOF0
    int components = 0;
    int lumaSampling = 0;      // 0x22 for 4:2:0
    int firstLumaQuant = -1;   // DC entry of quantisation table 0
    int width = 0;
    int height = 0;
    bool complete = false;     // ends with EOI
};

inline JpegFacts jpegFacts(const QByteArray &jpeg)
{
    JpegFacts facts;
    auto byte = [&](qsizetype i) { return i < jpeg.size() ? int(uchar(jpeg[i])) : -1; };
    if (byte(0) != 0xFF || byte(1) != 0xD8)
        return facts;
    facts.complete = jpeg.endsWith("\xFF\xD9");
    qsizetype i = 2;
    while (i + 4 <= jpeg.size() && byte(i) == 0xFF) {
        const int marker = byte(i + 1);
        const int length = byte(i + 2) << 8 | byte(i + 3);
        if (marker == 0xDB && facts.firstLumaQuant < 0 && (byte(i + 4) & 0x0F) == 0)
            facts.firstLumaQuant = byte(i + 5);
        if (marker == 0xC0 || marker == 0xC1 || marker == 0xC2) {
            facts.baseline = marker == 0xC0;
            facts.height = byte(i + 5) << 8 | byte(i + 6);
            facts.width = byte(i + 7) << 8 | byte(i + 8);
            facts.components = byte(i + 9);
            facts.lumaSampling = byte(i + 11);
        }
        if (marker == 0xDA)
            break;
        i += 2 + length;
    }
    return facts;
}

// qpdf's JSON (version 2) of a file, stream data inline; an empty object
// when qpdf cannot read it or has to repair it (its exit 3, warnings): a
// chart is only good when qpdf reads it without a warning.
inline QJsonObject qpdfJson(const QString &path)
{
    const ToolRun run = runTool(QStringLiteral("qpdf"),
                                {QStringLiteral("--json=2"), QStringLiteral("--json-stream-data=inline"), path});
    if (run.exitCode != 0)
        return {};
    return QJsonDocument::fromJson(run.out).object();
}

// Wraps qpdf's object table.
class QpdfObjects {
public:
    explicit QpdfObjects(const QJsonObject &json) : objects_(json[QStringLiteral("qpdf")].toArray().at(1).toObject()) {}

    // The dictionary (or stream dictionary) of an object given as "N 0 R".
    QJsonObject dict(const QString &ref) const
    {
        const QJsonObject entry = objects_[QStringLiteral("obj:") + ref].toObject();
        if (entry.contains(QStringLiteral("stream")))
            return entry[QStringLiteral("stream")].toObject()[QStringLiteral("dict")].toObject();
        return entry[QStringLiteral("value")].toObject();
    }
    QByteArray streamData(const QString &ref) const
    {
        const QJsonObject entry = objects_[QStringLiteral("obj:") + ref].toObject();
        return QByteArray::fromBase64(entry[QStringLiteral("stream")].toObject()[QStringLiteral("data")].toString().toLatin1());
    }
    QJsonObject trailer() const { return objects_[QStringLiteral("trailer")].toObject()[QStringLiteral("value")].toObject(); }
    QJsonObject catalog() const { return dict(trailer()[QStringLiteral("/Root")].toString()); }
    QJsonArray pageRefs() const { return dict(catalog()[QStringLiteral("/Pages")].toString())[QStringLiteral("/Kids")].toArray(); }

private:
    QJsonObject objects_;
};

// Renders one page at 72 dpi (one pixel per PDF unit) with pdftoppm.
inline QImage renderPage(const QString &pdf, int page)
{
    QTemporaryDir dir;
    const QString prefix = dir.filePath(QStringLiteral("page"));
    const ToolRun run = runTool(QStringLiteral("pdftoppm"),
                                {QStringLiteral("-r"), QStringLiteral("72"), QStringLiteral("-f"), QString::number(page),
                                 QStringLiteral("-l"), QString::number(page), QStringLiteral("-singlefile"),
                                 QStringLiteral("-png"), pdf, prefix});
    if (run.exitCode != 0)
        return {};
    return QImage(prefix + QStringLiteral(".png"));
}

} // namespace vexa::test
