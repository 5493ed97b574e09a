#include "filing/stack/stackfiling.h"

#include "database/charttable.h"
#include "filing/savelog.h"
#include "filing/savepipeline.h"
#include "filing/stack/pagepreparation.h"
#include "filing/stack/stackvolumes.h"
#include "folders/dirfile.h"
#include "settings/registory.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <algorithm>
#include <map>
#include <memory>
#include <set>

namespace vexa {

namespace {

QString text(const char *utf8) { return QString::fromUtf8(utf8); }

// What a save shows, kept for the run's result instead of shown.
class CollectingFeedback : public SaveFeedback {
public:
    CollectingFeedback(StackRunResult &result, const QString &saveLogFile) : result_(result), saveLogFile_(saveLogFile) {}

    QString lastStatus;
    QStringList messages;
    bool overwriteRefused = false;
    std::optional<QStringList> notFiled;

    void status(const QString &line) override
    {
        if (!line.isEmpty())
            lastStatus = line;
    }
    // The save lets events through right after each line that shows its
    // progress (the wait message, the page being written): such a line is
    // not the save's word on how it ended, and a page's path there would
    // read as the page that failed.
    void letEventsThrough() override { lastStatus.clear(); }
    void notOverwrite(const QString &) override { overwriteRefused = true; }
    void notMakeFolder(const QString &folderOrFile) override
    {
        messages << text("ファイルまたはフォルダーを作成できません。") + folderOrFile;
    }
    void fileError(const QString &line) override { messages << line; }
    void dicomMessage(const QString &line) override { messages << line; }
    void addErrorLogLine(const QString &line) override { result_.errorLog << line; }
    void addSaveLogLine(const QString &line) override
    {
        result_.saveLog << line;
        if (saveLogFile_.isEmpty())
            return;
        // The station's log file is made by the operator; the unattended
        // run makes it where the settings name it.
        if (!QFileInfo::exists(saveLogFile_)) {
            QFile make(saveLogFile_);
            if (make.open(QIODevice::WriteOnly | QIODevice::NewOnly))
                make.close();
        }
        if (appendLogFile(saveLogFile_, {line}) != LogAppendResult::Appended)
            result_.problems << text("保存ログに書き込めません：") + saveLogFile_;
    }
    // The pipeline is told FolderClear is on so that it says which pages
    // it could not place; the run itself moves the files.
    void clearScannerFolder(const QStringList &files) override { notFiled = files; }

    void reset()
    {
        lastStatus.clear();
        messages.clear();
        overwriteRefused = false;
        notFiled.reset();
    }

private:
    StackRunResult &result_;
    QString saveLogFile_;
};

// A name in `folder` that neither the file nor, for review, its reason text
// has yet: "name.ext", then "name_2.ext", "name_3.ext", ...
QString freeName(const QString &folder, const QString &fileName, bool withReason)
{
    const QFileInfo info(fileName);
    const QString stem = info.completeBaseName();
    const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    const QDir dir(folder);
    for (int n = 1;; ++n) {
        const QString name = n == 1 ? fileName : stem + QStringLiteral("_%1").arg(n) + suffix;
        if (!QFileInfo::exists(dir.filePath(name))
            && (!withReason || !QFileInfo::exists(dir.filePath(name + QStringLiteral(".txt")))))
            return dir.filePath(name);
    }
}

QString reviewFolderOf(const StackRunOptions &options)
{
    return options.reviewDir.isEmpty() ? QDir(options.scannerDir).filePath(QLatin1String(kReviewFolderName))
                                       : options.reviewDir;
}

QDateTime nowOf(const StackRunOptions &options)
{
    return options.clock ? options.clock() : QDateTime::currentDateTime();
}

// Where the files of filed charts go, the scanner folder's clearing and the
// review folder with the reasons: the one place files leave the scanner folder.
// Each file for review gets a reason text of its own, named after it: the
// operator looks at the files one by one and takes each away with its text,
// where one text for the run would go on naming files long gone.
class FileMover {
public:
    FileMover(const TRegistory &settings, const StackRunOptions &options, QStringList &problems)
        : clear_(settings.FolderClear), scannerDir_(options.scannerDir), reviewDir_(reviewFolderOf(options)),
          date_(nowOf(options).date()), problems_(problems)
    {
    }

