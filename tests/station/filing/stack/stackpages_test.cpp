// Cutting a stack at its cover sheets: the split over what reading found
// (a table of stacks), the blank-page test on rendered pages, and the
// parallel reading keeping page order.

#include "filing/stack/pagepreparation.h"
#include "filing/stack/stackpages.h"

#include "qrsymbols.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QPainter>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

using namespace vexa;

namespace {

// A stack written as one letter a page: C<text> a cover with that symbol
// text (up to the next blank), s a cover whose symbol was seen but not read,
// p a page, b a blank page, x an unreadable page.
struct Stack {
    PageList pages;
    std::vector<PageLook> looks;
};

Stack stackOf(const std::string &pattern)
{
    Stack stack;
    for (size_t i = 0; i < pattern.size(); ++i) {
        PageLook look;
        const char c = pattern[i];
        if (c == ' ')
            continue;
        if (c == 'C') {
            const size_t end = pattern.find(' ', i);
            look.symbol = QString::fromStdString(pattern.substr(i + 1, end - i - 1));
            i = end;
        } else if (c == 's') {
            look.symbolSeen = true;
        } else if (c == 'b') {
            look.blank = true;
        } else if (c == 'x') {
            look.readable = false;
        }
        APageList page;
        page.file = QStringLiteral("p%1.jpg").arg(stack.pages.size());
        stack.pages.push_back(page);
        stack.looks.push_back(look);
    }
    return stack;
}

// A plan as text: each group "patient:[pages]" with "(blank pages)" and
// "!" when it goes to review.
std::string planText(const StackPlan &plan)
{
    std::string out;
    for (const StackGroup &group : plan.groups) {
        if (!out.empty())
            out += ' ';
        out += std::to_string(group.patient) + ":[";
        for (size_t k = 0; k < group.pages.size(); ++k)
            out += (k ? "," : "") + std::to_string(group.pages[k]);
        out += ']';
        if (!group.blankPages.empty()) {
            out += '(';
            for (size_t k = 0; k < group.blankPages.size(); ++k)
                out += (k ? "," : "") + std::to_string(group.blankPages[k]);
            out += ')';
        }
        if (!group.ready())
            out += '!';
    }
    return out;
}

TEST(SplitStack, CutsAtEachCoverAndSendsWhatCannotBeFiledToReview)
{
    struct Case {
        const char *stack;
        bool leaveOutBlank;
        const char *plan;
    } cases[] = {
        {"", false, ""},
        {"C12 p p C34 p", false, "12:[0,1,2] 34:[3,4]"},
        // Pages before the first cover, and a stack without any cover.
        {"p p C12 p", false, "0:[0,1]! 12:[2,3]"},
        {"p p p", false, "0:[0,1,2]!"},
        // A cover alone is a chart (the save decides whether it files one).
        {"C12 C34 p", false, "12:[0] 34:[1,2]"},
        // Another clinic's symbol, numbers out of range: a chart for review,
        // never joined to the chart before it.
        {"C12 p CABC-9 p C34 p", false, "12:[0,1] 0:[2,3]! 34:[4,5]"},
        {"C0 p", false, "0:[0,1]!"},
        {"C100000000 p", false, "0:[0,1]!"},
        {"C99999999 p", false, "99999999:[0,1]"},
        {"C0042 p", false, "42:[0,1]"},
        // The same patient twice is two charts.
        {"C12 p C12 p", false, "12:[0,1] 12:[2,3]"},
        // A symbol seen but not read starts a chart for review: its pages
        // are never filed under the cover before it.
        {"C12 p s p C34 p", false, "12:[0,1] 0:[2,3]! 34:[4,5]"},
        {"s p", false, "0:[0,1]!"},
        // An unreadable page might be a cover: its chart is not filed.
        {"C12 p x p C34 p", false, "12:[0,1,2,3]! 34:[4,5]"},
        {"x C34 p", false, "0:[0]! 34:[1,2]"},
        // Blank pages: kept unless asked, left out of charts when asked,
        // never taken for covers; before the first cover they go with it.
        {"C12 p b p b", false, "12:[0,1,2,3,4]"},
        {"C12 p b p b C34 b", true, "12:[0,1,3](2,4) 34:[5](6)"},
        {"b p C12 p", true, "0:[0,1]! 12:[2,3]"},
    };
    for (const Case &c : cases) {
        const Stack stack = stackOf(c.stack);
        const StackPlan plan = splitStack(stack.pages, stack.looks, {c.leaveOutBlank});
        EXPECT_EQ(planText(plan), c.plan) << "stack \"" << c.stack << "\"";
        EXPECT_EQ(plan.pages.size(), stack.pages.size());
    }
}

TEST(SplitStack, ReviewReasonsSayWhy)
{
    const Stack stack = stackOf("p CABC p C12 x s p");
    const StackPlan plan = splitStack(stack.pages, stack.looks, {});
    ASSERT_EQ(plan.groups.size(), 4u);
    EXPECT_EQ(plan.groups[3].reviewReason, QStringLiteral("表紙の記号を読めません。"));
    EXPECT_EQ(plan.groups[3].cover, QString()) << "a cover whose number is to be typed";
    EXPECT_EQ(plan.groups[0].reviewReason, QStringLiteral("最初の表紙より前のページです。"));
    EXPECT_EQ(plan.groups[1].reviewReason, QStringLiteral("表紙の記号「ABC」は患者番号ではありません。"));
    EXPECT_EQ(plan.groups[1].cover, QStringLiteral("ABC"));
    EXPECT_EQ(plan.groups[2].reviewReason, QStringLiteral("読み込めないページがあります（p4.jpg）。"));
}

// An A4 page at 100 dpi as a scanner gives it: paper of a shade, noise on
// every pixel, a few grains of dust and a grey shadow along one edge.
QImage scannedPaper(int shade, unsigned seed)
{
    QImage page(827, 1169, QImage::Format_Grayscale8);
    QRandomGenerator random(seed);
    for (int y = 0; y < page.height(); ++y) {
        uchar *row = page.scanLine(y);
        for (int x = 0; x < page.width(); ++x)
            row[x] = uchar(std::clamp(shade + int(random.bounded(25)) - 12, 0, 255));
    }
    QPainter painter(&page);
    painter.fillRect(0, 0, 12, page.height(), QColor(90, 90, 90));
    for (int grain = 0; grain < 12; ++grain)
        painter.fillRect(int(random.bounded(page.width())), int(random.bounded(page.height())), 2, 2, Qt::black);
    return page;
}

TEST(BlankPage, NoiseShadeAndDustAreBlankWritingIsNot)
{
    EXPECT_TRUE(isBlankPage(scannedPaper(245, 1)));
    EXPECT_TRUE(isBlankPage(scannedPaper(200, 2))) << "recycled grey paper";

    // One short word in the middle of the page.
    QImage word = scannedPaper(245, 3);
    {
        QPainter painter(&word);
        QFont font = painter.font();
        font.setPixelSize(28);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(340, 600, QStringLiteral("確認済"));
    }
    EXPECT_FALSE(isBlankPage(word));

    // A thin pen line across the page.
    QImage line = scannedPaper(245, 4);
    {
        QPainter painter(&line);
        painter.setPen(QPen(Qt::black, 1));
        painter.drawLine(100, 500, 700, 500);
    }
    EXPECT_FALSE(isBlankPage(line));

    EXPECT_FALSE(isBlankPage(QImage())) << "no page is not a blank page";
}

// The smallest module a cover can be printed with: two panel dots of the
// cover layout, replicated into whole dots of a 300-dpi printer (three each),
// six printer dots, 0.508 mm. Printers of other densities print it larger.
constexpr double kSmallestModuleMm = 6 * 25.4 / 300;

// An A4 scan at `dpi` holding a line of text and the cover symbol of
// `content` at its smallest module, turned a little and blurred as a scanner
// sees it, with its top-left corner at (x, y) in millimetres; saved as a
// JPEG file at `path`.
// With `soiled`, the modules of the symbol's lower right quarter (its data,
// away from the finder patterns) are turned over, past what the error
// correction can mend, as a stain or a tear leaves a cover.
void writeCoverScan(const QString &path, int dpi, double xMm, double yMm, const QByteArray &content,
                    bool soiled = false)
{
    const double perMm = dpi / 25.4;
    vexa::TPlaneBoolean matrix = qrtest::QrencodeMatrix({"-l", "M"}, content);
    ASSERT_GT(matrix.Width(), 0) << "qrencode made no symbol";
    if (soiled) {
        // Inside the quiet zone's frame: the matrix holds the symbol's modules only.
        for (int x = matrix.Width() / 2; x < matrix.Width() - 1; ++x)
            for (int y = matrix.Height() / 2; y < matrix.Height() - 1; ++y)
                matrix.Set(x, y, matrix.Get(x, y) ? 0 : 1);
    }
    const QImage symbol = qrtest::Blurred(qrtest::Drawn(matrix, kSmallestModuleMm * perMm, 1.5), 0.07 * perMm);
    QImage page(int(std::lround(210 * perMm)), int(std::lround(297 * perMm)), QImage::Format_RGB32);
    page.fill(QColor(246, 244, 238));
    QPainter painter(&page);
    QFont font = painter.font();
    font.setPixelSize(int(5 * perMm));
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(QPointF(20 * perMm, 150 * perMm), QStringLiteral("カルテ表紙  ") + QString::fromUtf8(content));
    painter.drawImage(QPointF(xMm * perMm, yMm * perMm), symbol);
    painter.end();
    ASSERT_TRUE(page.save(path, "JPEG", 85));
}

TEST(ReadPageLook, FindsCoversPrintedAtTheSmallestModuleOnScansOfEveryUsualDensity)
{
    // A 300-dpi scan is searched at half size, a 200-dpi one whole; the
    // symbol near the top, in a far corner, and near the bottom edge.
    struct Case {
        int dpi;
        double xMm, yMm;
        const char *content;
    };
    const Case cases[] = {
        {300, 20, 20, "12345678"}, {300, 175, 262, "52"}, {300, 100, 270, "99999999"},
        {200, 20, 20, "12345678"}, {200, 175, 262, "52"}, {150, 100, 270, "77"},
    };
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.dpi << " dpi, at " << c.xMm << "," << c.yMm << " mm");
        const QString path = folder.filePath(QStringLiteral("cover.jpg"));
        ASSERT_NO_FATAL_FAILURE(writeCoverScan(path, c.dpi, c.xMm, c.yMm, c.content));
        APageList page;
        page.file = path;
        const PageLook look = readPageLook(page, {});
        EXPECT_TRUE(look.readable);
        EXPECT_EQ(look.symbol, QString::fromLatin1(c.content));
    }
}

