// The intake and the page list driven through the main window offscreen,
// with scripted operator answers: whole-folder and chosen-files intakes,
// DICOM pages, the file import, scanning, clearing the scanner folder, the
// intake settings dialog, and the page list operations with the invariant
// that item i shows page i.
#include "../dicom/dicombuilder.h"
#include "saneconfig.h"
#include "database/charttable.h"
#include "database/keywordtab.h"
#include "intake/deletewindows.h"
#include "intake/imageshow.h"
#include "intake/pagelistmodel.h"
#include "intake/pagelisttab.h"
#include "intake/pagelistview.h"
#include "intake/readset.h"
#include "intake/scansourcedialog.h"
#include "shell/mainform.h"
#include "settings/registory.h"
#include "support/qtprint.h"
#include "support/hostileimages.h"
#include "support/multipagefiles.h"
#include "support/scriptedprompts.h"
#include "support/station.h"
#include "support/tempfolder.h"
#include "support/tools.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QImageReader>
#include <QImageWriter>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QProcess>
#include <QRegularExpression>
#include <QSpinBox>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <sys/resource.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace vexa;
using vexa::test::ScriptedPrompts;
using vexa::test::Station;
using vexa::test::TempFolder;

namespace {

QImage colourPage(QColor colour, int width = 300, int height = 200)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// Colours of JPEG pages come back a little off.
bool similar(QColor a, QColor b)
{
    return std::abs(a.red() - b.red()) <= 8 && std::abs(a.green() - b.green()) <= 8
           && std::abs(a.blue() - b.blue()) <= 8;
}

void writeImage(const QString &path, const QImage &image, const char *format)
{
    QImageWriter writer(path, format);
    ASSERT_TRUE(writer.write(image)) << path.toStdString();
}

// The most memory this process has held so far, in kilobytes.
long peakResidentKb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

class IntakeStationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ChartTable::create(program.path(), nullptr));
        station = std::make_unique<Station>(program, store, prompts);
        station->start();
        f().settings().ScannerDir = scan.path();
        // Scanning waits in its progress window for real.
        prompts.modalScripts["ScanProgress"] = [](QDialog &d) { return d.exec(); };
    }
    TMainForm &f() { return station->form; }
    StationWindows &w() { return station->windows; }
    PageListTab &tab() { return *station->form.TabSheet2; }
    PageListView *view() { return tab().ListView1; }
    // The caption item i shows.
    QString caption(int i) { return view()->model()->index(i, 0).data().toString(); }

    QStringList files() const
    {
        QStringList l;
        for (const APageList &p : station->form.pages())
            l << p.file;
        return l;
    }

    // Item i shows page i: the same count, page i's thumbnail and bookmark.
    void expectItemsShowTheirPages()
    {
        const PageList &pages = f().pages();
        ASSERT_EQ(view()->model()->rowCount(), int(pages.size()));
        for (int i = 0; i < int(pages.size()); ++i) {
            SCOPED_TRACE(testing::Message() << "item " << i);
            const QModelIndex item = view()->model()->index(i, 0);
            EXPECT_EQ(item.data().toString(), pages[i].bookmark);
            const QIcon expected = f().pageList().thumbnails().icon(pages[i].thumbnailIndex);
            const QIcon shown = qvariant_cast<QIcon>(item.data(Qt::DecorationRole));
            EXPECT_EQ(shown.isNull(), expected.isNull());
            if (!expected.isNull()) {
                EXPECT_EQ(shown.cacheKey(), expected.cacheKey());
            }
        }
    }

    // The colour in the middle of the thumbnail page i shows.
    QColor thumbnailColour(int i)
    {
        const QImage square = f().pageList().thumbnails().image(f().pages()[i].thumbnailIndex);
        return square.isNull() ? QColor() : square.pixelColor(square.width() / 2, square.height() / 2);
    }

    TempFolder program, scan;
    MemorySettingsBackend store;
    ScriptedPrompts prompts;
    std::unique_ptr<Station> station;
};

} // namespace

TEST_F(IntakeStationTest, WholeFolderIntakeReplacesAndAdds)
{
    writeImage(scan.file("b.png"), colourPage(Qt::green), "png");
    writeImage(scan.file("A.jpg"), colourPage(Qt::red), "jpeg");
    writeImage(scan.file("c.TIF"), colourPage(Qt::blue), "tiff");
    scan.write("broken.bmp", "not a bitmap");
    scan.write("notes.txt", "not a page");
    f().IdEdit->setText("123");
    f().settings().VolNo = "7";
    f().PageControl1->setCurrentWidget(f().TabSheet5);
    f().showMessage("old message");

    f().ScannerOpenClick();
    EXPECT_EQ(files(), QStringList({"A.jpg", "b.png", "broken.bmp", "c.TIF"}));
    for (const APageList &page : f().pages()) {
        EXPECT_EQ(page.folder, scan.path());
        EXPECT_FALSE(page.noteLines);
        EXPECT_TRUE(page.bookmark.isEmpty());
    }
    EXPECT_EQ(f().pages()[2].thumbnailIndex, -1); // listed without a thumbnail
    EXPECT_TRUE(similar(thumbnailColour(0), Qt::red)); // a JPEG page
    EXPECT_EQ(thumbnailColour(1), QColor(Qt::green));
    EXPECT_EQ(thumbnailColour(3), QColor(Qt::blue));
    EXPECT_EQ(f().pageList().thumbnails().side(), 64);
    expectItemsShowTheirPages();
    EXPECT_EQ(f().StatusPanel0->text(), "4");
    EXPECT_EQ(f().message(), "");
    EXPECT_EQ(f().IdEdit->text(), "");
    EXPECT_EQ(f().VolNoEdit->text(), "7");
    EXPECT_EQ(f().PageControl1->currentWidget(), f().TabSheet2);
    EXPECT_EQ(f().pageList().selectedPage(), 0);

    // Add mode takes only what is new, at the end, whatever its name.
    f().pages()[1].bookmark = "kept";
    f().pageList().refreshPages(1, 1);
    writeImage(scan.file("0new.png"), colourPage(Qt::yellow), "png");
    f().ScannerImageClick();
    EXPECT_EQ(files(), QStringList({"A.jpg", "b.png", "broken.bmp", "c.TIF", "0new.png"}));
    EXPECT_EQ(f().pages()[1].bookmark, "kept");
    EXPECT_EQ(thumbnailColour(4), QColor(Qt::yellow));
    EXPECT_EQ(f().StatusPanel0->text(), "5");
    f().ScannerImageClick();
    EXPECT_EQ(f().pages().size(), 5u);
    expectItemsShowTheirPages();

    // Replace mode on an empty folder empties the list.
    TempFolder empty;
    f().settings().ScannerDir = empty.path();
    f().ScannerOpenClick();
    EXPECT_TRUE(f().pages().empty());
    EXPECT_EQ(view()->model()->rowCount(), 0);
    EXPECT_EQ(f().pageList().thumbnails().count(), 0);
    EXPECT_EQ(f().StatusPanel0->text(), "0");
}

TEST_F(IntakeStationTest, RefusalsLeaveThePageListAlone)
{
    writeImage(scan.file("a.png"), colourPage(Qt::red), "png");
    f().ScannerOpenClick();
    ASSERT_EQ(f().pages().size(), 1u);

    f().settings().ScannerDir = scan.file("missing");
    for (auto intake : {&TMainForm::ScannerOpenClick, &TMainForm::ScannerImageClick, &TMainForm::FileOpenClick,
                        &TMainForm::FolderImageClick}) {
        (f().*intake)();
        EXPECT_EQ(f().message(), "指定のフォルダーがありません。");
        EXPECT_EQ(f().pages().size(), 1u);
    }
    f().settings().ScannerDir = scan.path();
    TRegistory &s = f().settings();
    s.JpegType = s.TiffType = s.BitmapType = s.PngType = s.DicomType = false;
    for (auto intake : {&TMainForm::ScannerOpenClick, &TMainForm::FileOpenClick}) {
        (f().*intake)();
        EXPECT_EQ(f().message(), "ファイル形式が指定されていません。");
        EXPECT_EQ(f().pages().size(), 1u);
    }
    EXPECT_EQ(prompts.count("files"), 0);

    // With only PNG pages enabled a JPEG is not a page.
    s.PngType = true;
    writeImage(scan.file("b.jpg"), colourPage(Qt::red), "jpeg");
    f().ScannerOpenClick();
    EXPECT_EQ(files(), QStringList({"a.png"}));
}

