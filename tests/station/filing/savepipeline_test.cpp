// Save on its own: the checks in their order, the chart file name, the
// overwrite and folder rules, the PDF in the patient's folder (checked with
// qpdf), the log lines, the table row, an old chart that survives a failed
// save, and when the scanner folder is cleared.

#include "savefixture.h"

#include "filing/savelog.h"
#include "support/filesbelow.h"
#include "support/filesizelimit.h"
#include "support/qtprint.h"
#include "text/cp932.h"

#include "station/dicom/dicombuilder.h"

#include <QFile>
#include <QFileInfo>


using namespace vexa;
using namespace vexa::test;

namespace {

class Save : public SaveFixture {};

} // namespace

TEST(ChartFileName, NumbersWithoutLeadingZerosAndTheOptionalDate)
{
    EXPECT_EQ(chartFileName(QStringLiteral("123"), 52, 0, QDate(2007, 3, 5)), "HP123_52_0_2007_3_5.pdf");
    EXPECT_EQ(chartFileName(QStringLiteral("123"), 52, 0, std::nullopt), "HP123_52_0.pdf");
    EXPECT_EQ(chartFileName(QString(), 99999999, 999, QDate(2010, 12, 31)), "HP_99999999_999_2010_12_31.pdf");
    EXPECT_EQ(chartFileName(QStringLiteral("0001"), 1, 7, std::nullopt), "HP0001_1_7.pdf");
}

TEST_F(Save, NumberAndPageChecksStopInOrderWithNothingWritten)
{
    const PageList two = {page(scan(QStringLiteral("a.jpg"))), page(scan(QStringLiteral("b.jpg")))};
    struct Case {
        const char *id;
        const char *volume;
        bool firstPage;
        size_t pages;
        SaveOutcome outcome;
        const char *message;
    } cases[] = {
        {"0", "0", false, 2, SaveOutcome::PatientNumberError, "患者番号エラー"},
        {"100000000", "0", false, 2, SaveOutcome::PatientNumberError, "患者番号エラー"},
        {"-5", "0", false, 2, SaveOutcome::PatientNumberError, "患者番号エラー"},
        {"", "0", false, 2, SaveOutcome::PatientNumberError, "患者番号エラー"},
        {"12a", "0", false, 2, SaveOutcome::PatientNumberError, "患者番号エラー"},
        // The patient number is checked before the volume number.
        {"0", "1000", false, 2, SaveOutcome::PatientNumberError, "患者番号エラー"},
        {"12345", "1000", false, 2, SaveOutcome::VolumeNumberError, "連番エラー"},
        {"12345", "-1", false, 2, SaveOutcome::VolumeNumberError, "連番エラー"},
        {"12345", "", false, 2, SaveOutcome::VolumeNumberError, "連番エラー"},
        // ... and both before the page count.
        {"12345", "x", false, 1, SaveOutcome::VolumeNumberError, "連番エラー"},
        {"12345", "0", false, 1, SaveOutcome::TooFewPages, "最初のページを保存しない指定により、保存ができません。"},
        {"12345", "0", false, 0, SaveOutcome::TooFewPages, "最初のページを保存しない指定により、保存ができません。"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.id) + " / " + c.volume);
        feedback = RecordingFeedback();
        settings.FirstPage = c.firstPage;
        const PageList pages(two.begin(), two.begin() + long(c.pages));
        EXPECT_EQ(save(pages, QString::fromUtf8(c.id), QString::fromUtf8(c.volume)), c.outcome);
        EXPECT_EQ(feedback.statuses, QStringList{QString::fromUtf8(c.message)});
    }
    EXPECT_TRUE(filesBelow(settings.Target).isEmpty());
    EXPECT_TRUE(feedback.saveLog.isEmpty());
    EXPECT_TRUE(rows().isEmpty());
}

