#include "filing/savepipeline.h"

#include "database/charttable.h"
#include "dicom/dicompage.h"
#include "filing/pdf/pdfcreate.h"
#include "filing/savelog.h"
#include "folders/dirfile.h"
#include "folders/patientnumber.h"
#include "text/wholenumber.h"
#include "ui/platformerrors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace vexa {

namespace {

// The random part QTemporaryFile puts in place of "XXXXXX".
constexpr int kPartialRandomLength = 6;
// A temporary younger than this may belong to a save still running on
// another station that files into the same shared folder.
constexpr qint64 kLeftoverAgeSeconds = 10 * 60;

const QString kWaitMessage = QStringLiteral("少々お待ちください。");

// What the end of a save adds about the pages: how many were scaled down to
// fit the page and how many are not in the chart.
QString pageCountsNote(int fitted, int leftOut)
{
    QString note;
    if (fitted > 0)
        note += QStringLiteral("%1ページを縮小しました。").arg(fitted);
    if (leftOut > 0)
        note += QStringLiteral("%1ページは読み込めないため保存していません。").arg(leftOut);
    return note;
}

// A free name for the temporary chart beside the chart file; empty when the
// folder does not let us create a file.
QString reserveTemporary(const QString &folderPath, const QString &fileName)
{
    QTemporaryFile reserve(QDir(folderPath).filePath(QLatin1Char('.') + fileName
                                                     + QLatin1String(kPartialChartInfix) + QStringLiteral("XXXXXX")));
    reserve.setAutoRemove(false);
    if (!reserve.open())
        return {};
    const QString name = reserve.fileName();
    reserve.close();
    // Only the name is kept: the writer creates the file again with the
    // usual permissions rather than the owner-only ones of a temporary file.
    QFile::remove(name);
    return name;
}

// Puts the finished chart in place: on the disk first, then renamed over
// the old chart in one step.
bool commitChart(const QString &temporary, const QString &chartPath)
{
    const QByteArray from = QFile::encodeName(temporary);
    const QByteArray to = QFile::encodeName(chartPath);
    const int fd = ::open(from.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    if (!synced || std::rename(from.constData(), to.constData()) != 0)
        return false;
    // The rename itself reaches the disk with the folder: without this a
    // power cut could bring the old chart back, or none, while the table
    // already has the new row.
    const int folder = ::open(QFile::encodeName(QFileInfo(chartPath).absolutePath()).constData(),
                              O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return true;
}

} // namespace

bool isPartialChartName(const QString &fileName)
{
    const QLatin1String infix(kPartialChartInfix);
    const qsizetype infixAt = fileName.size() - kPartialRandomLength - infix.size();
    // "." and at least one character of the chart's name before the infix.
    if (infixAt < 2 || !fileName.startsWith(QLatin1Char('.')))
        return false;
    if (QStringView(fileName).mid(infixAt, infix.size()) != infix)
        return false;
    for (const QChar c : QStringView(fileName).last(kPartialRandomLength)) {
        const bool plain = (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
                           || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
                           || (c >= QLatin1Char('0') && c <= QLatin1Char('9'));
        if (!plain)
            return false;
    }
    return true;
}

void removeLeftoverPartialCharts(const QString &folderPath, const QDateTime &now)
{
    const QFileInfoList entries =
        QDir(folderPath).entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        // Links are not temporaries of ours, whatever they point at.
        if (entry.isSymLink() || !entry.isFile() || !isPartialChartName(entry.fileName()))
            continue;
        const QDateTime modified = entry.lastModified();
        if (!modified.isValid() || modified.secsTo(now) <= kLeftoverAgeSeconds)
            continue;
        QFile::remove(entry.absoluteFilePath());
    }
}

QString chartFileName(const QString &hpCode, int patient, int volume, std::optional<QDate> date)
{
    QString name = QStringLiteral("HP") + hpCode + QLatin1Char('_') + QString::number(patient) + QLatin1Char('_')
                   + QString::number(volume);
    if (date)
        name += QStringLiteral("_%1_%2_%3").arg(date->year()).arg(date->month()).arg(date->day());
    return name + QStringLiteral(".pdf");
}

QString saveOutcomeMessage(SaveOutcome outcome)
{
    switch (outcome) {
    case SaveOutcome::Saved:
        return QStringLiteral("保存しました。");
    case SaveOutcome::PatientNumberError:
        return QStringLiteral("患者番号エラー");
    case SaveOutcome::VolumeNumberError:
        return QStringLiteral("連番エラー");
    case SaveOutcome::TooFewPages:
        return QStringLiteral("最初のページを保存しない指定により、保存ができません。");
    case SaveOutcome::TableFailed:
        return QStringLiteral("データベースで障害が発生しました。");
    case SaveOutcome::NoPages:
        return QStringLiteral("保存するページがありません。");
    case SaveOutcome::PathTooLong: // reported with the path
    case SaveOutcome::OverwriteRefused:
    case SaveOutcome::FolderNotMade:
    case SaveOutcome::FileNotReplaceable:
    case SaveOutcome::PdfNotWritten:
        break;
    }
    return {};
}

SavePipeline::SavePipeline(const TRegistory &settings, TDirFile &folder, ChartTable &table)
    : settings_(settings), folder_(folder), table_(table)
{
}

SaveOutcome SavePipeline::stop(SaveOutcome outcome, SaveFeedback &feedback)
{
    const QString message = saveOutcomeMessage(outcome);
    if (!message.isEmpty())
        feedback.status(message);
    return outcome;
}

pdf::PageForm SavePipeline::pageForm(const TRegistory &settings)
{
    return pdf::pageFormOf(settings.PdfPageWidth, settings.PdfPageHeight, settings.Stretch, settings.Quality);
}

SaveOutcome SavePipeline::run(const SaveRequest &request, SaveFeedback &feedback)
{
    chartPath_.clear();
    const auto now = [this] { return clock_ ? clock_() : QDateTime::currentDateTime(); };

    const std::optional<std::int32_t> patient = parsePatientNumber(request.patientText);
    if (!patient)
        return stop(SaveOutcome::PatientNumberError, feedback);
    const std::optional<std::int32_t> volume = text::parseWholeNumber(request.volumeText);
    if (!volume || *volume < 0 || *volume > kMaxChartVolume)
        return stop(SaveOutcome::VolumeNumberError, feedback);
    if (!settings_.FirstPage && request.pages.size() < 2)
        return stop(SaveOutcome::TooFewPages, feedback);

    const QString fileName = chartFileName(settings_.HPCode, *patient, *volume,
                                           settings_.WriteDate ? std::optional<QDate>(now().date()) : std::nullopt);

    folder_.SetNumber(std::uint32_t(*patient));
    folder_.base = settings_.Target;
    folder_.front = settings_.folderLevelTexts(LevelSide::Front);
    folder_.back = settings_.folderLevelTexts(LevelSide::Back);
    // Taken once: the folder object is shared with windows that may be
    // opened while the save lets events through.
    const QString folderPath = folder_.FolderPath();
    const QString chartPath = folder_.FilePathIn(fileName);

    // A path the chart table cannot keep is refused before anything is
    // written: no chart is filed without its row.
    if (!ChartTable::fitsFilePath(chartPath)) {
        feedback.status(filePathTooLongText(chartPath));
        return SaveOutcome::PathTooLong;
    }
    if (settings_.WriteInhibit && folder_.FileExistsIn(fileName)) {
        feedback.notOverwrite(fileName);
        feedback.addErrorLogLine(overwriteErrorLine(chartPath));
        return stop(SaveOutcome::OverwriteRefused, feedback);
    }
    if (!folder_.EnsureFolder()) {
        feedback.notMakeFolder(folderPath);
        return stop(SaveOutcome::FolderNotMade, feedback);
    }
    // What killed saves left here. Measured against the real time, not the
    // save's clock: the files carry the file system's times.
    removeLeftoverPartialCharts(folderPath, QDateTime::currentDateTimeUtc());
    // The old chart stays until the new one is complete; what can be told
    // now is whether a file can take its place at all. (A code with a
    // separator would put the chart somewhere else than the patient's folder.)
    const bool plainName = !fileName.contains(QLatin1Char('/')) && !fileName.contains(QDir::separator());
    if (!plainName || QFileInfo(chartPath).isDir()) {
        feedback.notMakeFolder(fileName);
        return stop(SaveOutcome::FileNotReplaceable, feedback);
    }
    chartPath_ = chartPath;

    const QString temporary = reserveTemporary(folderPath, fileName);
    if (temporary.isEmpty()) {
        // A folder that takes no new file cannot have its old chart replaced either.
        if (QFileInfo::exists(chartPath)) {
            feedback.notMakeFolder(fileName);
            return stop(SaveOutcome::FileNotReplaceable, feedback);
        }
        feedback.fileError(cannotWriteText(chartPath));
        return stop(SaveOutcome::PdfNotWritten, feedback);
    }

    pageimage::DicomPageLoader dicomLoader = [&feedback](const QString &path) -> std::optional<QImage> {
        DicomPage page = readDicomPage(path);
        for (const QString &message : page.messages)
            feedback.dicomMessage(message);
        if (page.image.isNull())
            return std::nullopt;
        return page.image;
    };
    pdf::TPdfCreate writer(std::move(dicomLoader), now);
    writer.pageWidth = settings_.PdfPageWidth;
    writer.pageHeight = settings_.PdfPageHeight;
    const bool begun = writer.BeginDocument(temporary); // EndDocument reports a failure
    writer.jpegQuality = settings_.Quality;
    writer.stretch = settings_.Stretch;

    feedback.status(kWaitMessage);
    feedback.letEventsThrough();

    // The first page, normally the cover sheet, is left out unless FirstPage.
    const size_t first = settings_.FirstPage ? 0 : 1;
    // Pages that are in the chart now, or left out on purpose (the cover).
    std::vector<bool> filed(request.pages.size(), false);
    if (first == 1 && !filed.empty())
        filed[0] = true;
    for (size_t i = first; i < request.pages.size(); ++i) {
        const APageList &page = request.pages[i];
        const QString path = resolvePageFile(page, settings_.ScannerDir);
        if (!QFileInfo(path).isFile())
            continue;
        const QStringList notes = page.noteLines.value_or(QStringList());
        std::optional<pdf::PreparedPage> ready = begun && prepared_ ? prepared_(i) : std::nullopt;
        const bool added = begun
                           && (ready ? writer.AddPreparedPage(*ready, notes)
                                     : writer.AddPage(path, page.pageInFile, notes));
        filed[i] = added;
        if (added && !page.bookmark.isEmpty())
            writer.AddOutlineEntry(page.bookmark);
        feedback.status(path);
        feedback.letEventsThrough();
    }

    const pdf::PdfResult written = writer.EndDocument();
    if (!written.ok) {
        feedback.fileError(cannotWriteText(chartPath) + QLatin1Char('\n') + written.error);
        return stop(SaveOutcome::PdfNotWritten, feedback);
    }
    // Pages missing or unreadable (the cover left out on purpose is filed).
    const int leftOut = int(std::count(filed.begin(), filed.end(), false));
    const QString pagesNote = pageCountsNote(written.fittedPages, leftOut);
    // A chart without a page would replace the chart filed before with
    // nothing; the pages stay where they are.
    if (written.pages == 0) {
        QFile::remove(temporary);
        feedback.status(saveOutcomeMessage(SaveOutcome::NoPages) + pagesNote);
        return SaveOutcome::NoPages;
    }
    if (!commitChart(temporary, chartPath)) {
        QFile::remove(temporary);
        feedback.notMakeFolder(fileName);
        return stop(SaveOutcome::FileNotReplaceable, feedback);
    }

    // The station knows which files its intake took in; the save knows
    // which of its pages are not in the chart.
    if (settings_.FolderClear) {
        QStringList notFiled;
        for (size_t i = 0; i < request.pages.size(); ++i) {
            if (!filed[i])
                notFiled << resolvePageFile(request.pages[i], settings_.ScannerDir);
        }
        feedback.clearScannerFolder(notFiled);
    }

    feedback.addSaveLogLine(saveLogLine(settings_, *patient, fileName, chartPath, request.keywords));

    ChartRow row;
    row.pidno = *patient;
    row.subNo = *volume;
    row.filePath = chartPath;
    for (int k = 0; k < 8; ++k)
        row.keys[size_t(k)] = request.keywords.value(k);
    const SaveOutcome outcome = table_.append(row) ? SaveOutcome::Saved : SaveOutcome::TableFailed;
    feedback.status(saveOutcomeMessage(outcome) + pagesNote);
    return outcome;
}

} // namespace vexa