TEST_F(IntakeStationTest, DicomPagesCarryTheirOwnText)
{
    scan.write("1.dcm", vexa::test::namedGreyPage("FIRST^PATIENT"));
    scan.write("2.DCM", vexa::test::namedGreyPage("SECOND^PATIENT"));
    scan.write("3.dcm", "DICM but nothing more");
    f().ScannerOpenClick();
    ASSERT_EQ(f().pages().size(), 3u);
    ASSERT_TRUE(f().pages()[0].noteLines);
    ASSERT_TRUE(f().pages()[1].noteLines);
    EXPECT_TRUE(f().pages()[0].noteLines->join('\n').contains("FIRST.PATIENT"));
    EXPECT_FALSE(f().pages()[1].noteLines->join('\n').contains("FIRST.PATIENT"));
    EXPECT_TRUE(f().pages()[1].noteLines->join('\n').contains("SECOND.PATIENT"));
    EXPECT_GE(f().pages()[0].thumbnailIndex, 0);
    EXPECT_GE(f().pages()[1].thumbnailIndex, 0);
    // An unreadable DICOM file: no thumbnail and no text.
    EXPECT_EQ(f().pages()[2].thumbnailIndex, -1);
    EXPECT_FALSE(f().pages()[2].noteLines);

    f().settings().DicomText = false;
    f().ScannerOpenClick();
    ASSERT_EQ(f().pages().size(), 3u);
    EXPECT_FALSE(f().pages()[0].noteLines);
    EXPECT_GE(f().pages()[0].thumbnailIndex, 0);
}

TEST_F(IntakeStationTest, MultiPageFilesGiveOnePagePerPageInOrder)
{
    REQUIRE_TOOL("convert");
    REQUIRE_TOOL("qpdf");
    writeImage(scan.file("a.png"), colourPage(Qt::yellow), "png");
    // Made by ImageMagick as a scanner's software would, and one by libtiff
    // with its second image damaged.
    writeImage(scan.file("p1.ppm"), colourPage(Qt::red), "ppm");
    writeImage(scan.file("p2.ppm"), colourPage(Qt::blue), "ppm");
    writeImage(scan.file("p3.ppm"), colourPage(Qt::green), "ppm");
    ASSERT_EQ(QProcess::execute("convert", {scan.file("p1.ppm"), scan.file("p2.ppm"), scan.file("p3.ppm"),
                                            scan.file("b.tif")}),
              0);
    ASSERT_TRUE(vexa::test::writeTiffPages(scan.file("c.tif"),
                                           {colourPage(Qt::red), colourPage(Qt::blue), colourPage(Qt::green)}, 1));
    // Two JPEG pages and a drawn one; ".PDF" counts as well.
    vexa::test::PdfTestPage drawing;
    drawing.kind = vexa::test::PdfTestPage::Drawing;
    drawing.colour = Qt::black;
    drawing.width = 144;
    drawing.height = 144;
    ASSERT_TRUE(vexa::test::writeFile(
        scan.file("d.PDF"), vexa::test::pdfWithPages({vexa::test::jpegCoveringPage(colourPage(Qt::magenta)), drawing,
                                                      vexa::test::jpegCoveringPage(colourPage(Qt::cyan))})));
    ASSERT_EQ(QProcess::execute("qpdf", {"--encrypt", "secret", "owner", "256", "--", scan.file("d.PDF"),
                                         scan.file("e.pdf")}),
              0);
    scan.write("f.pdf", "%PDF-1.4\nno document\n");
    for (const char *name : {"p1.ppm", "p2.ppm", "p3.ppm"})
        QFile::remove(scan.file(name));

    f().ScannerOpenClick();
    ASSERT_EQ(files(), QStringList({"a.png", "b.tif", "b.tif", "b.tif", "c.tif", "c.tif", "c.tif", "d.PDF", "d.PDF",
                                    "d.PDF", "e.pdf", "f.pdf"}));
    std::vector<int> inFile;
    for (const APageList &p : f().pages())
        inFile.push_back(p.pageInFile);
    EXPECT_EQ(inFile, std::vector<int>({0, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 0}));
    EXPECT_EQ(f().StatusPanel0->text(), "12");
    const QColor shown[] = {Qt::yellow, Qt::red, Qt::blue, Qt::green, Qt::red, QColor(), Qt::green,
                            Qt::magenta, Qt::black, Qt::cyan, QColor(), QColor()};
    for (int i = 0; i < 12; ++i) {
        SCOPED_TRACE(i);
        if (!shown[i].isValid())
            EXPECT_EQ(f().pages()[size_t(i)].thumbnailIndex, -1);
        else
            EXPECT_TRUE(similar(thumbnailColour(i), shown[i])) << thumbnailColour(i).name().toStdString();
    }
    expectItemsShowTheirPages();
    // The encrypted and the damaged PDF file are named to the operator.
    QStringList told;
    for (const auto &record : prompts.records)
        if (record.kind == "inform")
            told << record.text;
    EXPECT_EQ(told, QStringList({"PDFファイル \"" + scan.file("e.pdf") + "\" は暗号化されているため読み込めません。",
                                 "PDFファイル \"" + scan.file("f.pdf") + "\" を読み込めません。"}));

    // The check tab shows the first page of the first file; a list that
    // starts inside a file shows that page.
    f().pageList().takeIn({"b.tif", "a.png"}, scan.path(), true);
    ASSERT_TRUE(f().pageList().deletePage(0));
    f().ShowPatientCheck();
    EXPECT_TRUE(similar(f().Image1->pixmap().toImage().pixelColor(10, 10), Qt::blue));
    EXPECT_TRUE(similar(f().Image2->pixmap().toImage().pixelColor(10, 10), Qt::green));

    // Adding a file already listed (any page of it) takes nothing in.
    f().pageList().takeIn({"b.tif", "c.tif"}, scan.path(), false);
    EXPECT_EQ(files(), QStringList({"b.tif", "b.tif", "a.png", "c.tif", "c.tif", "c.tif"}));
    expectItemsShowTheirPages();
}

// The page editor on a page of a multi-page file: it shows that page, and
// saving writes the page as a file of its own, which the page is from then
// on and which clearing after a save deletes with the rest.
TEST_F(IntakeStationTest, EditingAPageOfAMultiPageFileWritesItApart)
{
    ASSERT_TRUE(vexa::test::writeTiffPages(scan.file("b.tif"),
                                           {colourPage(Qt::red), colourPage(Qt::blue), colourPage(Qt::green)}));
    const QByteArray original = scan.read("b.tif");
    f().ScannerOpenClick();
    ASSERT_EQ(f().pages().size(), 3u);

    QColor seen;
    int saves = 2;
    prompts.modalScripts["TImageShow"] = [&](QDialog &d) {
        auto &editor = static_cast<TImageShow &>(d);
        seen = editor.editor().picture().pixelColor(5, 5);
        editor.RotLeftBtnClick();
        for (int i = 0; i < saves; ++i)
            editor.SaveMenuClick(); // the second save writes into the page's own file
        return int(QDialog::Accepted);
    };
    tab().ListView1MouseUp(Qt::RightButton, 1);
    EXPECT_EQ(seen, QColor(Qt::blue));
    EXPECT_EQ(scan.read("b.tif"), original);
    EXPECT_EQ(QImage(scan.file("b-p2.png")).size(), QSize(200, 300));
    EXPECT_FALSE(QFile::exists(scan.file("b-p2-2.png")));
    EXPECT_EQ(files(), QStringList({"b.tif", "b-p2.png", "b.tif"}));
    EXPECT_EQ(f().pages()[1].pageInFile, 0);
    EXPECT_EQ(f().pages()[2].pageInFile, 2);
    EXPECT_TRUE(similar(thumbnailColour(1), Qt::blue));
    expectItemsShowTheirPages();

    // Opened again, the page is its own file's, written back into it.
    saves = 1;
    tab().ListView1MouseUp(Qt::RightButton, 1);
    EXPECT_EQ(seen, QColor(Qt::blue));
    EXPECT_EQ(QImage(scan.file("b-p2.png")).size(), QSize(300, 200));
    EXPECT_EQ(files(), QStringList({"b.tif", "b-p2.png", "b.tif"}));

    // Clearing after a save that filed every page deletes both files.
    f().ClearTakenInFiles({});
    EXPECT_TRUE(QDir(scan.path()).entryList(QDir::Files).isEmpty());
}

