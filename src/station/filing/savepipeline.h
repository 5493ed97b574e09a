#pragma once
// Save: the pages of the page list become one chart PDF in the patient's
// folder, with a save log line and a chart table row. The checks come first,
// in a fixed order; the first failure stops the save with nothing written.
//
// An existing chart file is replaced only once the new one is complete: the
// PDF is written to a hidden temporary file in the patient's folder (named
// "." + chart file name + ".part-" + six random characters) and renamed over
// the chart file at the end, so a failed or interrupted save leaves the old
// file as it was and no partial chart.
//
// No widgets here: what a save shows and asks goes through SaveFeedback.

#include "filing/pdf/pdfcreate.h"
#include "pageimage/pagerecord.h"
#include "settings/registory.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace vexa {

class ChartTable;
class TDirFile;

// "HP" + hpCode + "_" + patient + "_" + volume [+ "_" + year + "_" + month +
// "_" + day] + ".pdf", numbers without leading zeros.
QString chartFileName(const QString &hpCode, int patient, int volume, std::optional<QDate> date);

// The highest volume number a chart takes.
inline constexpr int kMaxChartVolume = 999;

// Marks the temporary files of saves (a leftover one after a crash is
// recognised by this).
inline constexpr const char *kPartialChartInfix = ".part-";

// Whether a bare file name is that of a save's temporary chart file: "." +
// a name + kPartialChartInfix + six letters or digits, nothing after them.
bool isPartialChartName(const QString &fileName);

// Removes from the folder (not below it) the regular files with a temporary
// chart name last modified more than ten minutes before now: what is left
// of saves that were killed or lost their power. Files that cannot be
// removed stay without a word.
void removeLeftoverPartialCharts(const QString &folderPath, const QDateTime &now);

enum class SaveOutcome {
    Saved,
    PatientNumberError,  // not a whole number in 1..99,999,999
    VolumeNumberError,   // not a whole number in 0..999
    TooFewPages,         // FirstPage off and fewer than 2 pages
    PathTooLong,         // the chart's path does not fit the chart table
    OverwriteRefused,    // WriteInhibit on and the chart file exists
    FolderNotMade,       // the patient's folder could not be made
    FileNotReplaceable,  // the chart file cannot be replaced or created
    PdfNotWritten,       // writing the PDF failed; nothing recorded
    NoPages,             // no page could go into the chart; nothing written
    TableFailed,         // PDF and log line written, no table row
};

// The text Save leaves in the status panel for an outcome; empty for the
// outcomes reported by a window.
QString saveOutcomeMessage(SaveOutcome outcome);

// What a save shows and asks, and the station's state it changes.
class SaveFeedback {
public:
    virtual ~SaveFeedback() = default;
    // The main window's message panel.
    virtual void status(const QString &text) = 0;
    // Lets the window repaint and the status show between pages.
    virtual void letEventsThrough() = 0;
    // The warning windows; each returns once the operator closed it.
    virtual void notOverwrite(const QString &fileName) = 0;
    virtual void notMakeFolder(const QString &folderOrFile) = 0;
    // The platform's report of a file that could not be written.
    virtual void fileError(const QString &text) = 0;
    // A message of the DICOM reader about a page being read.
    virtual void dicomMessage(const QString &text) = 0;
    virtual void addErrorLogLine(const QString &line) = 0;
    virtual void addSaveLogLine(const QString &line) = 0;
    // With FolderClear on, once the chart is in place: deletes the scanner
    // folder's files that the intake took in, then empties the page list.
    // notFiled: the files of the pages this save could not place; a page
    // among them that the intake could read is not in the chart and stays.
    virtual void clearScannerFolder(const QStringList &notFiled) = 0;
};

// One save's input, taken when Save was pressed.
struct SaveRequest {
    QString patientText; // IdEdit
    QString volumeText;  // VolNoEdit
    PageList pages;      // a copy: the page list cannot change under a save
    QStringList keywords; // the eight keyword boxes' texts
};

class SavePipeline {
public:
    // The settings are copied: a settings dialog opened while the save lets
    // events through does not change it half way.
    SavePipeline(const TRegistory &settings, TDirFile &folder, ChartTable &table);

    // The date of the file name and the PDF's creation date; local time by
    // default.
    void setClock(std::function<QDateTime()> clock) { clock_ = std::move(clock); }

    // Pages made ready elsewhere, asked for by their index in the request
    // in page order, each at most once; none: the save reads the page itself.
    // A page is made with pageForm()'s form.
    using PreparedPages = std::function<std::optional<pdf::PreparedPage>(size_t index)>;
    void setPreparedPages(PreparedPages prepared) { prepared_ = std::move(prepared); }
    // The form this save's settings give its pages.
    static pdf::PageForm pageForm(const TRegistory &settings);

    SaveOutcome run(const SaveRequest &request, SaveFeedback &feedback);

    // After a run: the chart file's full path (empty before the checks passed).
    const QString &chartPath() const { return chartPath_; }

private:
    SaveOutcome stop(SaveOutcome outcome, SaveFeedback &feedback);

    TRegistory settings_;
    TDirFile &folder_;
    ChartTable &table_;
    std::function<QDateTime()> clock_;
    PreparedPages prepared_;
    QString chartPath_;
};

} // namespace vexa