TEST_F(Save, FilesThePagesAfterTheCoverWithBookmarksNotesLogLineAndRow)
{
    REQUIRE_TOOL("qpdf");
    settings.HPCode = QStringLiteral("0001");
    settings.UseKeyLabel1 = true;
    settings.UseKeyLabel2 = true;
    const PageList pages = {
        page(scan(QStringLiteral("p1.jpg"), 1), QStringLiteral("表紙")), // the cover: left out
        page(scan(QStringLiteral("p2.png"), 2), QStringLiteral("外来"), QStringList{"a", "b"}),
        page(scan(QStringLiteral("p3.jpg"), 3)),
        // A full path outside the scanner folder is taken as it is.
        page(root.file(QStringLiteral("elsewhere.bmp")), QStringLiteral("検査")),
    };
    numberedPage(4).save(root.file(QStringLiteral("elsewhere.bmp")));

    // 00012345 reads as 12345; keywords longer than the table keeps.
    const QString longKey = QString(30, QChar(u'あ'));
    EXPECT_EQ(save(pages, QStringLiteral("00012345"), QStringLiteral("3"), {QStringLiteral("内科"), QString(), longKey}),
              SaveOutcome::Saved);

    const QString chart = chartFolder(12345) + QStringLiteral("/HP0001_12345_3.pdf");
    EXPECT_EQ(filesBelow(settings.Target), QStringList{QStringLiteral("00/01/23/45/HP0001_12345_3.pdf")});
    const ChartFacts facts = chartFacts(chart);
    ASSERT_TRUE(facts.valid);
    EXPECT_EQ(facts.pages, 3);
    ASSERT_EQ(facts.outlines.size(), 2u);
    EXPECT_TRUE(facts.outlines[0].first.endsWith(QStringLiteral("外来")));
    EXPECT_EQ(facts.outlines[0].second, 1);
    EXPECT_TRUE(facts.outlines[1].first.endsWith(QStringLiteral("検査")));
    EXPECT_EQ(facts.outlines[1].second, 3);
    EXPECT_EQ(facts.notes, (QStringList{QStringLiteral("u:a\rb"), QString(), QString()}));

    const QString scanner = settings.ScannerDir;
    EXPECT_EQ(feedback.statuses,
              (QStringList{QStringLiteral("少々お待ちください。"), scanner + QStringLiteral("/p2.png"),
                           scanner + QStringLiteral("/p3.jpg"), root.file(QStringLiteral("elsewhere.bmp")),
                           QStringLiteral("保存しました。")}));
    EXPECT_EQ(feedback.saveLog, QStringList{QStringLiteral("12345,") + chart + QStringLiteral(",\"内科\",\"\"")});
    EXPECT_EQ(rows(), QStringList{QStringLiteral("12345|3|2007-03-05 14:30:00|") + chart + QStringLiteral("|内科||")
                                  + QString(25, QChar(u'あ')) + QStringLiteral("|||||")});
    EXPECT_TRUE(feedback.windows.isEmpty());
    EXPECT_EQ(feedback.clearings, 0); // FolderClear is off
    // Nothing else is touched: the page files stay.
    EXPECT_EQ(filesBelow(scanner), (QStringList{"p1.jpg", "p2.png", "p3.jpg"}));
}

TEST_F(Save, FirstPageOnSavesEveryPage)
{
    REQUIRE_TOOL("qpdf");
    settings.FirstPage = true;
    EXPECT_EQ(save({page(scan(QStringLiteral("only.jpg")), QStringLiteral("表紙"))}), SaveOutcome::Saved);
    const QString chart = chartFolder(12345) + QStringLiteral("/HP_12345_0.pdf");
    EXPECT_EQ(chartFacts(chart).pages, 1);
    EXPECT_EQ(chartFacts(chart).outlines.size(), 1u);
    EXPECT_EQ(feedback.saveLog.size(), 1);
    EXPECT_EQ(rows().size(), 1);
}