TEST_F(IntakeStationTest, FolderImportTakesChosenFilesOfTheScannerFolderOnly)
{
    for (const char *name : {"a.png", "b.png", "c.png"})
        writeImage(scan.file(name), colourPage(Qt::red), "png");
    TempFolder other;
    writeImage(other.file("a.png"), colourPage(Qt::red), "png");

    f().FileOpenClick();
    EXPECT_EQ(f().message(), "読み込みファイルの指定はキャンセルされました。");
    ASSERT_EQ(prompts.records.back().kind, "files");
    EXPECT_EQ(prompts.records.back().text, scan.path()); // starts in the scanner folder

    prompts.chosenFiles.push_back({other.file("a.png")});
    f().FileOpenClick();
    EXPECT_EQ(f().message(), "読み込みフォルダーの指定はキャンセルされました。");
    EXPECT_TRUE(f().pages().empty());

    const QStringList chosen = {scan.file("a.png"), scan.file("b.png"), scan.file("c.png")};
    f().settings().Sequence = 0; // backwards through the chooser's list
    prompts.chosenFiles.push_back(chosen);
    f().FileOpenClick();
    EXPECT_EQ(files(), QStringList({scan.file("c.png"), scan.file("b.png"), scan.file("a.png")}));
    EXPECT_EQ(f().StatusPanel0->text(), "3");
    EXPECT_EQ(f().pageList().selectedPage(), 0);
    expectItemsShowTheirPages();

    f().settings().Sequence = 1;
    prompts.chosenFiles.push_back(chosen);
    f().FileOpenClick();
    EXPECT_EQ(files(), chosen);

    // Add mode skips pages already listed, by name.
    writeImage(scan.file("d.png"), colourPage(Qt::red), "png");
    prompts.chosenFiles.push_back({scan.file("b.png"), scan.file("d.png")});
    f().FolderImageClick();
    EXPECT_EQ(files(), chosen + QStringList{scan.file("d.png")});
    expectItemsShowTheirPages();
}

TEST_F(IntakeStationTest, FileImportCopiesIntoTheScannerFolder)
{
    TempFolder source;
    source.write("x.jpg", "jpeg bytes");
    source.write("y.dcm", "dicom bytes");
    f().settings().FileOpenDir = source.file("gone");

    f().ReadFilesClick();
    EXPECT_EQ(f().message(), "読み込みファイルの指定はキャンセルされました。");
    EXPECT_EQ(prompts.records.back().text, QDir::homePath()); // FileOpenDir is missing

    prompts.chosenFiles.push_back({source.file("x.jpg"), source.file("y.dcm")});
    f().ReadFilesClick();
    EXPECT_EQ(f().message(), "インポート完了");
    EXPECT_EQ(scan.read("x.jpg"), "jpeg bytes");
    EXPECT_EQ(scan.read("y.dcm"), "dicom bytes");
    EXPECT_EQ(f().settings().FileOpenDir, source.path());
    EXPECT_TRUE(f().pages().empty()); // the page list is not touched

    prompts.chosenFiles.push_back({source.file("x.jpg"), source.file("missing.png")});
    f().ReadFilesClick();
    EXPECT_EQ(prompts.records.back().kind, "error");
    EXPECT_TRUE(prompts.records.back().text.contains("missing.png"));
    EXPECT_NE(f().message(), "インポート完了");
}

TEST_F(IntakeStationTest, ClearingTheScannerFolderIsConfirmed)
{
    writeImage(scan.file("a.png"), colourPage(Qt::red), "png");
    scan.write(".keep", "hidden");
    f().ScannerOpenClick();

    f().N6Click(); // the warning is answered with Cancel
    ASSERT_EQ(prompts.records.back().caption, "TDeleteWarningForm");
    EXPECT_EQ(w().DeleteWarningForm->FileDirLabel->text(), scan.path());
    EXPECT_TRUE(QFile::exists(scan.file("a.png")));
    EXPECT_EQ(f().pages().size(), 1u);

    prompts.modalScripts["TDeleteWarningForm"] = [](QDialog &) { return int(QDialog::Accepted); };
    f().N6Click();
    EXPECT_FALSE(QFile::exists(scan.file("a.png")));
    EXPECT_TRUE(QFile::exists(scan.file(".keep")));
    EXPECT_TRUE(f().pages().empty());
    EXPECT_EQ(view()->model()->rowCount(), 0);
    EXPECT_EQ(prompts.count("modal"), 2); // nothing reported when all went

    // A file that cannot be deleted is named in TNotDelete ("削除終了" stops);
    // the process information folder's files can never be deleted.
    f().settings().ScannerDir = QStringLiteral("/proc/self");
    QStringList named;
    prompts.modalScripts["TNotDelete"] = [&](QDialog &d) {
        named << static_cast<TNotDelete &>(d).Label1->text();
        return int(QDialog::Rejected);
    };
    f().N6Click();
    ASSERT_EQ(named.size(), 1);
    EXPECT_TRUE(QFileInfo(QStringLiteral("/proc/self/") + named[0]).isFile());
    EXPECT_EQ(w().NotDelete->windowTitle(), "警告");
    EXPECT_EQ(w().NotDelete->Label2->text(), "ファイルの削除ができません。");
}