    void toFiled(const QString &path)
    {
        if (!QFileInfo::exists(path))
            return;
        if (clear_) {
            if (!QFile::remove(path))
                problems_ << text("ファイルを削除できません：") + path;
            return;
        }
        const QString folder = QDir(scannerDir_).filePath(QLatin1String(kFiledFolderName) + QLatin1Char('/')
                                                          + date_.toString(QStringLiteral("yyyy-MM-dd")));
        if (!QDir().mkpath(folder) || !QFile::rename(path, freeName(folder, QFileInfo(path).fileName(), false)))
            problems_ << text("ファイルを移動できません：") + path;
    }

    void toReview(const QString &path, const QStringList &reasonLines)
    {
        if (!QFileInfo::exists(path))
            return;
        const QString target = freeName(reviewDir_, QFileInfo(path).fileName(), true);
        if (!QDir().mkpath(reviewDir_) || !QFile::rename(path, target)) {
            problems_ << text("ファイルを確認フォルダーに移動できません：") + path;
            return;
        }
        QSaveFile reason(target + QStringLiteral(".txt"));
        QByteArray bytes = (text("ファイル：") + QFileInfo(path).fileName() + QLatin1Char('\n')
                            + text("元の場所：") + QFileInfo(path).absolutePath() + QLatin1Char('\n'))
                               .toUtf8();
        for (const QString &line : reasonLines)
            bytes += line.toUtf8() + '\n';
        if (!reason.open(QIODevice::WriteOnly) || reason.write(bytes) != bytes.size() || !reason.commit())
            problems_ << text("理由のファイルを書き込めません：") + target + QStringLiteral(".txt");
    }

private:
    bool clear_;
    QString scannerDir_;
    QString reviewDir_;
    QDate date_;
    QStringList &problems_;
};

// The journal: the chart being filed with the files that leave with it,
// and the files held for a later chart with what of them is filed already.
struct Journal {
    struct Chart {
        int patient = 0;
        int volume = 0;
        QString path;
        QStringList keys;
        QStringList files;  // leave with the chart
        QStringList others; // have pages elsewhere too: to review if the run ends after the chart
    };
    std::optional<Chart> chart;
    std::map<QString, QStringList> held; // file, its lines for the reason text