// A soiled cover is told from a page without a symbol: its finder patterns
// are there though nothing can be read, at either density.
TEST(ReadPageLook, ACoverWhoseSymbolCannotBeReadIsSeen)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    for (const int dpi : {300, 200}) {
        SCOPED_TRACE(testing::Message() << dpi << " dpi");
        const QString path = folder.filePath(QStringLiteral("soiled.jpg"));
        ASSERT_NO_FATAL_FAILURE(writeCoverScan(path, dpi, 20, 20, "12345678", true));
        APageList page;
        page.file = path;
        const PageLook look = readPageLook(page, {});
        EXPECT_TRUE(look.readable);
        EXPECT_FALSE(look.symbol.has_value()) << look.symbol.value_or(QString()).toStdString();
        EXPECT_TRUE(look.symbolSeen);
    }
}

TEST(ReadPageLook, APageWithoutSymbolIsNoCoverAndIsToldBlankOrNot)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // A4 at 300 dpi, read at half size: an empty page and a written one.
    QImage paper(2480, 3508, QImage::Format_RGB32);
    paper.fill(QColor(246, 244, 238));
    ASSERT_TRUE(paper.save(folder.filePath(QStringLiteral("blank.jpg")), "JPEG", 85));
    {
        QPainter painter(&paper);
        QFont font = painter.font();
        font.setPixelSize(60);
        painter.setFont(font);
        painter.setPen(Qt::black);
        for (int line = 0; line < 30; ++line)
            painter.drawText(200, 300 + line * 100, QStringLiteral("所見 □■□ 経過良好 %1").arg(line));
    }
    ASSERT_TRUE(paper.save(folder.filePath(QStringLiteral("written.jpg")), "JPEG", 85));
    LookOptions options;
    options.scannerDir = folder.path();
    options.blankTest = true;
    for (const auto &[name, blank] : {std::pair{"blank.jpg", true}, std::pair{"written.jpg", false}}) {
        SCOPED_TRACE(name);
        APageList page;
        page.file = QString::fromLatin1(name);
        const PageLook look = readPageLook(page, options);
        EXPECT_TRUE(look.readable);
        EXPECT_FALSE(look.symbol.has_value());
        EXPECT_FALSE(look.symbolSeen);
        EXPECT_EQ(look.blank, blank);
    }
    // A file that is no JPEG past its first bytes cannot be read.
    QFile broken(folder.filePath(QStringLiteral("broken.jpg")));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write(QByteArray("\xff\xd8\xff\xe0") + QByteArray(4000, 'x'));
    broken.close();
    APageList page;
    page.file = broken.fileName();
    EXPECT_FALSE(readPageLook(page, options).readable);
}