// A save with FolderClear on deletes every file the intake took in, also the
// pages deleted from the list, pages the intake could not read and links (the
// link, not its target); it keeps what arrived after the intake, so the next
// intake starts with the next chart's cover sheet, and a page the intake read
// but the save could not place: that page is not in the chart.
TEST_F(IntakeStationTest, ClearingAfterASaveDeletesWhatTheIntakeTookInAndNothingNewer)
{
    TempFolder outside, charts;
    writeImage(outside.file("target.png"), colourPage(Qt::cyan), "png");
    for (const char *name : {"cover.png", "deleted.png", "edited.png", "p1.png", "refused.png", "rewritten.png"})
        writeImage(scan.file(name), colourPage(Qt::red), "png");
    scan.write("damaged.png", "not a picture");
    scan.write("notes.txt", "never a page");
    ASSERT_TRUE(QFile::link(outside.file("target.png"), scan.file("link.png")));
    f().ScannerOpenClick();
    ASSERT_EQ(files(), QStringList({"cover.png", "damaged.png", "deleted.png", "edited.png", "link.png", "p1.png",
                                    "refused.png", "rewritten.png"}));

    tab().ListView1MouseUp(Qt::LeftButton, 2);
    f().PageDeleteMenuClick();
    ASSERT_EQ(files().size(), 7);
    // The station's own page editor writes a page anew: still the intake's.
    prompts.modalScripts["TImageShow"] = [](QDialog &d) {
        auto &editor = static_cast<TImageShow &>(d);
        editor.RotLeftBtnClick();
        editor.SaveMenuClick();
        return int(QDialog::Accepted);
    };
    tab().ListView1MouseUp(Qt::RightButton, 2);
    ASSERT_EQ(QImage(scan.file("edited.png")).size(), QSize(200, 300));
    // After the intake: a new page arrives, another is written anew.
    writeImage(scan.file("0late.png"), colourPage(Qt::green), "png");
    writeImage(scan.file("rewritten.png"), colourPage(Qt::blue, 320, 240), "png");
    // A page the intake read that the save cannot place, still the same file
    // to the station (same object, size and modification time).
    {
        const QByteArray path = QFile::encodeName(scan.file("refused.png"));
        struct stat before {};
        ASSERT_EQ(::stat(path.constData(), &before), 0);
        QFile page(scan.file("refused.png"));
        ASSERT_TRUE(page.open(QIODevice::ReadWrite));
        ASSERT_EQ(page.write(QByteArray(before.st_size, 'x')), qint64(before.st_size));
        page.close();
        const struct timespec times[2] = {before.st_atim, before.st_mtim};
        ASSERT_EQ(::utimensat(AT_FDCWD, path.constData(), times, 0), 0);
        ASSERT_TRUE(QImage(scan.file("refused.png")).isNull());
    }

    TRegistory &s = f().settings();
    s.Target = charts.path();
    s.FolderClear = true;
    s.WriteDate = false;
    f().IdEdit->setText("12345");
    f().SaveButtonClick();
    ASSERT_EQ(f().message(), "保存しました。2ページは読み込めないため保存していません。");

    EXPECT_EQ(QDir(scan.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                          QDir::Name),
              QStringList({"0late.png", "notes.txt", "refused.png", "rewritten.png"}));
    EXPECT_EQ(QImage(outside.file("target.png")).pixelColor(1, 1), QColor(Qt::cyan));
    EXPECT_TRUE(f().pages().empty());
    f().ScannerOpenClick();
    EXPECT_EQ(files(), QStringList({"0late.png", "refused.png", "rewritten.png"}));
}

TEST_F(IntakeStationTest, DeletingPagesKeepsTheSelectedIndex)
{
    for (const auto &[name, colour] : {std::pair{"a.png", Qt::red}, {"b.png", Qt::green}, {"c.png", Qt::blue}})
        writeImage(scan.file(name), colourPage(colour), "png");
    f().ScannerOpenClick();
    f().pages()[1].bookmark = "second";
    f().pageList().refreshPages(0, 2);

    tab().ListView1MouseUp(Qt::LeftButton, 1);
    EXPECT_EQ(f().pageList().selectedPage(), 1);
    f().PageDeleteMenuClick();
    EXPECT_EQ(files(), QStringList({"a.png", "c.png"}));
    EXPECT_EQ(f().pageList().selectedPage(), 1); // now the page that followed
    expectItemsShowTheirPages();
    EXPECT_EQ(thumbnailColour(1), QColor(Qt::blue));

    f().PageDeleteMenuClick(); // the last page
    EXPECT_EQ(files(), QStringList({"a.png"}));
    f().PageDeleteMenuClick(); // past the end: nothing
    EXPECT_EQ(files(), QStringList({"a.png"}));
    expectItemsShowTheirPages();

    tab().ListView1MouseUp(Qt::LeftButton, -1);
    EXPECT_EQ(f().pageList().selectedPage(), -1);
    f().PageDeleteMenuClick();
    EXPECT_EQ(f().pages().size(), 1u);
}

TEST_F(IntakeStationTest, DragAndDropMovesPagesByTheTable)
{
    const QStringList names = {"1.png", "2.png", "3.png", "4.png", "5.png"};
    const QColor colours[] = {Qt::red, Qt::green, Qt::blue, Qt::yellow, Qt::cyan};
    for (int i = 0; i < 5; ++i)
        writeImage(scan.file(names[i]), colourPage(colours[i]), "png");
    struct Case {
        int source, target;
        QStringList result;
    };
    const Case cases[] = {
        {1, 3, {"1.png", "3.png", "2.png", "4.png", "5.png"}},
        {3, 1, {"1.png", "4.png", "2.png", "3.png", "5.png"}},
        {1, -1, {"1.png", "3.png", "4.png", "5.png", "2.png"}},
        {2, 2, names},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.source << " onto " << c.target);
        f().ScannerOpenClick();
        for (int i = 0; i < 5; ++i)
            f().pages()[i].bookmark = names[i];
        f().pageList().refreshPages(0, 4);
        tab().ListView1MouseUp(Qt::LeftButton, 4);
        tab().ListView1StartDrag(c.source);
        tab().ListView1DragOver(c.target);
        tab().ListView1DragDrop(c.target);
        EXPECT_EQ(files(), c.result);
        EXPECT_EQ(f().pageList().selectedPage(), 4); // a move does not change the selection
        expectItemsShowTheirPages();
    }
    // A drop without a known source does nothing.
    f().ScannerOpenClick();
    tab().ListView1DragDrop(3);
    EXPECT_EQ(files(), names);

    // After a reorder and a redisplay every item shows its own page, also
    // after further moves.
    tab().ListView1StartDrag(0);
    tab().ListView1DragDrop(-1);
    f().PageRedispMenuClick();
    EXPECT_EQ(f().message(), "");
    expectItemsShowTheirPages();
    tab().ListView1StartDrag(4);
    tab().ListView1DragDrop(0);
    EXPECT_EQ(files(), QStringList({"1.png", "2.png", "3.png", "4.png", "5.png"}));
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(thumbnailColour(i), colours[i]) << i;
    expectItemsShowTheirPages();
}