    bool empty() const { return !chart && held.empty(); }
};

QString journalPath(const StackRunOptions &options)
{
    return QDir(options.scannerDir).filePath(QLatin1String(kStackJournalName));
}

bool writeJournal(const QString &path, const Journal &journal)
{
    if (journal.empty())
        return !QFileInfo::exists(path) || QFile::remove(path);
    QJsonObject root;
    if (journal.chart) {
        QJsonObject chart;
        chart[QStringLiteral("patient")] = journal.chart->patient;
        chart[QStringLiteral("volume")] = journal.chart->volume;
        chart[QStringLiteral("path")] = journal.chart->path;
        chart[QStringLiteral("keys")] = QJsonArray::fromStringList(journal.chart->keys);
        chart[QStringLiteral("files")] = QJsonArray::fromStringList(journal.chart->files);
        chart[QStringLiteral("others")] = QJsonArray::fromStringList(journal.chart->others);
        root[QStringLiteral("chart")] = chart;
    }
    QJsonObject held;
    for (const auto &[file, lines] : journal.held)
        held[file] = QJsonArray::fromStringList(lines);
    root[QStringLiteral("held")] = held;
    QSaveFile out(path);
    const QByteArray bytes = QJsonDocument(root).toJson();
    // QSaveFile syncs before its rename: the journal is on the disk before the chart.
    return out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size() && out.commit();
}

QStringList stringsOf(const QJsonValue &value)
{
    QStringList out;
    for (const QJsonValue &v : value.toArray())
        out << v.toString();
    return out;
}

std::optional<Journal> readJournal(const QString &path)
{
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QJsonObject root = QJsonDocument::fromJson(in.readAll()).object();
    Journal journal;
    const QJsonObject chart = root[QStringLiteral("chart")].toObject();
    if (!chart.isEmpty()) {
        Journal::Chart c;
        c.patient = chart[QStringLiteral("patient")].toInt();
        c.volume = chart[QStringLiteral("volume")].toInt();
        c.path = chart[QStringLiteral("path")].toString();
        c.keys = stringsOf(chart[QStringLiteral("keys")]);
        c.files = stringsOf(chart[QStringLiteral("files")]);
        c.others = stringsOf(chart[QStringLiteral("others")]);
        journal.chart = c;
    }
    const QJsonObject held = root[QStringLiteral("held")].toObject();
    for (auto it = held.begin(); it != held.end(); ++it)
        journal.held[it.key()] = stringsOf(it.value());
    return journal;
}

// Where each page of the stack ended.
struct PageFate {
    enum class State { Pending, Filed, Review } state = State::Pending;
    QString where; // the chart's file name, or the reason
};

QString pageLine(int pageInFile, int pagesInFile, const PageFate &fate)
{
    const QString prefix = pagesInFile > 1 ? text("%1ページ目：").arg(pageInFile + 1) : QString();
    if (fate.state == PageFate::State::Filed)
        return prefix + text("%1 に保存しました。").arg(fate.where);
    return prefix + text("理由：") + fate.where;
}

// The run over the plan: charts in order, each file released once all its
// pages have their place.
class StackRun {
public:
    StackRun(const TRegistory &settings, TDirFile &folder, ChartTable &table, const StackPlan &plan,
             const StackRunOptions &options, bool preview)
        : settings_(settings), folder_(folder), table_(table), plan_(plan), options_(options), preview_(preview),
          mover_(settings, options, result_.problems), fates_(plan.pages.size())
    {
        for (size_t i = 0; i < plan.pages.size(); ++i)
            filePages_[fileOf(int(i))].push_back(int(i));
    }

    StackRunResult go()
    {
        if (!preview_) {
            // The pages of the charts to file are read and compressed ahead
            // on every core while the charts are written one by one.
            const pdf::PageForm form = SavePipeline::pageForm(pipelineSettings());
            if (options_.ready && options_.ready->form() == form)
                ready_ = options_.ready;
            ahead_ = std::make_unique<PagePreparation>(form, 0);
            const size_t firstPageLeftOut = settings_.FirstPage ? 0 : 1;
            for (const StackGroup &group : plan_.groups) {
                if (!group.ready())
                    continue;
                for (size_t k = firstPageLeftOut; k < group.pages.size(); ++k) {
                    const int page = group.pages[k];
                    if (!ready_ || !ready_->holds(page))
                        ahead_->add(page, fileOf(page), plan_.pages[size_t(page)].pageInFile);
                }
            }
        }
        for (const StackGroup &group : plan_.groups) {
            if (options_.cancel && options_.cancel->load()) {
                result_.cancelled = true;
                break;
            }
            const size_t before = result_.charts.size();
            if (group.ready())
                fileChart(group);
            else
                sendToReview(group, group.pages, group.reviewReason);
            // A stopped run leaves the blank pages with their chart's pages.
            if (!stopped_ && !group.blankPages.empty()) {
                sendToReview(group, group.blankPages,
                             text("白紙のページです（%1枚）。").arg(group.blankPages.size()));
            }
            for (size_t k = before; options_.progress && k < result_.charts.size(); ++k)
                options_.progress(result_.charts[k]);
            if (stopped_)
                break;
        }
        if (!preview_) {
            // Files waiting for a chart that was not filed: what of them is
            // filed already must not be filed again from the scanner folder.
            for (const auto &[file, lines] : journal_.held)
                mover_.toReview(file, lines + QStringList{text("理由：残りのページの保存が中止されました。")});
            journal_.held.clear();
            keepJournal();
        }
        return result_;
    }

private:
    QString fileOf(int page) const { return resolvePageFile(plan_.pages[size_t(page)], options_.scannerDir); }

    bool keepJournal()
    {
        if (writeJournal(journalPath(options_), journal_))
            return true;
        result_.problems << text("作業記録を書き込めません：") + journalPath(options_);
        return false;
    }

