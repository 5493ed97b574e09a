// Save and the filing commands in a whole station driven offscreen: the
// save button end to end (PDF, log window, table row, scanner folder
// clearing), one save at a time, the warning windows, and the settings and
// log commands of the menus.

#include "savefixture.h"

#include "database/keywordtab.h"
#include "filing/filingwindows.h"
#include "filing/pdf/pdfcreate.h"
#include "filing/logwindows.h"
#include "intake/deletewindows.h"
#include "intake/pagelistmodel.h"
#include "intake/pagelisttab.h"
#include "intake/pagelistview.h"
#include "shell/mainform.h"
#include "shell/stationwindows.h"
#include "support/modalcount.h"
#include "support/qtprint.h"
#include "support/multipagefiles.h"
#include "support/station.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

using namespace vexa;
using namespace vexa::test;

namespace {

class StationSave : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ChartTable::create(program.path(), nullptr));
        station = std::make_unique<Station>(program, store, prompts);
        station->start();
        TRegistory &s = form().settings();
        s.Target = data.make(QStringLiteral("charts"));
        s.ScannerDir = data.make(QStringLiteral("scanner"));
        s.WriteDate = false;
        s.WriteInhibit = false;
        s.FolderClear = false;
    }

    TMainForm &form() { return station->form; }
    StationWindows &windows() { return station->windows; }

    // A page file in the scanner folder, listed in the page list.
    void addPage(const QString &name, int number, const QString &bookmark = {})
    {
        numberedPage(number).save(QDir(form().settings().ScannerDir).filePath(name), nullptr, 90);
        APageList page;
        page.file = name;
        page.bookmark = bookmark;
        form().pages().push_back(page);
    }

    QString chartFolder() const { return data.file(QStringLiteral("charts/00/01/23/45")); }

    int rowCount()
    {
        QSqlQuery q(form().chartTable().database());
        return q.exec(QStringLiteral("SELECT count(*) FROM \"VexaFileDB.db\"")) && q.next() ? q.value(0).toInt() : -1;
    }

    TempFolder program;
    TempFolder data;
    MemorySettingsBackend store;
    ScriptedPrompts prompts;
    std::unique_ptr<Station> station;
};

} // namespace

TEST_F(StationSave, SaveFilesThePagesLogsAndRecordsThemAndClearsOnlyItsFiles)
{
    REQUIRE_TOOL("qpdf");
    TRegistory &s = form().settings();
    s.FolderClear = true;
    s.KeyWordUse = true;
    s.UseKeyLabel1 = true;
    addPage(QStringLiteral("page01.jpg"), 1);
    addPage(QStringLiteral("page02.jpg"), 2);
    addPage(QStringLiteral("page03.jpg"), 3);
    // Clearing deletes what the intake took in.
    form().ScannerOpenClick();
    ASSERT_EQ(form().pages().size(), 3u);
    form().pages()[1].bookmark = QStringLiteral("外来");
    numberedPage(9).save(QDir(s.ScannerDir).filePath(QStringLiteral("page04.jpg"))); // arrived after the intake
    form().IdEdit->setText(QStringLiteral("12345"));
    form().TabSheet5->KeyBox[0]->setEditText(QStringLiteral("内科"));

    ASSERT_TRUE(form().SaveButton->isEnabled());
    form().SaveButton->click();

    EXPECT_EQ(form().message(), QStringLiteral("保存しました。"));
    const QString chart = chartFolder() + QStringLiteral("/HP_12345_0.pdf");
    const ChartFacts facts = chartFacts(chart);
    EXPECT_EQ(facts.pages, 2);
    ASSERT_EQ(facts.outlines.size(), 1u);
    EXPECT_EQ(windows().Log->lines(), QStringList{QStringLiteral("12345,") + chart + QStringLiteral(",\"内科\"")});
    EXPECT_TRUE(windows().Log->modified());
    EXPECT_EQ(rowCount(), 1);
    EXPECT_EQ(form().chartTable().findByPath(chart).has_value(), true);
    // Only the page list's files are gone; the page list is empty.
    EXPECT_EQ(QDir(s.ScannerDir).entryList(QDir::Files), QStringList{QStringLiteral("page04.jpg")});
    EXPECT_TRUE(form().pages().empty());
    EXPECT_EQ(form().TabSheet2->ListView1->model()->rowCount(), 0);
    // The boxes keep their values.
    EXPECT_EQ(form().IdEdit->text(), QStringLiteral("12345"));
    EXPECT_EQ(form().TabSheet5->KeyBox[0]->currentText(), QStringLiteral("内科"));
    EXPECT_TRUE(form().SaveButton->isEnabled());
    EXPECT_FALSE(form().pageList().busy());
}