// A chart without a single page is no chart: nothing is written, logged,
// recorded or cleared, the chart filed before stays, and the end of the
// save says why instead of that it saved.
TEST_F(Save, ASaveThatWouldFileNoPageWritesNothing)
{
    settings.FolderClear = true;
    QDir().mkpath(chartFolder(12345));
    const QString chart = chartFolder(12345) + QStringLiteral("/HP_12345_0.pdf");
    QFile old(chart);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old chart");
    old.close();
    QFile broken(QDir(settings.ScannerDir).filePath(QStringLiteral("broken.jpg")));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("\xFF\xD8 not really a jpeg");
    broken.close();
    const PageList scans = {page(scan(QStringLiteral("cover.jpg"))), page(scan(QStringLiteral("a.jpg"))),
                            page(scan(QStringLiteral("b.jpg")))};

    struct Case {
        const char *name;
        std::function<void(TRegistory &)> set;
        PageList pages;
        QString status;
    } cases[] = {
        // Stretched into a 9934 x 9934 area, every page is beyond the pixel bound.
        {"every page too large for the bound",
         [](TRegistory &s) {
             s.Stretch = true;
             s.PdfPageWidth = 10000;
             s.PdfPageHeight = 10000;
         },
         scans, QStringLiteral("保存するページがありません。2ページは読み込めないため保存していません。")},
        {"every page unreadable or missing", [](TRegistory &) {},
         {scans[0], page(QStringLiteral("broken.jpg")), page(QStringLiteral("gone.jpg"))},
         QStringLiteral("保存するページがありません。2ページは読み込めないため保存していません。")},
        {"an empty list with the first page on", [](TRegistory &s) { s.FirstPage = true; }, {},
         QStringLiteral("保存するページがありません。")},
    };
    const TRegistory base = settings;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        settings = base;
        c.set(settings);
        feedback = RecordingFeedback();
        EXPECT_EQ(save(c.pages), SaveOutcome::NoPages);
        ASSERT_FALSE(feedback.statuses.isEmpty());
        EXPECT_EQ(feedback.statuses.last(), c.status);
        EXPECT_FALSE(feedback.statuses.contains(QStringLiteral("保存しました。")));
        EXPECT_TRUE(feedback.saveLog.isEmpty());
        EXPECT_EQ(feedback.clearings, 0);
        EXPECT_TRUE(feedback.fileErrors.isEmpty());
        EXPECT_EQ(filesBelow(chartFolder(12345)), QStringList{QStringLiteral("HP_12345_0.pdf")});
        QFile check(chart);
        ASSERT_TRUE(check.open(QIODevice::ReadOnly));
        EXPECT_EQ(check.readAll(), QByteArray("old chart"));
    }
    EXPECT_TRUE(rows().isEmpty());
}

// The page settings reach the chart as set (the page size not swapped, the
// quality, stretch), and without stretch a page too large for the page is
// scaled down whole, which the end of the save reports.
TEST_F(Save, PageSizeQualityAndStretchReachTheChart)
{
    REQUIRE_TOOL("qpdf");
    settings.FirstPage = true;
    ASSERT_TRUE(numberedPage(1, 2480, 3508).save(QDir(settings.ScannerDir).filePath(QStringLiteral("a4.jpg")), nullptr, 90));
    scan(QStringLiteral("small.jpg")); // 620 x 877
    struct Case {
        int width, height, quality;
        bool stretch;
        const char *page;
        QSize image;
        int firstQuant; // the first luminance quantiser of libjpeg's scaling
        QString status;
    } cases[] = {
        {700, 1000, 80, false, "a4.jpg", {633, 896}, 6, QStringLiteral("保存しました。1ページを縮小しました。")},
        {700, 1000, 80, false, "small.jpg", {620, 877}, 6, QStringLiteral("保存しました。")},
        {900, 1200, 50, true, "small.jpg", {801, 1133}, 16, QStringLiteral("保存しました。")},
        // The content area is 1134 x 834: too low for the page, which is scaled down.
        {1200, 900, 100, false, "small.jpg", {589, 834}, 1, QStringLiteral("保存しました。1ページを縮小しました。")},
    };
    int volume = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " " << c.page);
        settings.PdfPageWidth = c.width;
        settings.PdfPageHeight = c.height;
        settings.Quality = c.quality;
        settings.Stretch = c.stretch;
        feedback = RecordingFeedback();
        ASSERT_EQ(save({page(QString::fromUtf8(c.page))}, QStringLiteral("12345"), QString::number(volume)),
                  SaveOutcome::Saved);
        EXPECT_EQ(feedback.statuses.last(), c.status);

        const QString chart = chartFolder(12345) + QStringLiteral("/HP_12345_%1.pdf").arg(volume++);
        const QJsonObject json = qpdfJson(chart);
        ASSERT_FALSE(json.isEmpty());
        const QpdfObjects objects(json);
        ASSERT_EQ(objects.pageRefs().size(), 1);
        const QJsonObject pageDict = objects.dict(objects.pageRefs().at(0).toString());
        EXPECT_EQ(pageDict[QStringLiteral("/MediaBox")].toArray(), (QJsonArray{0, 0, c.width, c.height}));
        const QJsonObject image = objects.dict(pageDict[QStringLiteral("/Resources")].toObject()[QStringLiteral("/XObject")]
                                                   .toObject()[QStringLiteral("/Im1")].toString());
        EXPECT_EQ(QSize(image[QStringLiteral("/Width")].toInt(), image[QStringLiteral("/Height")].toInt()), c.image);
        const auto jpegs = embeddedJpegs(readAll(chart));
        ASSERT_EQ(jpegs.size(), 1u);
        EXPECT_EQ(jpegFacts(jpegs[0]).firstLumaQuant, c.firstQuant);
    }
}

