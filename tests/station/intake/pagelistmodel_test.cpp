// The page list model with plain files and no window: the selected page
// after moves, deletions, a rebuild and a clear; the refusals while busy; a
// page's DICOM text read together with its thumbnail.
#include "../dicom/dicombuilder.h"
#include "dicom/dicomimage.h"
#include "intake/pagelistmodel.h"
#include "pageimage/pagelimits.h"
#include "settings/registory.h"
#include "support/multipagefiles.h"
#include "support/tempfolder.h"

#include <QFile>
#include <QIcon>
#include <QImage>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace vexa;
using vexa::test::TempFolder;

namespace {

const QStringList kNames = {"1.png", "2.png", "3.png", "4.png", "5.png"};

class PageListModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        settings.ScannerDir = scan.path();
        for (int i = 0; i < int(kNames.size()); ++i) {
            QImage page(300, 200, QImage::Format_RGB32);
            page.fill(QColor::fromHsv(i * 60, 255, 255));
            ASSERT_TRUE(page.save(scan.file(kNames[i]), "PNG"));
        }
    }

    // Five pages, each named by its bookmark, with the given row selected.
    void fill(int selected)
    {
        model.clear();
        for (const QString &name : kNames)
            model.appendPage(name, scan.path());
        for (int i = 0; i < model.rowCount(); ++i)
            model.renamePage(i, kNames[i]);
        model.selectPage(selected);
    }

    QStringList files() const
    {
        QStringList l;
        for (const APageList &p : model.pages())
            l << p.file;
        return l;
    }

    // Row i shows page i: its bookmark and its own thumbnail.
    void expectRowsShowTheirPages()
    {
        ASSERT_EQ(model.rowCount(), int(model.pages().size()));
        for (int i = 0; i < model.rowCount(); ++i) {
            const APageList &page = model.pages()[size_t(i)];
            const QModelIndex index = model.index(i);
            EXPECT_EQ(index.data(Qt::DisplayRole).toString(), page.bookmark) << i;
            const QIcon icon = qvariant_cast<QIcon>(index.data(Qt::DecorationRole));
            ASSERT_GE(page.thumbnailIndex, 0) << i;
            EXPECT_EQ(icon.cacheKey(), model.thumbnails().icon(page.thumbnailIndex).cacheKey()) << i;
        }
    }

    TempFolder scan;
    TRegistory settings;
    TDicomImage dicom;
    PageListModel model{settings, dicom};
};

} // namespace