// A run reads each page once for its look and its chart: what that finds
// is what readPageLook finds (a 300-dpi scan is then searched as its save
// decodes it, at three eighths; a 200-dpi one is read again for its look),
// and the page kept ready is the one preparePage makes.
TEST(LookAndPreparePages, OneReadingLooksAsReadPageLookAndPreparesAsTheSave)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const auto path = [&](const char *name) { return folder.filePath(QString::fromLatin1(name)); };
    ASSERT_NO_FATAL_FAILURE(writeCoverScan(path("a.jpg"), 300, 20, 20, "12345678"));
    ASSERT_NO_FATAL_FAILURE(writeCoverScan(path("b.jpg"), 300, 175, 262, "52"));
    ASSERT_NO_FATAL_FAILURE(writeCoverScan(path("c.jpg"), 300, 100, 270, "99999999"));
    ASSERT_NO_FATAL_FAILURE(writeCoverScan(path("d.jpg"), 300, 20, 20, "12345678", true));
    ASSERT_NO_FATAL_FAILURE(writeCoverScan(path("e.jpg"), 200, 175, 262, "52"));
    QImage paper(2480, 3508, QImage::Format_RGB32);
    paper.fill(QColor(246, 244, 238));
    ASSERT_TRUE(paper.save(path("f.jpg"), "JPEG", 85));
    {
        QPainter painter(&paper);
        QFont font = painter.font();
        font.setPixelSize(60);
        painter.setFont(font);
        for (int line = 0; line < 30; ++line)
            painter.drawText(200, 300 + line * 100, QStringLiteral("所見 □■□ 経過良好 %1").arg(line));
    }
    ASSERT_TRUE(paper.save(path("g.png"), "PNG"));
    QFile broken(path("h.jpg"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write(QByteArray("\xff\xd8\xff\xe0") + QByteArray(4000, 'x'));
    broken.close();

    PageList pages;
    for (const char *name : {"a.jpg", "b.jpg", "c.jpg", "d.jpg", "e.jpg", "f.jpg", "g.png", "h.jpg"}) {
        APageList page;
        page.file = QString::fromLatin1(name);
        pages.push_back(page);
    }
    LookOptions options;
    options.scannerDir = folder.path();
    options.blankTest = true;
    const pdf::PageForm form{QSize(634, 934), false, 80};
    ReadyPages ready(form);
    const std::vector<PageLook> looks = lookAndPreparePages(pages, options, ready);
    ASSERT_EQ(looks.size(), pages.size());
    const std::vector<std::optional<QString>> symbols{
        QStringLiteral("12345678"), QStringLiteral("52"), QStringLiteral("99999999"), std::nullopt,
        QStringLiteral("52"), std::nullopt, std::nullopt, std::nullopt};
    for (size_t i = 0; i < pages.size(); ++i) {
        SCOPED_TRACE(pages[i].file.toStdString());
        const PageLook alone = readPageLook(pages[i], options);
        EXPECT_EQ(looks[i].readable, alone.readable);
        EXPECT_EQ(looks[i].symbol, alone.symbol);
        EXPECT_EQ(looks[i].symbol, symbols[i]);
        EXPECT_EQ(looks[i].symbolSeen, alone.symbolSeen);
        EXPECT_EQ(looks[i].blank, alone.blank);
        const std::optional<pdf::PreparedPage> kept = ready.take(int(i));
        ASSERT_TRUE(kept.has_value()) << "every page but a DICOM page is kept ready";
        const pdf::PreparedPage direct = pdf::preparePage(folder.filePath(pages[i].file), 0, form, {});
        EXPECT_EQ(kept->refusal, direct.refusal);
        EXPECT_EQ(kept->size, direct.size);
        EXPECT_TRUE(kept->jpeg == direct.jpeg);
    }
    EXPECT_TRUE(looks[3].symbolSeen) << "the soiled cover is seen";
    EXPECT_TRUE(looks[5].blank);
    EXPECT_FALSE(looks[6].blank);
    EXPECT_FALSE(looks[7].readable);
    EXPECT_FALSE(ready.take(0).has_value()) << "a page is handed over once";
}

TEST(ReadyPages, PagesPastTheBoundAreNotKept)
{
    ReadyPages ready(pdf::PageForm{QSize(634, 934), false, 80}, 1000);
    for (int i = 0; i < 4; ++i) {
        pdf::PreparedPage page;
        page.jpeg = QByteArray(400, char('a' + i));
        ready.keep(i, page);
    }
    EXPECT_TRUE(ready.holds(0));
    EXPECT_TRUE(ready.holds(1));
    EXPECT_FALSE(ready.holds(2)) << "the third page would pass the bound";
    // A page taken frees its bytes for the next.
    ASSERT_TRUE(ready.take(0).has_value());
    pdf::PreparedPage late;
    late.jpeg = QByteArray(400, 'z');
    ready.keep(3, late);
    EXPECT_TRUE(ready.holds(3));
}

TEST(LookAtPages, AnswersComeInPageOrderWhateverFinishesFirst)
{
    PageList pages(40);
    for (size_t i = 0; i < pages.size(); ++i)
        pages[i].file = QString::number(i);
    std::atomic<int> running{0}, most{0};
    const auto looker = [&](const APageList &page) {
        const int now = ++running;
        most = std::max(most.load(), now);
        // Early pages take longest, so they finish last.
        std::this_thread::sleep_for(std::chrono::milliseconds(40 - page.file.toInt()));
        --running;
        PageLook look;
        look.symbol = page.file;
        return look;
    };
    const std::vector<PageLook> looks = lookAtPages(pages, looker, 3);
    ASSERT_EQ(looks.size(), pages.size());
    for (size_t i = 0; i < looks.size(); ++i)
        EXPECT_EQ(looks[i].symbol, QString::number(i));
    EXPECT_GT(most.load(), 1) << "the pages were read one at a time";
    EXPECT_TRUE(lookAtPages({}, looker, 0).empty());
}

} // namespace