TEST_F(Save, MissingAndUnreadablePagesAreLeftOutWithoutOutlineEntries)
{
    REQUIRE_TOOL("qpdf");
    const QString broken = QStringLiteral("broken.jpg");
    QFile f(QDir(settings.ScannerDir).filePath(broken));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("\xFF\xD8 not really a jpeg");
    f.close();
    const PageList pages = {page(scan(QStringLiteral("cover.jpg"))),
                            page(QStringLiteral("gone.jpg"), QStringLiteral("消えた")),
                            page(broken, QStringLiteral("壊れた")),
                            page(scan(QStringLiteral("good.jpg")), QStringLiteral("良い"))};
    EXPECT_EQ(save(pages), SaveOutcome::Saved);
    const ChartFacts facts = chartFacts(chartFolder(12345) + QStringLiteral("/HP_12345_0.pdf"));
    EXPECT_EQ(facts.pages, 1);
    ASSERT_EQ(facts.outlines.size(), 1u);
    EXPECT_TRUE(facts.outlines[0].first.endsWith(QStringLiteral("良い")));
    // A missing file shows nothing; an unreadable one still shows its path.
    EXPECT_FALSE(feedback.statuses.join('\n').contains(QStringLiteral("gone.jpg")));
    EXPECT_TRUE(feedback.statuses.contains(QDir(settings.ScannerDir).filePath(broken)));
    // The end of the save says how many pages the chart is short of.
    EXPECT_EQ(feedback.statuses.last(), QStringLiteral("保存しました。2ページは読み込めないため保存していません。"));
}

TEST_F(Save, DicomPagesGoThroughTheDicomReader)
{
    REQUIRE_TOOL("qpdf");
    ImageLayout layout;
    layout.rows = 40;
    layout.columns = 30;
    std::vector<int> values(40 * 30);
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = int(i % 4096);
    layout.pixels = words(DicomSyntax::ExplicitLittle, values);
    const QByteArray dicom = imageFile(DicomSyntax::ExplicitLittle, layout);
    QFile good(QDir(settings.ScannerDir).filePath(QStringLiteral("ct.DCM")));
    ASSERT_TRUE(good.open(QIODevice::WriteOnly));
    good.write(dicom);
    good.close();
    // 32 bits a voxel: the reader says it cannot read it.
    ImageLayout wide = layout;
    wide.bitsAllocated = 32;
    wide.bitsStored = 32;
    QFile bad(QDir(settings.ScannerDir).filePath(QStringLiteral("bad.dcm")));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write(imageFile(DicomSyntax::ExplicitLittle, wide));
    bad.close();

    const PageList pages = {page(scan(QStringLiteral("cover.jpg"))),
                            page(QStringLiteral("ct.DCM"), QStringLiteral("CT"), QStringList{"(0010,0010) PN"}),
                            page(QStringLiteral("bad.dcm"), QStringLiteral("bad"))};
    EXPECT_EQ(save(pages), SaveOutcome::Saved);
    const ChartFacts facts = chartFacts(chartFolder(12345) + QStringLiteral("/HP_12345_0.pdf"));
    EXPECT_EQ(facts.pages, 1);
    ASSERT_EQ(facts.outlines.size(), 1u);
    EXPECT_EQ(facts.notes, QStringList{QStringLiteral("u:(0010,0010) PN")});
    // The reader's own messages about the file it could not read reach the operator.
    ASSERT_FALSE(feedback.dicomMessages.isEmpty());
    EXPECT_TRUE(feedback.dicomMessages[0].contains(QStringLiteral("32 bits")));
}