// The selected row stays where it was through a move (the rows show their
// new pages); after a deletion the page that followed is selected, none
// after the last. Refused operations change neither pages nor selection.
TEST_F(PageListModelTest, SelectionAfterMovesAndDeletions)
{
    enum class Op { Move, Delete };
    struct Case {
        const char *name;
        int selected;
        Op op;
        int a, b;
        bool done;
        QStringList result;
        int selectedAfter;
    };
    const Case cases[] = {
        {"move down", 4, Op::Move, 1, 3, true, {"1.png", "3.png", "2.png", "4.png", "5.png"}, 4},
        {"move up onto the selected row", 1, Op::Move, 3, 1, true, {"1.png", "4.png", "2.png", "3.png", "5.png"}, 1},
        {"move to the end", 4, Op::Move, 1, -1, true, {"1.png", "3.png", "4.png", "5.png", "2.png"}, 4},
        {"drop on itself", 2, Op::Move, 2, 2, false, kNames, 2},
        {"move from nowhere", 2, Op::Move, 5, 0, false, kNames, 2},
        {"delete in the middle", 1, Op::Delete, 1, 0, true, {"1.png", "3.png", "4.png", "5.png"}, 1},
        {"delete the last", 4, Op::Delete, 4, 0, true, {"1.png", "2.png", "3.png", "4.png"}, -1},
        {"delete past the end", 3, Op::Delete, 5, 0, false, kNames, 3},
        {"delete nothing selected", -1, Op::Delete, -1, 0, false, kNames, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        fill(c.selected);
        ASSERT_EQ(model.selectedPage(), c.selected);
        const bool done = c.op == Op::Move ? model.movePage(c.a, c.b) : model.deletePage(c.a);
        EXPECT_EQ(done, c.done);
        EXPECT_EQ(files(), c.result);
        EXPECT_EQ(model.selectedPage(), c.selectedAfter);
        expectRowsShowTheirPages();
    }
}

// While busy (a rebuild, a save, the page editor) nothing the operator asks
// for changes the list; afterwards everything works again.
TEST_F(PageListModelTest, ABusyListRefusesEveryChange)
{
    fill(2);
    {
        PageListBusyScope busy(model);
        EXPECT_FALSE(model.movePage(0, 3));
        EXPECT_FALSE(model.deletePage(2));
        EXPECT_FALSE(model.renamePage(0, "typed"));
        EXPECT_FALSE(model.rebuild());
    }
    EXPECT_FALSE(model.busy());
    EXPECT_EQ(files(), kNames);
    EXPECT_EQ(model.pages()[0].bookmark, "1.png");
    EXPECT_EQ(model.selectedPage(), 2);
    EXPECT_TRUE(model.renamePage(0, "typed"));
    EXPECT_EQ(model.pages()[0].bookmark, "typed");
}

// A rebuild makes every thumbnail anew at the size the settings give now and
// keeps the selected page; clearing leaves no page, no thumbnail and no
// selection, at the new size as well.
TEST_F(PageListModelTest, RebuildKeepsTheSelectionAndClearDropsIt)
{
    fill(3);
    QSignalSpy resets(&model, &PageListModel::thumbnailsReset);
    QSignalSpy shown(&model, &PageListModel::pageShown);
    settings.ImSize = 2;
    settings.ThumbStrech = true;
    ASSERT_TRUE(model.rebuild());
    EXPECT_FALSE(model.busy());
    EXPECT_EQ(model.selectedPage(), 3);
    ASSERT_EQ(resets.size(), 1);
    EXPECT_EQ(resets[0][0].toInt(), 128);
    EXPECT_EQ(shown.size(), 5);
    EXPECT_EQ(model.thumbnails().count(), 5);
    EXPECT_EQ(files(), kNames);
    expectRowsShowTheirPages();
    for (const APageList &page : model.pages()) {
        const QImage square = model.thumbnails().image(page.thumbnailIndex);
        ASSERT_EQ(square.size(), QSize(128, 128));
        EXPECT_NE(square.pixelColor(64, 2), QColor(Qt::white)) << "stretched over the whole square";
    }

    settings.ImSize = 4;
    model.clear();
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(model.selectedPage(), -1);
    EXPECT_EQ(model.thumbnails().count(), 0);
    EXPECT_EQ(model.thumbnails().side(), 192);
    EXPECT_FALSE(model.rebuild()); // nothing to rebuild
}

// The DICOM text comes from the same reading as the thumbnail: with the
// page it belongs to, when the settings want it, also for a page whose
// frame could not be drawn; the reader's messages come with it.
TEST_F(PageListModelTest, NoteLinesComeWithTheThumbnail)
{
    using namespace vexa::test;
    scan.write("a.dcm", namedGreyPage("FIRST^PATIENT", kExplicitLittleUid));
    scan.write("b.DCM", namedGreyPage("SECOND^PATIENT", kExplicitLittleUid));
    // Declared compressed: the header is walked, the frame not drawn by our reader alone.
    scan.write("c.dcm", namedGreyPage("THIRD^PATIENT", kRleUid));
    scan.write("d.dcm", "DICM and nothing more");

    struct Case {
        const char *file;
        bool dicomText;
        const char *noteHas; // nullptr: no note lines
        bool thumbnail;
    };
    const Case cases[] = {
        {"a.dcm", true, "FIRST.PATIENT", true},
        {"b.DCM", true, "SECOND.PATIENT", true},
        {"a.dcm", false, nullptr, true},
        {"c.dcm", true, "THIRD.PATIENT", false},
        {"d.dcm", true, nullptr, false},
        {"1.png", true, nullptr, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.file << " text " << c.dicomText);
        settings.DicomText = c.dicomText;
        const PageThumbnail made = makePageThumbnail(c.file, settings, dicom);
        EXPECT_EQ(!made.square.isNull(), c.thumbnail);
        if (!c.noteHas) {
            EXPECT_FALSE(made.noteLines);
            continue;
        }
        ASSERT_TRUE(made.noteLines);
        const QString notes = made.noteLines->join('\n');
        EXPECT_TRUE(notes.contains(c.noteHas)) << notes.toStdString();
        for (const char *other : {"FIRST.PATIENT", "SECOND.PATIENT", "THIRD.PATIENT"}) {
            if (QByteArray(other) != c.noteHas) {
                EXPECT_FALSE(notes.contains(other)) << other;
            }
        }
    }

    // Taken into the list: each page keeps its own text, and what the reader
    // had to say about the broken file reaches the operator.
    settings.DicomText = true;
    const QStringList expectedMessages = makePageThumbnail("d.dcm", settings, dicom).messages;
    ASSERT_FALSE(expectedMessages.isEmpty());
    QSignalSpy messages(&model, &PageListModel::readerMessage);
    for (const char *file : {"a.dcm", "d.dcm", "b.DCM"})
        model.appendPage(file, scan.path());
    ASSERT_EQ(model.pages().size(), 3u);
    ASSERT_TRUE(model.pages()[0].noteLines);
    EXPECT_TRUE(model.pages()[0].noteLines->join('\n').contains("FIRST.PATIENT"));
    EXPECT_FALSE(model.pages()[1].noteLines);
    EXPECT_EQ(model.pages()[1].thumbnailIndex, -1);
    ASSERT_TRUE(model.pages()[2].noteLines);
    EXPECT_TRUE(model.pages()[2].noteLines->join('\n').contains("SECOND.PATIENT"));
    QStringList reported;
    for (const QList<QVariant> &signal : messages)
        reported << signal[0].toString();
    EXPECT_EQ(reported, expectedMessages);
}

// Clearing after a save treats a multi-page file as one file: it goes only
// when no page of it was left out of the chart (a page the save could not
// place counts, also one that could not be read, since the file's other
// pages could); a file none of whose pages could be read goes as before.
TEST_F(PageListModelTest, ClearingKeepsAMultiPageFileWithAPageLeftOut)
{
    using vexa::test::solidPage;
    const std::vector<QImage> pages = {solidPage(Qt::red), solidPage(Qt::blue), solidPage(Qt::green)};
    ASSERT_TRUE(vexa::test::writeTiffPages(scan.file("whole.tif"), pages));
    ASSERT_TRUE(vexa::test::writeTiffPages(scan.file("damaged.tif"), pages, 1));
    ASSERT_TRUE(vexa::test::writeTiffPages(scan.file("late.tif"), pages));
    scan.write("broken.pdf", "%PDF-1.4\nnothing\n");
    model.takeIn({"whole.tif", "damaged.tif", "late.tif", "broken.pdf"}, scan.path(), true);
    ASSERT_EQ(model.pages().size(), 10u);
    EXPECT_EQ(model.pages()[4].thumbnailIndex, -1); // damaged.tif's second image
    EXPECT_EQ(model.pages()[9].thumbnailIndex, -1); // broken.pdf

    // What the save reports for the pages it could not place: damaged.tif's
    // broken image, late.tif's last (say its disk went away), broken.pdf.
    const QStringList notFiled = {scan.file("damaged.tif"), scan.file("late.tif"), scan.file("broken.pdf")};
    model.deleteTakenIn(notFiled, [](const QString &) { return true; });
    EXPECT_FALSE(QFile::exists(scan.file("whole.tif")));
    EXPECT_TRUE(QFile::exists(scan.file("damaged.tif")));
    EXPECT_TRUE(QFile::exists(scan.file("late.tif")));
    EXPECT_FALSE(QFile::exists(scan.file("broken.pdf")));
}

// A file of more pages than the station takes gives its first ones, and
// the operator is told.
TEST_F(PageListModelTest, AFileBeyondThePageBoundGivesItsFirstPages)
{
    std::vector<QImage> pages(size_t(kMaxFilePages) + 1, vexa::test::solidPage(Qt::red, 2, 2));
    ASSERT_TRUE(vexa::test::writeTiffPages(scan.file("long.tif"), pages));
    QSignalSpy messages(&model, &PageListModel::readerMessage);
    model.appendPage("long.tif", scan.path());
    ASSERT_EQ(model.pages().size(), size_t(kMaxFilePages));
    EXPECT_EQ(model.pages().back().pageInFile, kMaxFilePages - 1);
    EXPECT_GE(model.pages().back().thumbnailIndex, 0);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0][0].toString(), QStringLiteral("ファイル \"%1\" は1000ページを超えるため、初めの1000ページだけを読み込みました。")
                                             .arg(scan.file("long.tif")));
}