// Every page of a multi-page TIFF and a PDF file is a page of the chart,
// in order; a PDF page that is one JPEG is filed as the same JPEG file would
// be; clearing deletes a multi-page file only when none of its pages was
// left out.
TEST_F(StationSave, MultiPageFilesAreFiledPageByPageAndClearedAsWholeFiles)
{
    REQUIRE_TOOL("pdftoppm");
    REQUIRE_TOOL("pdfimages");
    TRegistory &s = form().settings();
    s.FolderClear = true;
    const QDir scanner(s.ScannerDir);
    numberedPage(1).save(scanner.filePath(QStringLiteral("a-cover.jpg")), nullptr, 90);
    const QColor red(220, 30, 30), blue(30, 30, 220), green(30, 200, 30), grey(90, 90, 90);
    const std::vector<QImage> three = {solidPage(red), solidPage(blue), solidPage(green)};
    ASSERT_TRUE(writeTiffPages(scanner.filePath(QStringLiteral("b.tif")), three));
    ASSERT_TRUE(writeTiffPages(scanner.filePath(QStringLiteral("c.tif")), three, 1));
    // Larger than the page's content area, so that the chart scales it: the
    // JPEG's own reduced decode tells it from a drawing of the page.
    const PdfTestPage jpegPage = jpegCoveringPage(numberedPage(7, 1400, 1000));
    PdfTestPage drawing;
    drawing.kind = PdfTestPage::Drawing;
    drawing.colour = grey;
    drawing.width = 144;
    drawing.height = 72;
    ASSERT_TRUE(writeFile(scanner.filePath(QStringLiteral("d.pdf")), pdfWithPages({jpegPage, drawing})));

    form().ScannerOpenClick();
    ASSERT_EQ(form().pages().size(), 9u);
    form().IdEdit->setText(QStringLiteral("12345"));
    form().SaveButton->click();
    EXPECT_TRUE(form().message().startsWith(QStringLiteral("保存しました。"))) << form().message().toStdString();

    // The cover is left out as ever, and c.tif's damaged image.
    const QString chart = chartFolder() + QStringLiteral("/HP_12345_0.pdf");
    ASSERT_EQ(chartFacts(chart).pages, 7);
    // numberedPage's band across the top shows on the JPEG page.
    const QColor expected[] = {red, blue, green, red, green, QColor::fromHsv((7 * 70) % 360, 200, 200), grey};
    for (int page = 1; page <= 7; ++page) {
        SCOPED_TRACE(page);
        const QImage shown = renderPage(chart, page);
        ASSERT_FALSE(shown.isNull());
        const QColor c = shown.pixelColor(33 + 150, page == 6 ? 33 + 20 : 33 + 100);
        const QColor e = expected[page - 1];
        EXPECT_LE(std::abs(c.red() - e.red()) + std::abs(c.green() - e.green()) + std::abs(c.blue() - e.blue()), 36)
            << c.name().toStdString();
    }

    // The JPEG page's image is the one the same JPEG file gets, as pdfimages
    // reads it out of the chart.
    const QString same = data.file(QStringLiteral("same.jpg"));
    ASSERT_TRUE(writeFile(same, jpegPage.jpeg));
    const QString reference = data.file(QStringLiteral("reference.pdf"));
    {
        pdf::TPdfCreate writer;
        writer.pageWidth = s.PdfPageWidth;
        writer.pageHeight = s.PdfPageHeight;
        ASSERT_TRUE(writer.BeginDocument(reference));
        writer.jpegQuality = s.Quality;
        writer.stretch = s.Stretch;
        ASSERT_TRUE(writer.AddPage(same, {}));
        ASSERT_TRUE(writer.EndDocument().ok);
    }
    const std::vector<QByteArray> referenceJpegs = embeddedJpegs(readAll(reference));
    ASSERT_EQ(referenceJpegs.size(), 1u);
    const QString images = data.make(QStringLiteral("images"));
    ASSERT_TRUE(succeeded(runTool(QStringLiteral("pdfimages"), {QStringLiteral("-j"), chart, images + QStringLiteral("/img")})));
    EXPECT_EQ(readAll(images + QStringLiteral("/img-005.jpg")), referenceJpegs[0]);

    // b.tif and d.pdf are wholly in the chart; c.tif is not.
    EXPECT_EQ(scanner.entryList(QDir::Files), QStringList{QStringLiteral("c.tif")});
}