TEST_F(Save, WriteInhibitRefusesAnExistingChartWithAnErrorLogLineOnly)
{
    settings.WriteInhibit = true;
    const PageList pages = {page(scan(QStringLiteral("a.jpg"))), page(scan(QStringLiteral("b.jpg")))};
    QDir().mkpath(chartFolder(12345));
    const QString chart = chartFolder(12345) + QStringLiteral("/HP_12345_0.pdf");
    QFile old(chart);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old chart");
    old.close();

    EXPECT_EQ(save(pages), SaveOutcome::OverwriteRefused);
    EXPECT_EQ(feedback.windows, QStringList{QStringLiteral("NotOverwrite: HP_12345_0.pdf")});
    EXPECT_EQ(feedback.errorLog, QStringList{chart + QStringLiteral(" OverWrite Error")});
    EXPECT_TRUE(feedback.saveLog.isEmpty());
    EXPECT_TRUE(feedback.statuses.isEmpty());
    EXPECT_TRUE(rows().isEmpty());
    QFile check(chart);
    ASSERT_TRUE(check.open(QIODevice::ReadOnly));
    EXPECT_EQ(check.readAll(), QByteArray("old chart"));

    // Another volume number is another file, and is saved.
    EXPECT_EQ(save(pages, QStringLiteral("12345"), QStringLiteral("1")), SaveOutcome::Saved);
}

TEST_F(Save, SavingAgainReplacesTheChartAndRecordsItAgain)
{
    REQUIRE_TOOL("qpdf");
    const QString chart = chartFolder(12345) + QStringLiteral("/HP_12345_0.pdf");
    EXPECT_EQ(save({page(scan(QStringLiteral("a.jpg"))), page(scan(QStringLiteral("b.jpg")))}), SaveOutcome::Saved);
    EXPECT_EQ(chartFacts(chart).pages, 1);
    EXPECT_EQ(save({page(QStringLiteral("a.jpg")), page(QStringLiteral("b.jpg")), page(scan(QStringLiteral("c.jpg")))}),
              SaveOutcome::Saved);
    EXPECT_EQ(chartFacts(chart).pages, 2);
    EXPECT_EQ(feedback.saveLog.size(), 2);
    EXPECT_EQ(rows().size(), 2);
    // No temporary file is left beside the chart.
    EXPECT_EQ(filesBelow(chartFolder(12345)), QStringList{QStringLiteral("HP_12345_0.pdf")});
}

TEST_F(Save, WriteDateGivesOneFilePerDay)
{
    settings.WriteDate = true;
    const PageList pages = {page(scan(QStringLiteral("a.jpg"))), page(scan(QStringLiteral("b.jpg")))};
    EXPECT_EQ(save(pages, QStringLiteral("52"), QStringLiteral("0"), {}, saveTime(5)), SaveOutcome::Saved);
    EXPECT_EQ(save(pages, QStringLiteral("52"), QStringLiteral("0"), {}, saveTime(6)), SaveOutcome::Saved);
    EXPECT_EQ(filesBelow(chartFolder(52)), (QStringList{"HP_52_0_2007_3_5.pdf", "HP_52_0_2007_3_6.pdf"}));
}