TEST_F(IntakeStationTest, BookmarksEditedInPlaceAreCutTo18Bytes)
{
    writeImage(scan.file("a.png"), colourPage(Qt::red), "png");
    writeImage(scan.file("b.png"), colourPage(Qt::red), "png");
    f().ScannerOpenClick();
    struct Case {
        QString typed;
        QString stored;
    };
    const Case cases[] = {
        {"abcdefghijklmnopqrst", "abcdefghijklmnopqr"},
        {"あいうえおかきくけこ", "あいうえおかきくけ"},
        {"abcあいうえおかきくけこ", "abcあいうえおかき"}, // 17 bytes: no half character
        {"short", "short"},
        {"", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        tab().ListView1Edited(1, c.typed);
        EXPECT_EQ(f().pages()[1].bookmark, c.stored);
        EXPECT_EQ(caption(1), c.stored);
        EXPECT_EQ(f().pages()[0].bookmark, "");
    }

    // Through the view's own in-place editor.
    view()->edit(view()->model()->index(0, 0));
    QApplication::processEvents();
    QLineEdit *editor = view()->viewport()->findChild<QLineEdit *>();
    ASSERT_NE(editor, nullptr);
    editor->setText(QString());
    // A character the code page cannot hold is refused as it is typed.
    QTest::keyClicks(editor, "0123456789");
    QKeyEvent emoji(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString::fromUtf8("\xF0\x9F\x98\x80"));
    QApplication::sendEvent(editor, &emoji);
    EXPECT_EQ(editor->text(), "0123456789");
    QTest::keyClicks(editor, "abcdefghij");
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(f().pages()[0].bookmark, "0123456789abcdefgh");
    EXPECT_EQ(caption(0), "0123456789abcdefgh");
    expectItemsShowTheirPages();
}

TEST_F(IntakeStationTest, RightClickOpensTheEditorAndTakesItsResultsBack)
{
    writeImage(scan.file("a.png"), colourPage(Qt::red), "png");
    writeImage(scan.file("b.png"), colourPage(Qt::green, 300, 100), "png");
    f().ScannerOpenClick();
    f().pages()[1].bookmark = "old";
    f().pages()[1].noteLines = QStringList({"line one", "line two"});
    f().pageList().refreshPages(1, 1);
    f().settings().ShowImage = 42; // out of range: the editor opens at 10

    QString seenFile, seenBookmark, seenNotes;
    int seenZoom = -1;
    prompts.modalScripts["TImageShow"] = [&](QDialog &d) {
        auto &editor = static_cast<TImageShow &>(d);
        seenFile = editor.pageFile();
        seenBookmark = editor.ShioriBox->currentText();
        seenNotes = editor.NoteMemo->toPlainText();
        seenZoom = editor.zoomStep();
        editor.ShioriBox->setEditText("12345678901234567890");
        editor.NoteMemo->clear();
        editor.ZoomOutBtnClick();
        editor.RotLeftBtnClick(); // the 300 x 100 page becomes 100 x 300
        editor.SaveMenuClick();
        return int(QDialog::Accepted);
    };
    const QImage before = f().pageList().thumbnails().image(f().pages()[1].thumbnailIndex);
    tab().ListView1MouseUp(Qt::RightButton, 1);
    EXPECT_EQ(tab().editorPage, 1);
    EXPECT_EQ(seenFile, scan.file("b.png"));
    EXPECT_EQ(seenBookmark, "old");
    EXPECT_EQ(seenNotes, "line one\nline two");
    EXPECT_EQ(seenZoom, 10);

    const APageList &page = f().pages()[1];
    EXPECT_EQ(page.bookmark, "1234567890123456");
    EXPECT_FALSE(page.noteLines); // an emptied annotation leaves no note
    EXPECT_EQ(f().settings().ShowImage, 9);
    expectItemsShowTheirPages();
    // The thumbnail was made anew from the saved (turned) file.
    const QImage after = f().pageList().thumbnails().image(page.thumbnailIndex);
    EXPECT_NE(after, before);
    EXPECT_TRUE(after.pixelColor(2, 32) == QColor(Qt::white)); // portrait now: margins left and right
    EXPECT_EQ(after.pixelColor(32, 32), QColor(Qt::green));

    // Not over a page: nothing opens. Selection is not touched by the right button.
    const int modals = prompts.count("modal");
    tab().ListView1MouseUp(Qt::RightButton, -1);
    EXPECT_EQ(prompts.count("modal"), modals);
}

TEST_F(IntakeStationTest, RedisplayRebuildsAndIgnoresInputMeanwhile)
{
    f().PageRedispMenuClick();
    EXPECT_EQ(f().message(), "表示エラーです。");

    for (const char *name : {"a.png", "b.png", "c.png"})
        writeImage(scan.file(name), colourPage(Qt::red), "png");
    f().ScannerOpenClick();
    f().pages()[2].bookmark = "third";
    tab().ListView1MouseUp(Qt::LeftButton, 0);
    bool busySeen = false;
    // Everything the operator might do while the rebuild lets events through.
    QTimer::singleShot(0, &f(), [&] {
        busySeen = f().pageList().busy();
        f().PageDeleteMenuClick();
        tab().ListView1StartDrag(0);
        tab().ListView1DragDrop(-1);
        tab().ListView1Edited(0, "typed meanwhile");
        f().ScannerOpenClick();
        f().PageRedispMenuClick();
        f().ReadImageClick();
    });
    f().PageRedispMenuClick();
    EXPECT_TRUE(busySeen);
    EXPECT_FALSE(f().pageList().busy());
    EXPECT_EQ(files(), QStringList({"a.png", "b.png", "c.png"}));
    EXPECT_EQ(f().pages()[0].bookmark, "");
    EXPECT_EQ(f().pages()[2].bookmark, "third");
    EXPECT_EQ(f().message(), "");
    EXPECT_EQ(f().pageList().thumbnails().count(), 3);
    expectItemsShowTheirPages();
}

TEST_F(IntakeStationTest, IntakeSettingsDialogChecksAndTakesOver)
{
    writeImage(scan.file("wide.png"), colourPage(Qt::red, 1000, 500), "png");
    f().ScannerOpenClick();
    TempFolder newScan;

    // Cancel after changes: nothing is taken over, the thumbnails stay.
    prompts.modalScripts["TReadSet"] = [&](QDialog &d) {
        auto &r = static_cast<TReadSet &>(d);
        r.ImSizeRadio->button(4)->setChecked(true);
        r.VolNoEdit->setText("5");
        return int(QDialog::Rejected);
    };
    f().ReadImageClick();
    EXPECT_EQ(f().settings().ImSize, 0);
    EXPECT_EQ(f().settings().VolNo, "0");
    EXPECT_EQ(f().pageList().thumbnails().side(), 64);

    QStringList errors;
    prompts.modalScripts["TReadSet"] = [&](QDialog &d) {
        auto &r = static_cast<TReadSet &>(d);
        // Filled from the settings.
        EXPECT_EQ(r.selectedFolder(), scan.path());
        EXPECT_TRUE(r.JpegBox->isChecked());
        EXPECT_EQ(r.ImSizeRadio->checkedId(), 0);
        EXPECT_EQ(r.order->checkedId(), 0);
        EXPECT_EQ(r.IdGetRadio->checkedId(), 0);
        r.FormShow();
        EXPECT_EQ(r.ScanPathDisp->text(), scan.path());
        EXPECT_TRUE(r.PosSpin->isHidden());
        r.IdGetRadio->button(1)->setChecked(true);
        r.IdGetRadioClick();
        EXPECT_FALSE(r.PosSpin->isHidden());
        EXPECT_FALSE(r.PosLabel->isHidden());
        r.DicomBox->setChecked(false);
        EXPECT_FALSE(r.DicomTextBox->isEnabled());
        r.selectFolder(newScan.path());
        r.ShellTreeView1Click();
        EXPECT_EQ(r.ScanPathDisp->text(), newScan.path());
        r.TiffBox->setChecked(false);
        r.DicomTextBox->setChecked(false);
        r.order->button(1)->setChecked(true);
        r.PosSpin->setValue(12);
        r.ImSizeRadio->button(4)->setChecked(true);
        r.ThumbCheck->setChecked(true);
        for (const char *bad : {"abc", "1000", "-1", "", "3.5"}) {
            r.VolNoEdit->setText(bad);
            r.Button1Click();
            errors << r.StatusBar1->currentMessage();
            if (r.result() == QDialog::Accepted)
                return int(QDialog::Accepted);
        }
        r.VolNoEdit->setText(" 12");
        r.Button1Click();
        return r.result();
    };
    f().ReadImageClick();
    EXPECT_EQ(errors, QStringList(5, "*** 連番 エラー"));
    const TRegistory &s = f().settings();
    EXPECT_EQ(s.ScannerDir, newScan.path());
    EXPECT_FALSE(s.TiffType);
    EXPECT_FALSE(s.DicomType);
    EXPECT_FALSE(s.DicomText);
    EXPECT_TRUE(s.JpegType);
    EXPECT_EQ(s.Sequence, 1);
    EXPECT_EQ(s.IdNoGet, 1);
    EXPECT_EQ(s.IdNoPosition, 12);
    EXPECT_EQ(s.ImSize, 4);
    EXPECT_TRUE(s.ThumbStrech);
    EXPECT_EQ(s.VolNo, " 12"); // as typed
    EXPECT_EQ(f().VolNoEdit->text(), " 12");
    // The thumbnails were made anew at 192, stretched; the page keeps its
    // folder although the scanner folder changed.
    EXPECT_EQ(f().pageList().thumbnails().side(), 192);
    EXPECT_EQ(view()->iconSize(), QSize(192, 192));
    const QImage square = f().pageList().thumbnails().image(f().pages()[0].thumbnailIndex);
    ASSERT_EQ(square.size(), QSize(192, 192));
    EXPECT_EQ(square.pixelColor(96, 2), QColor(Qt::red));
    expectItemsShowTheirPages();
    // The patient number now comes from the file name: no QR-frame tab.
    EXPECT_FALSE(f().PageControl1->isTabVisible(f().PageControl1->indexOf(f().TabSheet3)));
    EXPECT_FALSE(f().QRCodeUse->isEnabled());
}

TEST_F(IntakeStationTest, ScanningChoosesADeviceAndSavesOnePage)
{
    vexa::test::SaneConfig &config = vexa::test::SaneConfig::instance();
    config.useNoDevices();

    // No device: the choice shows nothing to choose, reading stays off.
    f().TwainSourceMenuClick();
    ASSERT_EQ(prompts.records.back().caption, "ScanSourceDialog");
    EXPECT_FALSE(f().TwainReadMenu->isEnabled());

    config.useTestDevices("mode Color\ntest-picture \"Color pattern\"\n");
    int listed = -1;
    prompts.modalScripts["ScanSourceDialog"] = [&](QDialog &d) {
        auto &dialog = static_cast<ScanSourceDialog &>(d);
        listed = dialog.SourceList->count();
        dialog.selectSource(1);
        return int(QDialog::Accepted);
    };
    f().TwainSourceMenuClick();
    EXPECT_EQ(listed, 2);
    EXPECT_TRUE(f().TwainReadMenu->isEnabled());

    // Saved with the extension of the type chosen, not into the page list.
    prompts.chosenFiles.push_back({scan.file("scanned.tiff")});
    prompts.chosenFilterEntries.push_back(2);
    f().TwainReadMenuClick();
    EXPECT_EQ(prompts.records.back().kind, "save");
    const QImage saved(scan.file("scanned.tif"));
    EXPECT_NEAR(saved.width(), 157, 1);
    EXPECT_TRUE(f().pages().empty());
    EXPECT_EQ(f().message(), "");

    // Cancelling the save dialog writes nothing; a file that cannot be written
    // is reported.
    f().TwainReadMenuClick();
    prompts.chosenFiles.push_back({scan.file("no/such/folder/x.png")});
    f().TwainReadMenuClick();
    EXPECT_EQ(f().message(), "＊＊＊　ファイル保存に失敗しました。");

    // A cancelled acquisition ends quietly, before the save dialog.
    config.useTestDevices("read-status-code \"SANE_STATUS_CANCELLED\"\n");
    const int saves = prompts.count("save");
    f().TwainReadMenuClick();
    EXPECT_EQ(prompts.count("save"), saves);
    EXPECT_EQ(f().message(), "");

    // Cancelling the device choice turns reading off again.
    prompts.modalScripts.erase("ScanSourceDialog");
    f().TwainSourceMenuClick();
    EXPECT_FALSE(f().TwainReadMenu->isEnabled());
}

// The saved scan takes the file type chosen in the save chooser: its
// extension and its format, whatever extension was typed.
TEST_F(IntakeStationTest, ScanSaveFollowsTheChosenFileType)
{
    vexa::test::SaneConfig::instance().useTestDevices("mode Color\ntest-picture \"Color pattern\"\n");
    prompts.modalScripts["ScanSourceDialog"] = [](QDialog &d) {
        static_cast<ScanSourceDialog &>(d).selectSource(0);
        return int(QDialog::Accepted);
    };
    f().TwainSourceMenuClick();
    ASSERT_TRUE(f().TwainReadMenu->isEnabled());
    struct Case {
        const char *typed;
        int entry; // JPEG, BMP, TIFF, PNG
        const char *written;
        QByteArray format;
    };
    const Case cases[] = {
        {"first", 0, "first.jpg", "jpeg"},
        {"second.png", 2, "second.tif", "tiff"},
        {"third.jpg", 3, "third.png", "png"},
        {"fourth.tiff", 1, "fourth.bmp", "bmp"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        prompts.chosenFiles.push_back({scan.file(c.typed)});
        prompts.chosenFilterEntries.push_back(c.entry);
        f().TwainReadMenuClick();
        EXPECT_EQ(f().message(), "");
        QImageReader reader(scan.file(c.written));
        reader.setDecideFormatFromContent(true);
        EXPECT_EQ(reader.format(), c.format);
        EXPECT_NEAR(reader.size().width(), 157, 1);
    }
    EXPECT_EQ(QDir(scan.path()).entryList(QDir::Files, QDir::Name),
              QStringList({"first.jpg", "fourth.bmp", "second.tif", "third.png"}));
}

// Scanning leaves the station responsive: the operator's cancel reaches a
// running acquisition and really ends it, and a scanner that stops
// answering ends the command with a message instead of holding the station.
TEST_F(IntakeStationTest, ScanningCanBeCancelledAndAScannerThatStopsAnsweringIsLeft)
{
    vexa::test::SaneConfig &config = vexa::test::SaneConfig::instance();
    config.useTestDevices("mode Gray\n");
    prompts.modalScripts["ScanSourceDialog"] = [](QDialog &d) {
        static_cast<ScanSourceDialog &>(d).selectSource(0);
        return int(QDialog::Accepted);
    };
    f().TwainSourceMenuClick();
    ASSERT_TRUE(f().TwainReadMenu->isEnabled());

    // About 14 seconds of data, 64 kB every 0.2 seconds: cancelled after 0.3.
    config.useTestDevices("mode Gray\nresolution 600\nread-delay true\nread-delay-duration 200000\n");
    bool cancelled = false;
    prompts.modalScripts["ScanProgress"] = [&](QDialog &d) {
        QTimer::singleShot(300, &d, [&] {
            auto *cancel = d.findChild<QPushButton *>("CancelBtn");
            ASSERT_NE(cancel, nullptr);
            cancel->click();
            cancelled = true;
        });
        return d.exec();
    };
    QElapsedTimer clock;
    clock.start();
    f().TwainReadMenuClick();
    EXPECT_TRUE(cancelled);
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_EQ(prompts.count("save"), 0);
    EXPECT_EQ(f().message(), "");

    // The cancelled acquisition is over: the next one runs at once.
    config.useTestDevices("mode Gray\n");
    prompts.modalScripts["ScanProgress"] = [](QDialog &d) { return d.exec(); };
    prompts.chosenFiles.push_back({scan.file("next.png")});
    prompts.chosenFilterEntries.push_back(3);
    f().TwainReadMenuClick();
    EXPECT_EQ(f().message(), "");
    EXPECT_NEAR(QImage(scan.file("next.png")).width(), 157, 1);

    // A device silent for longer than the station waits: the command ends
    // with a message, without the save chooser.
    config.useTestDevices("mode Gray\nresolution 600\nread-delay true\nread-delay-duration 200000\n");
    f().scanWaitLimits.silence = std::chrono::milliseconds(50);
    const int saves = prompts.count("save");
    clock.restart();
    f().TwainReadMenuClick();
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_EQ(f().message(), "＊＊＊　スキャナーが応答しません。");
    EXPECT_EQ(prompts.count("save"), saves);
    // Told to stop, the device ends on its own; then scanning works again.
    for (int waited = 0; f().scannerBusy() && waited < 200; ++waited)
        QTest::qWait(50);
    ASSERT_FALSE(f().scannerBusy());
    // With the usual wait again: a slow run must not take the short one for silence.
    f().scanWaitLimits = ScanWaitLimits();
    config.useTestDevices("mode Gray\n");
    prompts.chosenFiles.push_back({scan.file("again.png")});
    prompts.chosenFilterEntries.push_back(3);
    f().TwainReadMenuClick();
    EXPECT_EQ(f().message(), "");
    EXPECT_TRUE(QFileInfo(scan.file("again.png")).isFile());
}

namespace {

// The number "読み取り済み: N枚" shows; -1 for any other text.
int pagesShown(const QString &text)
{
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("^読み取り済み: (\\d+)枚$")).match(text);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

} // namespace

// "Ｔｗａｉｎ読み取り" with the feeder chosen: the feeder's pages written into
// the scanner folder while the progress window counts them, then added to
// the page list after the pages already there. Without the feeder the
// command is the one-page scan again.
TEST_F(IntakeStationTest, FeederScanFillsTheScannerFolderAndAddsItsPages)
{
    vexa::test::SaneConfig &config = vexa::test::SaneConfig::instance();
    // A few hundredths of a second per read, so the count can be watched.
    config.useTestDevices("mode Color\ntest-picture \"Color pattern\"\nread-delay true\nread-delay-duration 30000\n");
    writeImage(scan.file("a.png"), colourPage(Qt::red), "png");
    f().ScannerOpenClick();
    ASSERT_EQ(f().pages().size(), 1u);

    bool checkedBefore = true;
    prompts.modalScripts["ScanSourceDialog"] = [&](QDialog &d) {
        auto &dialog = static_cast<ScanSourceDialog &>(d);
        checkedBefore = dialog.FeederCheck->isChecked();
        dialog.selectSource(0);
        if (!checkedBefore)
            dialog.FeederCheck->click();
        return int(QDialog::Accepted);
    };
    f().TwainSourceMenuClick();
    EXPECT_FALSE(checkedBefore); // the one-page scan unless chosen
    ASSERT_TRUE(f().TwainReadMenu->isEnabled());

    std::vector<int> counts;
    bool countVisible = false;
    prompts.modalScripts["ScanProgress"] = [&](QDialog &d) {
        auto *label = d.findChild<QLabel *>("PagesLabel");
        if (!label) {
            ADD_FAILURE() << "no page count";
            return d.exec();
        }
        QTimer watcher;
        QObject::connect(&watcher, &QTimer::timeout, &d, [&] {
            countVisible = countVisible || label->isVisible();
            if (counts.empty() || counts.back() != pagesShown(label->text()))
                counts.push_back(pagesShown(label->text()));
        });
        watcher.start(10);
        return d.exec();
    };
    f().TwainReadMenuClick();
    EXPECT_EQ(f().message(), "");
    EXPECT_EQ(prompts.count("save"), 0);
    EXPECT_TRUE(countVisible);
    // The count went up page by page while the window was open.
    ASSERT_FALSE(counts.empty());
    EXPECT_TRUE(std::is_sorted(counts.begin(), counts.end()));
    EXPECT_GE(counts.front(), 0);
    EXPECT_TRUE(std::any_of(counts.begin(), counts.end(), [](int n) { return n > 0 && n < 10; }));

    // Ten pages in the folder, in page order after the page listed before.
    const QStringList inFolder = QDir(scan.path()).entryList({"scan-*"}, QDir::Files, QDir::Name);
    ASSERT_EQ(inFolder.size(), 10);
    EXPECT_TRUE(inFolder.first().endsWith("-0001.jpg"));
    EXPECT_TRUE(inFolder.last().endsWith("-0010.jpg"));
    EXPECT_EQ(files(), QStringList{"a.png"} + inFolder);
    EXPECT_EQ(f().StatusPanel0->text(), "11");
    expectItemsShowTheirPages();
    for (int i = 1; i <= 10; ++i)
        EXPECT_NEAR(QImage(scan.file(files()[i])).width(), 157, 1) << i;

    // The choice holds for the session; unchecked, the command saves one page.
    prompts.modalScripts["ScanSourceDialog"] = [&](QDialog &d) {
        auto &dialog = static_cast<ScanSourceDialog &>(d);
        checkedBefore = dialog.FeederCheck->isChecked();
        dialog.selectSource(0);
        dialog.FeederCheck->setChecked(false);
        return int(QDialog::Accepted);
    };
    f().TwainSourceMenuClick();
    EXPECT_TRUE(checkedBefore);
    prompts.chosenFiles.push_back({scan.file("single.png")});
    prompts.chosenFilterEntries.push_back(3);
    f().TwainReadMenuClick();
    EXPECT_EQ(prompts.count("save"), 1);
    EXPECT_NEAR(QImage(scan.file("single.png")).height(), 196, 1);
    EXPECT_EQ(f().pages().size(), 11u);
}

// A feeder run the operator cancels keeps the pages read, the page in
// progress included; a device without a feeder, a device error and a
// missing scanner folder are told in the station's words.
TEST_F(IntakeStationTest, FeederScanCancelledOrRefusedKeepsWhatWasRead)
{
    vexa::test::SaneConfig &config = vexa::test::SaneConfig::instance();
    config.useTestDevices("mode Gray\n");
    prompts.modalScripts["ScanSourceDialog"] = [](QDialog &d) {
        auto &dialog = static_cast<ScanSourceDialog &>(d);
        dialog.selectSource(0);
        dialog.FeederCheck->setChecked(true);
        return int(QDialog::Accepted);
    };
    f().TwainSourceMenuClick();
    ASSERT_TRUE(f().TwainReadMenu->isEnabled());

    // A quarter of a second per read, two reads a page: the window shows a
    // count long before the next page is done. Cancelled once it shows two.
    config.useTestDevices("mode Gray\nread-delay true\nread-delay-duration 250000\n");
    int countAtCancel = -1;
    QString cancelText;
    prompts.modalScripts["ScanProgress"] = [&](QDialog &d) {
        auto *label = d.findChild<QLabel *>("PagesLabel");
        auto *cancel = d.findChild<QPushButton *>("CancelBtn");
        auto *message = d.findChild<QLabel *>("MessageLabel");
        if (!label || !cancel || !message) {
            ADD_FAILURE() << "progress window without its parts";
            return d.exec();
        }
        QTimer watcher;
        QObject::connect(&watcher, &QTimer::timeout, &d, [&] {
            if (countAtCancel < 0 && pagesShown(label->text()) >= 2) {
                countAtCancel = pagesShown(label->text());
                cancel->click();
                cancelText = message->text();
            }
        });
        watcher.start(5);
        return d.exec();
    };
    f().TwainReadMenuClick();
    ASSERT_GE(countAtCancel, 2);
    EXPECT_EQ(cancelText, "読み取り中の用紙を終えてから止めます。");
    EXPECT_EQ(f().message(), "");
    const QStringList kept = QDir(scan.path()).entryList(QDir::Files, QDir::Name);
    EXPECT_GE(kept.size(), countAtCancel);
    EXPECT_LE(kept.size(), countAtCancel + 1);
    EXPECT_LT(kept.size(), 10);
    EXPECT_EQ(files(), kept);
    for (const QString &name : kept)
        EXPECT_NEAR(QImage(scan.file(name)).height(), 196, 1) << name.toStdString();
    prompts.modalScripts["ScanProgress"] = [](QDialog &d) { return d.exec(); };

    struct Case {
        const char *name;
        std::function<void()> configure;
        const char *message;
    };
    const Case cases[] = {
        {"paper jam", [&] { config.useTestDevices("read-status-code \"SANE_STATUS_JAMMED\"\n"); },
         "＊＊＊　スキャナーのエラーで読み取りを中断しました。"},
        {"no feeder", [&] { config.useDevicesWithoutFeeder(); }, "＊＊＊　このスキャナーにはフィーダーがありません。"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.configure();
        f().TwainSourceMenuClick(); // the device listed anew: test:0 or pnm:0
        ASSERT_TRUE(f().TwainReadMenu->isEnabled());
        f().TwainReadMenuClick();
        EXPECT_EQ(f().message(), c.message);
        EXPECT_EQ(QDir(scan.path()).entryList(QDir::Files, QDir::Name), kept);
        EXPECT_EQ(files(), kept);
    }

    // No scanner folder: refused before the device is asked.
    f().settings().ScannerDir = scan.file("missing");
    config.useTestDevices("mode Gray\n");
    f().TwainSourceMenuClick();
    const int progressBefore = prompts.count("modal");
    f().TwainReadMenuClick();
    EXPECT_EQ(f().message(), "指定のフォルダーがありません。");
    EXPECT_EQ(prompts.count("modal"), progressBefore);
    EXPECT_FALSE(QFileInfo::exists(scan.file("missing")));
}

TEST_F(IntakeStationTest, CommandsAreEnabledAndConnected)
{
    for (QAction *a : {f().ScannerImage, f().FolderImage, f().TwainSourceMenu, f().ReadFiles, f().N6,
                       f().PageDeleteMenu, f().PageRedispMenu, f().ReadImage, f().TwainReadMenu})
        EXPECT_FALSE(f().isUnbuilt(a)) << a->objectName().toStdString();
    EXPECT_FALSE(f().TwainReadMenu->isEnabled());
    EXPECT_TRUE(f().ScannerOpen->isEnabled());
    EXPECT_TRUE(f().FileOpen->isEnabled());
    EXPECT_NE(qobject_cast<PageListView *>(view()), nullptr);

    writeImage(scan.file("a.png"), colourPage(Qt::red), "png");
    f().ScannerOpen->click();
    EXPECT_EQ(f().pages().size(), 1u);
    f().pageList().selectPage(0);
    f().PageDeleteMenu->setEnabled(true);
    f().PageDeleteMenu->trigger();
    EXPECT_TRUE(f().pages().empty());
}

TEST_F(IntakeStationTest, MouseInputOnTheViewReachesThePageList)
{
    for (const char *name : {"a.png", "b.png", "c.png"})
        writeImage(scan.file(name), colourPage(Qt::red), "png");
    f().ScannerOpenClick();
    QApplication::processEvents();
    QListView *view = tab().ListView1;
    auto centre = [&](int i) { return view->visualRect(view->model()->index(i, 0)).center(); };

    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, centre(1));
    EXPECT_EQ(f().pageList().selectedPage(), 1);
    EXPECT_EQ(view->currentIndex().row(), 1);

    // The right button opens the page in the editor and leaves the selection.
    int opened = 0;
    prompts.modalScripts["TImageShow"] = [&](QDialog &) {
        ++opened;
        return int(QDialog::Rejected);
    };
    QTest::mouseClick(view->viewport(), Qt::RightButton, {}, centre(2));
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(tab().editorPage, 2);
    EXPECT_EQ(f().pageList().selectedPage(), 1);
    EXPECT_EQ(view->currentIndex().row(), 1);

    // A click where there is no page selects none.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(view->viewport()->width() - 2,
                                                                    view->viewport()->height() - 2));
    EXPECT_EQ(f().pageList().selectedPage(), -1);
    EXPECT_TRUE(view->selectionModel()->selectedIndexes().isEmpty());
}