TEST_F(StationSave, ASecondSaveOrACloseWhileSavingIsIgnored)
{
    for (int i = 1; i <= 4; ++i)
        addPage(QStringLiteral("p%1.jpg").arg(i), i);
    form().IdEdit->setText(QStringLiteral("12345"));
    bool sawBusy = false;
    // Runs where the save lets events through.
    QTimer::singleShot(0, &form(), [&] {
        sawBusy = form().pageList().busy() && !form().SaveButton->isEnabled();
        form().SaveButtonClick();
        form().close();
    });
    form().SaveButtonClick();
    EXPECT_TRUE(sawBusy);
    EXPECT_EQ(rowCount(), 1);
    EXPECT_EQ(windows().Log->lines().size(), 1);
    EXPECT_TRUE(form().isVisible());
    EXPECT_EQ(form().pages().size(), 4u); // FolderClear off: the same pages can be saved again
}

TEST_F(StationSave, RefusedAndFailedSavesShowTheirWarningWindows)
{
    form().settings().WriteInhibit = true;
    addPage(QStringLiteral("a.jpg"), 1);
    addPage(QStringLiteral("b.jpg"), 2);
    QDir().mkpath(chartFolder());
    QFile existing(chartFolder() + QStringLiteral("/HP_12345_0.pdf"));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.close();
    QString shownName;
    prompts.modalScripts["TNotOverwrite"] = [&](QDialog &d) {
        shownName = static_cast<TNotOverwrite &>(d).Label1->text();
        return int(QDialog::Accepted);
    };
    form().IdEdit->setText(QStringLiteral("12345"));
    form().SaveButton->click();
    EXPECT_EQ(shownName, QStringLiteral("HP_12345_0.pdf"));
    EXPECT_EQ(windows().ErrorLogForm->lines(),
              QStringList{chartFolder() + QStringLiteral("/HP_12345_0.pdf OverWrite Error")});
    EXPECT_TRUE(windows().Log->lines().isEmpty());
    EXPECT_FALSE(windows().Log->modified());
    EXPECT_EQ(rowCount(), 0);

    // A level folder that is a file: the folder cannot be made.
    form().IdEdit->setText(QStringLiteral("77"));
    QFile blocker(data.file(QStringLiteral("charts/00/00")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QString shownPath;
    prompts.modalScripts["TNotMakeFolder"] = [&](QDialog &d) {
        shownPath = static_cast<TNotMakeFolder &>(d).Label1->text();
        return int(QDialog::Accepted);
    };
    form().SaveButton->click();
    EXPECT_EQ(shownPath, data.file(QStringLiteral("charts/00/00/00/77")));
    EXPECT_EQ(rowCount(), 0);

    // Clearing the error log asks nothing.
    form().ErrorLogMemu->trigger();
    EXPECT_TRUE(windows().ErrorLogForm->lines().isEmpty());
}

TEST_F(StationSave, ClearingTheSaveLogAsksFirst)
{
    windows().Log->addLine(QStringLiteral("1,/a.pdf"));
    ASSERT_TRUE(form().N12->isEnabled());
    form().N12->trigger(); // unscripted: Cancel
    EXPECT_EQ(windows().Log->lines().size(), 1);
    EXPECT_EQ(prompts.records.back().caption, QStringLiteral("TLogWarningForm"));
    prompts.modalScripts["TLogWarningForm"] = [](QDialog &) { return int(QDialog::Accepted); };
    form().N12->trigger();
    EXPECT_TRUE(windows().Log->lines().isEmpty());
    EXPECT_FALSE(windows().Log->modified());
    // With nothing left to append, closing asks nothing.
    EXPECT_TRUE(form().close());
    EXPECT_EQ(prompts.count(QStringLiteral("yesno")), 0);
}

TEST_F(StationSave, SaveSettingsAreTakenOverOnlyWithTheirOkButton)
{
    TRegistory &s = form().settings();
    ASSERT_TRUE(form().N4->isEnabled());
    prompts.modalScripts["TPdfOutSet"] = [](QDialog &d) {
        auto &dialog = static_cast<TPdfOutSet &>(d);
        dialog.HPCodeEdit->setText(QStringLiteral("0042"));
        dialog.Edit2->setText(QStringLiteral("900"));
        return int(QDialog::Rejected);
    };
    form().N4->trigger();
    ASSERT_EQ(timesShown(prompts, "TPdfOutSet"), 1);
    EXPECT_EQ(s.HPCode, QString());
    EXPECT_EQ(s.PdfPageWidth, 700);

    bool askedWithFolder = false;
    prompts.modalScripts["TDeleteWarningForm"] = [&](QDialog &d) {
        askedWithFolder = static_cast<TDeleteWarningForm &>(d).FileDirLabel->text() == s.ScannerDir;
        return int(QDialog::Accepted);
    };
    prompts.modalScripts["TPdfOutSet"] = [](QDialog &d) {
        auto &dialog = static_cast<TPdfOutSet &>(d);
        EXPECT_EQ(dialog.Edit2->text(), QStringLiteral("700")); // nothing left from the cancelled showing
        dialog.HPCodeEdit->setText(QStringLiteral("0042"));
        dialog.Edit2->setText(QStringLiteral("900"));
        dialog.ScanClrCheck->click();
        dialog.Button2Click();
        return dialog.result();
    };
    form().N4->trigger();
    EXPECT_TRUE(askedWithFolder);
    EXPECT_EQ(s.HPCode, QStringLiteral("0042"));
    EXPECT_EQ(s.PdfPageWidth, 900);
    EXPECT_TRUE(s.FolderClear);
}

TEST_F(StationSave, LogSettingsApplyTheKeywordRows)
{
    TRegistory &s = form().settings();
    QTabWidget &tabs = *form().PageControl1;
    const int keywordTab = tabs.indexOf(form().TabSheet5);
    ASSERT_FALSE(tabs.isTabVisible(keywordTab));
    prompts.modalScripts["TFileSetForm"] = [](QDialog &d) {
        auto &dialog = static_cast<TFileSetForm &>(d);
        dialog.KeyWordCheck->setChecked(true);
        dialog.LblCheck[2]->setChecked(true);
        dialog.LblEdit[2]->setText(QStringLiteral("文書種別の備考欄")); // 16 bytes
        return int(QDialog::Rejected);
    };
    form().LogSetMenu->trigger();
    ASSERT_EQ(timesShown(prompts, "TFileSetForm"), 1);
    EXPECT_FALSE(s.KeyWordUse);
    EXPECT_FALSE(tabs.isTabVisible(keywordTab));

    prompts.modalScripts["TFileSetForm"] = [](QDialog &d) {
        auto &dialog = static_cast<TFileSetForm &>(d);
        dialog.KeyWordCheck->setChecked(true);
        dialog.LblCheck[2]->setChecked(true);
        dialog.LblEdit[2]->setText(QStringLiteral("文書種別の備考欄"));
        return int(QDialog::Accepted);
    };
    form().LogSetMenu->trigger();
    EXPECT_TRUE(s.KeyWordUse);
    EXPECT_TRUE(s.UseKeyLabel3);
    EXPECT_EQ(s.KeyLabel3, QStringLiteral("文書種別の備"));
    EXPECT_TRUE(tabs.isTabVisible(keywordTab));
    EXPECT_FALSE(form().TabSheet5->KeyLabel[2]->isHidden());
    EXPECT_TRUE(form().TabSheet5->KeyLabel[0]->isHidden());
    EXPECT_EQ(form().TabSheet5->KeyLabel[2]->text(), QStringLiteral("文書種別の備"));
}