TEST_F(Save, FolderAndFileThatCannotBeMadeStopWithTheWarningWindow)
{
    const PageList pages = {page(scan(QStringLiteral("a.jpg"))), page(scan(QStringLiteral("b.jpg")))};

    // A file where a level folder should be: the folder cannot be made.
    QFile blocker(settings.Target + QStringLiteral("/00"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_EQ(save(pages), SaveOutcome::FolderNotMade);
    EXPECT_EQ(feedback.windows, QStringList{QStringLiteral("NotMakeFolder: ") + chartFolder(12345)});
    QFile::remove(blocker.fileName());

    // A folder where the chart file should be: it cannot be replaced.
    feedback = RecordingFeedback();
    QDir().mkpath(chartFolder(12345) + QStringLiteral("/HP_12345_0.pdf"));
    EXPECT_EQ(save(pages), SaveOutcome::FileNotReplaceable);
    EXPECT_EQ(feedback.windows, QStringList{QStringLiteral("NotMakeFolder: HP_12345_0.pdf")});

    // A clinic code with a folder separator would file the chart elsewhere.
    feedback = RecordingFeedback();
    settings.HPCode = QStringLiteral("../x");
    EXPECT_EQ(save(pages, QStringLiteral("777")), SaveOutcome::FileNotReplaceable);
    EXPECT_EQ(feedback.windows, QStringList{QStringLiteral("NotMakeFolder: HP../x_777_0.pdf")});

    EXPECT_TRUE(feedback.saveLog.isEmpty());
    EXPECT_TRUE(rows().isEmpty());
    EXPECT_TRUE(filesBelow(settings.Target).isEmpty());
}

TEST_F(Save, TheOldChartStaysUntilTheNewOneIsComplete)
{
    const QString chart = chartFolder(12345) + QStringLiteral("/HP_12345_0.pdf");
    QDir().mkpath(chartFolder(12345));
    QFile old(chart);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old chart");
    old.close();
    auto oldContent = [&] {
        QFile f(chart);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    PageList pages = {page(scan(QStringLiteral("cover.jpg")))};
    for (int i = 0; i < 4; ++i)
        pages.push_back(page(scan(QStringLiteral("p%1.jpg").arg(i), i)));

    // While the pages are written, the chart is the old one and the new one
    // grows under a temporary name that tells what it is.
    QStringList seenWhileWriting;
    feedback.onEvents = [&] {
        if (oldContent() != QByteArray("old chart"))
            seenWhileWriting << QStringLiteral("chart replaced early");
        for (const QString &name : QDir(chartFolder(12345)).entryList(QDir::Files | QDir::Hidden))
            if (name != QStringLiteral("HP_12345_0.pdf"))
                seenWhileWriting << name;
    };
    {
        // A disk that fills up half way through the pages.
        FileSizeLimit limit(30 * 1024);
        ASSERT_TRUE(limit.active());
        EXPECT_EQ(save(pages), SaveOutcome::PdfNotWritten);
    }
    ASSERT_FALSE(seenWhileWriting.isEmpty());
    for (const QString &name : seenWhileWriting)
        EXPECT_TRUE(name.startsWith(QStringLiteral(".HP_12345_0.pdf.part-"))) << name.toStdString();

    EXPECT_TRUE(oldContent() == QByteArray("old chart"));
    EXPECT_EQ(filesBelow(chartFolder(12345)), QStringList{QStringLiteral("HP_12345_0.pdf")});
    ASSERT_EQ(feedback.fileErrors.size(), 1);
    EXPECT_TRUE(feedback.fileErrors[0].startsWith(QStringLiteral("Cannot create file \"") + chart + '"'));
    EXPECT_TRUE(feedback.saveLog.isEmpty());
    EXPECT_TRUE(rows().isEmpty());
    EXPECT_FALSE(feedback.statuses.contains(QStringLiteral("保存しました。")));

    // The same save with room on the disk replaces it.
    feedback = RecordingFeedback();
    EXPECT_EQ(save(pages), SaveOutcome::Saved);
    EXPECT_TRUE(oldContent().startsWith("%PDF-"));
}

// Which files go is the station's to know (its intake took them in); the
// save asks for the clearing once the chart is in place, before the log line,
// and tells which of its pages are not in the chart (the cover left out on
// purpose is not among them).
TEST_F(Save, FolderClearComesOnceTheChartIsInPlace)
{
    settings.FolderClear = true;
    const QString damaged = QDir(settings.ScannerDir).filePath(QStringLiteral("damaged.jpg"));
    {
        QFile f(damaged);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_GT(f.write("\xFF\xD8\xFF not a picture"), 0);
    }
    const PageList pages = {page(scan(QStringLiteral("cover.jpg"))), page(scan(QStringLiteral("p2.jpg"))),
                            page(QStringLiteral("damaged.jpg")), page(QStringLiteral("gone.jpg"))};
    bool chartInPlace = false;
    qsizetype logLines = -1;
    feedback.onClear = [&] {
        chartInPlace = QFileInfo::exists(chartFolder(12345) + QStringLiteral("/HP_12345_0.pdf"));
        logLines = feedback.saveLog.size();
    };
    EXPECT_EQ(save(pages), SaveOutcome::Saved);
    EXPECT_EQ(feedback.clearings, 1);
    EXPECT_EQ(feedback.notFiled,
              QStringList({damaged, QDir(settings.ScannerDir).filePath(QStringLiteral("gone.jpg"))}));
    EXPECT_TRUE(chartInPlace);
    EXPECT_EQ(logLines, 0);
    EXPECT_EQ(feedback.saveLog.size(), 1);
    // The save deletes nothing itself.
    EXPECT_TRUE(QFileInfo::exists(damaged));
    EXPECT_TRUE(QFileInfo::exists(QDir(settings.ScannerDir).filePath(QStringLiteral("p2.jpg"))));

    // Nothing is cleared when the save stops before writing, or when the
    // chart could not be written.
    feedback = RecordingFeedback();
    EXPECT_EQ(save(pages, QStringLiteral("0")), SaveOutcome::PatientNumberError);
    {
        FileSizeLimit limit(1024);
        EXPECT_EQ(save(pages, QStringLiteral("12345"), QStringLiteral("1")), SaveOutcome::PdfNotWritten);
    }
    EXPECT_EQ(feedback.clearings, 0);
}

TEST_F(Save, ATableFailureKeepsThePdfAndTheLogLineAndRepeats)
{
    const PageList pages = {page(scan(QStringLiteral("a.jpg"))), page(scan(QStringLiteral("b.jpg")))};
    table.close(); // as after a failed append: closed until restart
    for (const QString &volume : {QStringLiteral("0"), QStringLiteral("1")}) {
        feedback = RecordingFeedback();
        EXPECT_EQ(save(pages, QStringLiteral("12345"), volume), SaveOutcome::TableFailed);
        EXPECT_EQ(feedback.statuses.last(), QStringLiteral("データベースで障害が発生しました。"));
        EXPECT_EQ(feedback.saveLog.size(), 1);
        EXPECT_TRUE(QFileInfo::exists(chartFolder(12345) + QStringLiteral("/HP_12345_") + volume + QStringLiteral(".pdf")));
    }
}

TEST_F(Save, AChartPathTheTableCannotKeepIsRefusedBeforeAnythingIsWritten)
{
    const PageList pages = {page(scan(QStringLiteral("a.jpg"))), page(scan(QStringLiteral("b.jpg")))};
    const QString shallow = settings.Target;
    settings.Target = root.make(QString(120, QLatin1Char('x')) + QStringLiteral("/") + QString(120, QLatin1Char('y')));
    const QString chart = chartFolder(12345) + QStringLiteral("/HP_12345_0.pdf");
    ASSERT_FALSE(ChartTable::fitsFilePath(chart));
    EXPECT_EQ(save(pages), SaveOutcome::PathTooLong);
    EXPECT_EQ(feedback.statuses, QStringList{filePathTooLongText(chart)});
    EXPECT_TRUE(filesBelow(settings.Target).isEmpty()) << "no folder, no chart";
    EXPECT_TRUE(feedback.saveLog.isEmpty());
    EXPECT_TRUE(table.isOpen());

    // The next save files its chart with its row.
    feedback = RecordingFeedback();
    settings.Target = shallow;
    EXPECT_EQ(save(pages), SaveOutcome::Saved);
    ASSERT_EQ(rows().size(), 1);
    EXPECT_TRUE(rows()[0].contains(chartFolder(12345) + QStringLiteral("/HP_12345_0.pdf")));
}

TEST_F(Save, SettingsChangedDuringTheSaveDoNotReachIt)
{
    const PageList pages = {page(scan(QStringLiteral("a.jpg"))), page(scan(QStringLiteral("b.jpg")))};
    const QString expected = chartFolder(12345) + QStringLiteral("/HP_12345_0.pdf");
    SavePipeline pipeline(settings, folder, table);
    pipeline.setClock([] { return saveTime(); });
    feedback.onEvents = [&] {
        settings.HPCode = QStringLiteral("999");
        settings.Target = root.file(QStringLiteral("nowhere"));
        folder.SetNumber(1); // another window using the folder object
    };
    EXPECT_EQ(pipeline.run({QStringLiteral("12345"), QStringLiteral("0"), pages, {}}, feedback), SaveOutcome::Saved);
    EXPECT_EQ(pipeline.chartPath(), expected);
    EXPECT_TRUE(QFileInfo::exists(expected));
    EXPECT_EQ(rows().size(), 1);
    EXPECT_TRUE(rows()[0].contains(pipeline.chartPath()));
}