// "ページの削除" removes the page the operator sees highlighted, however the
// highlight got there: a press that starts a drag (whose release the drag
// takes), the arrow keys, an intake, a deletion.
TEST_F(IntakeStationTest, TheHighlightedPageIsTheOneDeleted)
{
    for (const char *name : {"a.png", "b.png", "c.png", "d.png", "e.png"})
        writeImage(scan.file(name), colourPage(Qt::red), "png");
    f().ScannerOpenClick();
    QApplication::processEvents();
    QListView *view = tab().ListView1;
    auto centre = [&](int i) { return view->visualRect(view->model()->index(i, 0)).center(); };
    auto highlighted = [&] {
        const QModelIndexList items = view->selectionModel()->selectedIndexes();
        return items.size() == 1 ? files()[items.first().row()] : QString();
    };
    // Deletes through the menu and tells which page went.
    auto deleteHighlighted = [&] {
        const QStringList before = files();
        f().PageDeleteMenuClick();
        for (const QString &file : before)
            if (!files().contains(file))
                return file;
        return QString();
    };
    EXPECT_EQ(highlighted(), "a.png");

    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, centre(3));
    ASSERT_EQ(highlighted(), "d.png");
    // A drag of b.png onto e.png: the press highlights b.png; the release
    // never reaches the view.
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, centre(1));
    tab().ListView1StartDrag(view->currentIndex().row());
    tab().ListView1DragOver(4);
    tab().ListView1DragDrop(4);
    ASSERT_EQ(files(), QStringList({"a.png", "c.png", "d.png", "b.png", "e.png"}));
    QString shown = highlighted();
    EXPECT_FALSE(shown.isEmpty());
    EXPECT_EQ(deleteHighlighted(), shown);

    QTest::keyClick(view, Qt::Key_Right);
    shown = highlighted();
    EXPECT_FALSE(shown.isEmpty());
    EXPECT_EQ(deleteHighlighted(), shown);

    // After a deletion the page that followed is highlighted; after the last
    // page went, none is, and nothing more goes.
    shown = highlighted();
    EXPECT_FALSE(shown.isEmpty());
    EXPECT_EQ(deleteHighlighted(), shown);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, centre(view->model()->rowCount() - 1));
    const QString last = files().last();
    EXPECT_EQ(highlighted(), last);
    EXPECT_EQ(deleteHighlighted(), last);
    EXPECT_EQ(highlighted(), QString());
    EXPECT_EQ(deleteHighlighted(), QString());
    EXPECT_EQ(files().size(), 1);
}