// A page record taken in as it is (a chart of a stack checked in the page
// list): one row for its own page of a multi-page file, with that page's
// thumbnail, its bookmark and its notes kept, and its file remembered for
// clearing.
TEST_F(PageListModelTest, ARecordTakenInShowsItsOwnPageOfTheFile)
{
    using vexa::test::solidPage;
    ASSERT_TRUE(vexa::test::writeTiffPages(scan.file("stack.tif"), {solidPage(Qt::red), solidPage(Qt::blue)}));
    APageList record;
    record.file = scan.file("stack.tif");
    record.pageInFile = 1;
    record.bookmark = QStringLiteral("紹介状");
    record.noteLines = QStringList{QStringLiteral("見本")};
    model.appendRecord(record);

    ASSERT_EQ(model.rowCount(), 1);
    const APageList &listed = model.pages()[0];
    EXPECT_EQ(listed.pageInFile, 1);
    EXPECT_EQ(listed.bookmark, record.bookmark);
    EXPECT_EQ(listed.noteLines, record.noteLines);
    ASSERT_GE(listed.thumbnailIndex, 0);
    const QImage shown = model.thumbnails().icon(listed.thumbnailIndex).pixmap(model.thumbnails().side()).toImage();
    const QRgb centre = shown.pixel(shown.width() / 2, shown.height() / 2);
    EXPECT_GT(qBlue(centre), 200) << "the file's first page is shown";
    EXPECT_LT(qRed(centre), 60);

    model.deleteTakenIn({}, [](const QString &) { return true; });
    EXPECT_FALSE(QFile::exists(scan.file("stack.tif")));
}