    bool taken(const QString &path)
    {
        if (planned_.count(path) || QFileInfo::exists(path))
            return true;
        // A row without its file still names the chart. A table that cannot
        // be asked stops the run (checked once the choice returns).
        // A preview goes by the files alone when the table cannot be asked.
        const ChartTable::Lookup found =
            lookUpFailed_ || !table_.isOpen() ? ChartTable::Lookup::Failed : table_.lookUpPath(path);
        if (found == ChartTable::Lookup::Failed) {
            lookUpFailed_ = !preview_;
            return !preview_;
        }
        return found == ChartTable::Lookup::Found;
    }

    void fileChart(const StackGroup &group)
    {
        ChartOutcome outcome;
        outcome.patient = group.patient;
        outcome.volume = options_.firstVolume;
        PageList pages;
        for (const int page : group.pages) {
            pages.push_back(plan_.pages[size_t(page)]);
            if (!preview_ && !QFileInfo(fileOf(page)).isFile()) {
                outcome.reason = text("ファイルが見つかりません（%1）。").arg(QFileInfo(fileOf(page)).fileName());
                return report(group.pages, outcome);
            }
        }
        const QDateTime now = nowOf(options_);
        int wanted = options_.firstVolume;
        for (;;) {
            const VolumeChoice choice = chooseVolume(settings_, folder_, group.patient, wanted, now.date(),
                                                     [this](const QString &path) { return taken(path); });
            if (lookUpFailed_ && !preview_) {
                // The pages stay in the scanner folder for a later run.
                outcome.volume.reset();
                outcome.reason = saveOutcomeMessage(SaveOutcome::TableFailed);
                result_.charts.push_back(outcome);
                stopped_ = true;
                return;
            }
            if (!choice.volume) {
                outcome.reason = noFreeVolumeText(options_.firstVolume);
                return report(group.pages, outcome);
            }
            outcome.volume = choice.volume;
            outcome.chartPath = choice.chartPath;
            if (*choice.volume != options_.firstVolume)
                outcome.note = renumberedText(options_.firstVolume, *choice.volume);
            const int firstPageLeftOut = settings_.FirstPage ? 0 : 1;
            if (preview_) {
                planned_.insert(choice.chartPath);
                outcome.filed = int(group.pages.size()) > firstPageLeftOut;
                outcome.pages = int(group.pages.size()) - firstPageLeftOut;
                if (!outcome.filed)
                    outcome.reason = saveOutcomeMessage(SaveOutcome::TooFewPages);
                return report(group.pages, outcome);
            }

            // The files that leave with this chart if it is filed: every
            // page of theirs outside it is filed already.
            std::set<QString> files;
            for (const int page : group.pages)
                files.insert(fileOf(page));
            Journal::Chart entry{group.patient, *choice.volume, choice.chartPath, options_.keywords, {}, {}};
            for (const QString &file : files) {
                bool leaves = true;
                for (const int page : filePages_[file]) {
                    const bool inChart = std::find(group.pages.begin(), group.pages.end(), page) != group.pages.end();
                    leaves = leaves && (inChart || fates_[size_t(page)].state == PageFate::State::Filed);
                }
                (leaves ? entry.files : entry.others) << file;
            }
            journal_.chart = entry;
            if (!keepJournal()) {
                // Without the journal a run killed after this chart would
                // file its pages again: nothing more is filed.
                journal_.chart.reset();
                outcome.volume.reset();
                outcome.chartPath.clear();
                outcome.note.clear();
                outcome.reason = text("作業記録を書き込めないため保存を中止しました。");
                result_.charts.push_back(outcome);
                stopped_ = true;
                return;
            }

            CollectingFeedback feedback(result_, options_.saveLogFile);
            SavePipeline pipeline(pipelineSettings(), folder_, table_);
            pipeline.setClock([now] { return now; });
            pipeline.setPreparedPages([this, &group](size_t index) {
                const int page = group.pages[index];
                std::optional<pdf::PreparedPage> prepared = ready_ ? ready_->take(page) : std::nullopt;
                return prepared ? prepared : ahead_->take(page);
            });
            const SaveOutcome saved = pipeline.run(
                {QString::number(group.patient), QString::number(*choice.volume), pages, options_.keywords}, feedback);
            if (saved == SaveOutcome::OverwriteRefused) {
                // Another station took the name after our look: the next one.
                journal_.chart.reset();
                keepJournal();
                planned_.insert(choice.chartPath);
                wanted = *choice.volume;
                continue;
            }
            if (saved == SaveOutcome::TableFailed) {
                // The chart is there without its row; the journal stays so
                // that the next run adds the row and moves the files.
                stopped_ = true;
                outcome.reason = saveOutcomeMessage(saved);
                outcome.pages = 0;
                result_.charts.push_back(outcome);
                result_.problems << text("作業記録を残しました：") + journalPath(options_);
                return;
            }
            journal_.chart.reset();
            if (saved != SaveOutcome::Saved) {
                keepJournal();
                QStringList why;
                if (!feedback.lastStatus.isEmpty())
                    why << feedback.lastStatus;
                why << feedback.messages;
                // One line: the command prints a chart a line, the window a reason a row.
                outcome.reason = why.isEmpty() ? text("保存できません。")
                                               : why.join(QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
                return report(group.pages, outcome);
            }
            // The pages the save could not place are not in the chart.
            const QStringList notFiled = feedback.notFiled.value_or(QStringList());
            std::vector<int> filedPages, leftOut;
            for (const int page : group.pages)
                (notFiled.contains(fileOf(page)) ? leftOut : filedPages).push_back(page);
            outcome.filed = true;
            // The error log keeps the renumbering with the chart it concerns.
            if (!outcome.note.isEmpty())
                result_.errorLog << choice.chartPath + QLatin1Char(' ') + outcome.note;
            outcome.pages = int(filedPages.size()) - firstPageLeftOut;
            for (const int page : filedPages)
                fates_[size_t(page)] = {PageFate::State::Filed, QFileInfo(choice.chartPath).fileName()};
            for (const int page : leftOut)
                fates_[size_t(page)] = {PageFate::State::Review, text("読み込めないため保存していません。")};
            result_.charts.push_back(outcome);
            if (!leftOut.empty()) {
                ChartOutcome rest = outcome;
                rest.filed = false;
                rest.pages = int(leftOut.size());
                rest.reason = text("読み込めないため保存していないページがあります。");
                rest.note.clear();
                result_.charts.push_back(rest);
            }
            release(group.pages);
            keepJournal();
            return;
        }
    }

    // The single save's settings for one chart of the stack: it refuses a
    // taken name instead of replacing it, and reports the pages it could
    // not place (the clearing itself is ours).
    TRegistory pipelineSettings() const
    {
        TRegistory settings = settings_;
        settings.WriteInhibit = true;
        settings.FolderClear = true;
        return settings;
    }

    void sendToReview(const StackGroup &group, const std::vector<int> &pages, const QString &reason)
    {
        ChartOutcome outcome;
        outcome.patient = group.patient;
        outcome.volume = group.patient ? std::optional<int>(options_.firstVolume) : std::nullopt;
        outcome.reason = reason;
        report(pages, outcome);
    }

    // A chart not filed: its pages go to review.
    void report(const std::vector<int> &pages, ChartOutcome outcome)
    {
        if (!outcome.filed) {
            outcome.pages = int(pages.size());
            for (const int page : pages)
                fates_[size_t(page)] = {PageFate::State::Review, outcome.reason};
            if (!preview_)
                release(pages);
        }
        result_.charts.push_back(outcome);
    }

    // Each file of these pages whose every page has its place leaves the
    // scanner folder: to review when any of its pages is for review.
    void release(const std::vector<int> &pages)
    {
        std::set<QString> files;
        for (const int page : pages)
            files.insert(fileOf(page));
        for (const QString &file : files) {
            const std::vector<int> &ofFile = filePages_[file];
            bool done = true, review = false;
            QStringList lines;
            for (size_t k = 0; k < ofFile.size(); ++k) {
                const PageFate &fate = fates_[size_t(ofFile[k])];
                done = done && fate.state != PageFate::State::Pending;
                review = review || fate.state == PageFate::State::Review;
                if (fate.state != PageFate::State::Pending)
                    lines << pageLine(plan_.pages[size_t(ofFile[k])].pageInFile, int(ofFile.size()), fate);
            }
            if (!done) {
                journal_.held[file] = lines;
                continue;
            }
            journal_.held.erase(file);
            if (review)
                mover_.toReview(file, lines);
            else
                mover_.toFiled(file);
        }
    }

    const TRegistory &settings_;
    TDirFile &folder_;
    ChartTable &table_;
    const StackPlan &plan_;
    const StackRunOptions &options_;
    const bool preview_;
    StackRunResult result_;
    FileMover mover_;
    std::vector<PageFate> fates_;
    std::map<QString, std::vector<int>> filePages_;
    std::set<QString> planned_; // chart paths this run has given out
    Journal journal_;
    bool stopped_ = false;      // the table or the journal failed: nothing more is filed
    bool lookUpFailed_ = false;
    std::unique_ptr<PagePreparation> ahead_; // none in a preview
    ReadyPages *ready_ = nullptr;            // pages made ready while the stack was looked at
};

} // namespace

StackFolderLock::StackFolderLock(const QString &scannerDir)
    : lock_(QDir(scannerDir).filePath(QLatin1String(kStackLockName)))
{
    // A run may take long; only a lock whose process is gone is stale.
    lock_.setStaleLockTime(0);
}

bool StackFolderLock::tryLock() { return lock_.tryLock(0); }

bool StackRunResult::allFiled() const
{
    if (cancelled || !problems.isEmpty())
        return false;
    for (const ChartOutcome &chart : charts) {
        if (!chart.filed)
            return false;
    }
    return true;
}

StackFiling::StackFiling(const TRegistory &settings, TDirFile &folder, ChartTable &table)
    : settings_(std::make_unique<TRegistory>(settings)), folder_(folder), table_(table)
{
}

bool StackFiling::recover(const StackRunOptions &options, QStringList &problems)
{
    const QString path = journalPath(options);
    if (!QFileInfo::exists(path))
        return true;
    const std::optional<Journal> journal = readJournal(path);
    if (!journal) {
        problems << text("作業記録を読み込めません：") + path;
        return false;
    }
    FileMover mover(*settings_, options, problems);
    if (journal->chart && QFileInfo(journal->chart->path).isFile()) {
        // The chart is complete (the save renames it into place only then);
        // what may be missing is its row and the leaving of its files.
        const ChartTable::Lookup found = table_.lookUpPath(journal->chart->path);
        if (found == ChartTable::Lookup::Failed)
            return false;
        if (found == ChartTable::Lookup::NotFound) {
            ChartRow row;
            row.pidno = journal->chart->patient;
            row.subNo = journal->chart->volume;
            row.filePath = journal->chart->path;
            for (int k = 0; k < 8; ++k)
                row.keys[size_t(k)] = journal->chart->keys.value(k);
            if (!table_.append(row)) {
                problems << saveOutcomeMessage(SaveOutcome::TableFailed);
                return false;
            }
        }
        const QString chartName = QFileInfo(journal->chart->path).fileName();
        for (const QString &file : journal->chart->files)
            mover.toFiled(file);
        for (const QString &file : journal->chart->others) {
            QStringList lines = journal->held.count(file) ? journal->held.at(file) : QStringList();
            mover.toReview(file, lines + QStringList{text("%1 に保存したページがあります。").arg(chartName),
                                                     text("理由：前回の保存が途中で終わりました。")});
        }
    }
    // Files with pages filed in earlier charts, waiting for one that was not
    // filed: their filed pages must not be filed again.
    for (const auto &[file, lines] : journal->held)
        mover.toReview(file, lines + QStringList{text("理由：前回の保存が途中で終わりました。")});
    if (!QFile::remove(path)) {
        problems << text("作業記録を削除できません：") + path;
        return false;
    }
    return true;
}

StackRunResult StackFiling::preview(const StackPlan &plan, const StackRunOptions &options)
{
    return StackRun(*settings_, folder_, table_, plan, options, true).go();
}

StackRunResult StackFiling::run(const StackPlan &plan, const StackRunOptions &options)
{
    return StackRun(*settings_, folder_, table_, plan, options, false).go();
}

} // namespace vexa