// Hostile files in the scanner folder: a 100 MB file of garbage behind a
// JPEG marker under every page extension, and page headers that claim
// pictures of hundreds of millions of pixels while holding none. The intake
// lists them without a thumbnail, a save files the one real page, and the
// station never holds such a file or picture in memory.
TEST_F(IntakeStationTest, HostileFilesAreHandledWithinBoundedMemory)
{
    constexpr qint64 kGarbageBytes = qint64(100) << 20;
    {
        QFile garbage(scan.file("garbage.jpg"));
        ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
        QRandomGenerator random(20261213);
        QByteArray chunk(1 << 20, '\0');
        for (qint64 written = 0; written < kGarbageBytes; written += chunk.size()) {
            random.fillRange(reinterpret_cast<quint32 *>(chunk.data()), chunk.size() / 4);
            if (written == 0)
                chunk.replace(0, 4, "\xFF\xD8\xFF\xE0");
            ASSERT_EQ(garbage.write(chunk), chunk.size());
        }
    }
    // The same garbage under the other extensions, without the disk space.
    for (const char *name : {"garbage.tif", "garbage.png", "garbage.bmp", "garbage.dcm"})
        ASSERT_EQ(::link(QFile::encodeName(scan.file("garbage.jpg")).constData(),
                         QFile::encodeName(scan.file(name)).constData()),
                  0);
    using namespace vexa::test;
    scan.write("huge.png", pngHeaderOnly(50000, 50000));
    scan.write("huge.bmp", bmpHeaderOnly(30000, 30000));
    scan.write("huge.tif", tiffHeaderOnly(50000, 50000));
    scan.write("huge.jpg", jpegHeaderOnly(60000, 60000));
    ImageLayout layout;
    layout.rows = 60000;
    layout.columns = 60000;
    layout.bitsAllocated = 16;
    layout.pixels = QByteArray(64, '\x10');
    scan.write("huge.dcm", imageFile(DicomSyntax::ExplicitLittle, layout));
    writeImage(scan.file("real.png"), colourPage(Qt::red), "png");
    const QStringList hostile{"garbage.bmp", "garbage.dcm", "garbage.jpg", "garbage.png", "garbage.tif",
                              "huge.bmp",    "huge.dcm",    "huge.jpg",    "huge.png",    "huge.tif"};

    const long before = peakResidentKb();
    f().ScannerOpenClick();
    QStringList expected = hostile;
    expected.insert(10, "real.png");
    ASSERT_EQ(files(), expected);
    for (int i = 0; i < int(hostile.size()); ++i) {
        const int page = i < 10 ? i : i + 1;
        EXPECT_EQ(f().pages()[size_t(page)].thumbnailIndex, -1) << files()[page].toStdString();
    }
    EXPECT_EQ(thumbnailColour(10), QColor(Qt::red));

    TRegistory &s = f().settings();
    TempFolder charts;
    s.Target = charts.path();
    s.FirstPage = true;
    s.FolderClear = false;
    s.WriteDate = false;
    f().IdEdit->setText("12345");
    f().SaveButtonClick();
    // Only the real page is filed; the end of the save counts the others.
    EXPECT_EQ(f().message(), QStringLiteral("保存しました。10ページは読み込めないため保存していません。"));
    EXPECT_TRUE(QFileInfo(charts.file("00/01/23/45/HP_12345_0.pdf")).isFile());

    // Well below the garbage file's size: no reader took it, or a picture
    // its header claims, into memory.
    EXPECT_LT(peakResidentKb() - before, kGarbageBytes / 1024 / 2);
}
