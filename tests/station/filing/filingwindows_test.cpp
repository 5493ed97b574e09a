// The save settings dialog's checks and what it takes over, the log
// settings dialog's label cutting, and the warning windows' texts.

#include "filing/filingwindows.h"
#include "settings/registory.h"
#include "support/qtprint.h"
#include "support/tempfolder.h"
#include "text/cp932.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>

#include <gtest/gtest.h>

using namespace vexa;
using vexa::test::TempFolder;

namespace {

class PdfOutSetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        settings.Target = base.path();
        // Filling the dialog here starts every test from settings whose base folder exists, so an
        // unedited dialog passes the base folder check.
        dialog.loadFrom(settings);
    }
    // "設定" with the dialog as it is: the status text ("" when it closed with OK).
    QString press()
    {
        // Setting the result to Rejected first means an Accepted result can only come from this
        // Button2Click, not from an earlier press; when the checks fail, the status bar's message
        // is returned instead.
        dialog.setResult(QDialog::Rejected);
        dialog.Button2Click();
        return dialog.result() == QDialog::Accepted ? QString() : dialog.StatusBar1->currentMessage();
    }
    TempFolder base;
    TRegistory settings;
    TPdfOutSet dialog;
};

} // namespace

TEST_F(PdfOutSetTest, ShowsTheSettingsAndTakesEveryValueOver)
{
    settings.L2Front = QStringLiteral("K");
    settings.HPCode = QStringLiteral("0001");
    settings.FirstPage = true;
    // The quality box clamps this value and shows 50, as checked below.
    settings.Quality = 30; // out of the box's range
    settings.PdfPageHeight = 1200;
    settings.PdfPageWidth = 900;
    // Text typed before loadFrom must be replaced by the loaded height.
    dialog.Edit1->setText(QStringLiteral("left from before"));
    dialog.loadFrom(settings);
    EXPECT_EQ(dialog.PdfSetPathDisp->text(), base.path());
    EXPECT_EQ(dialog.L2F->text(), QStringLiteral("K"));
    EXPECT_EQ(dialog.Edit1->text(), QStringLiteral("1200"));
    EXPECT_EQ(dialog.Edit2->text(), QStringLiteral("900"));
    EXPECT_EQ(dialog.QualitySpin->value(), 50);

    TempFolder other;
    dialog.PdfSetPathDisp->setText(other.path());
    dialog.L4B->setText(QStringLiteral("号"));
    dialog.ScanClrCheck->setChecked(true);
    dialog.WriteProtectChk->setChecked(true);
    dialog.WriteDateChk->setChecked(true);
    dialog.StretchCheck->setChecked(true);
    dialog.FirstPageOutCheck->setChecked(false);
    dialog.HPCodeEdit->setText(QStringLiteral("77"));
    dialog.QualitySpin->setValue(95);
    // The stored height of 1000 and width of 700 below are what this button puts in the two size
    // boxes.
    dialog.Button3Click(); // the standard page size
    // The checks must pass and the dialog accept before storeTo is called.
    EXPECT_EQ(press(), QString());
    dialog.storeTo(settings);
    EXPECT_EQ(settings.Target, other.path());
    // L2F was not edited, so storeTo keeps the loaded "K".
    EXPECT_EQ(settings.L2Front, QStringLiteral("K"));
    EXPECT_EQ(settings.L4Back, QStringLiteral("号"));
    EXPECT_TRUE(settings.FolderClear);
    EXPECT_TRUE(settings.WriteInhibit);
    EXPECT_TRUE(settings.WriteDate);
    EXPECT_TRUE(settings.Stretch);
    EXPECT_FALSE(settings.FirstPage);
    EXPECT_EQ(settings.HPCode, QStringLiteral("77"));
    EXPECT_EQ(settings.Quality, 95);
    EXPECT_EQ(settings.PdfPageHeight, 1000);
    EXPECT_EQ(settings.PdfPageWidth, 700);
}

TEST_F(PdfOutSetTest, ChecksInOrderAndStaysOpenOnTheFirstFailure)
{
    // Each あ takes two bytes in the code page, so six of them exceed the ten-byte limit and five
    // fill it exactly.
    const QString sixWide = QStringLiteral("ああああああ"); // 12 bytes
    const QString fiveWide = QStringLiteral("あああああ");  // 10 bytes
    // Each case's edit runs on a freshly loaded dialog; the message is the status text that
    // pressing "設定" should leave.
    struct Case {
        const char *name;
        std::function<void(TPdfOutSet &)> edit;
        QString message; // empty: accepted
    } cases[] = {
        {"all good", [](TPdfOutSet &) {}, QString()},
        {"no such base folder",
         [](TPdfOutSet &d) {
             // Three faults at once, but only the first check in order, the base folder, is
             // reported.
             d.PdfSetPathDisp->setText(QStringLiteral("/no/such/folder"));
             d.L1F->setText(QString(11, 'x'));
             d.Edit1->setText(QStringLiteral("x"));
         },
         QStringLiteral("ベースフォルダーエラー")},
        {"level 1 front before the numbers",
         [&](TPdfOutSet &d) {
             // The height is also not a number, yet the level 1 size error wins: the level sizes
             // are checked before the numbers.
             d.L1F->setText(sixWide);
             d.Edit1->setText(QStringLiteral("x"));
         },
         QStringLiteral("フォルダー１サイズエラー")},
        {"level 3 back", [&](TPdfOutSet &d) { d.L3B->setText(QString(11, 'x')); }, QStringLiteral("フォルダー３サイズエラー")},
        {"level 2 before level 4",
         [&](TPdfOutSet &d) {
             // Both level 2 and level 4 are too long and level 2 is reported, so the levels are
             // checked from 1 to 4.
             d.L4F->setText(sixWide);
             d.L2B->setText(sixWide);
         },
         QStringLiteral("フォルダー２サイズエラー")},
        {"ten bytes are fine",
         [&](TPdfOutSet &d) {
             // All eight boxes at exactly ten bytes are accepted, so the ten-byte limit is
             // inclusive.
             for (QLineEdit *e : {d.L1F, d.L1B, d.L2F, d.L2B, d.L3F, d.L3B, d.L4F, d.L4B})
                 e->setText(fiveWide);
         },
         QString()},
        {"height before width",
         [](TPdfOutSet &d) {
             // The trailing space makes the height fail as a number even though the width is also
             // bad, so the height is checked first.
             d.Edit1->setText(QStringLiteral("1000 "));
             d.Edit2->setText(QStringLiteral("x"));
         },
         QStringLiteral("縦:数値エラー")},
        {"width", [](TPdfOutSet &d) { d.Edit2->setText(QStringLiteral("7OO")); }, QStringLiteral("横:数値エラー")},
        {"numbers before sizes",
         [](TPdfOutSet &d) {
             // A height of 99 is too small, but the empty width gives a number error, because
             // every number check comes before the size checks.
             d.Edit1->setText(QStringLiteral("99"));
             d.Edit2->setText(QString());
         },
         QStringLiteral("横:数値エラー")},
        {"too small", [](TPdfOutSet &d) { d.Edit2->setText(QStringLiteral("99")); }, QStringLiteral("縦か横のサイズが少ないエラー")},
        // The content area, 66 units less each way, holds at most 2^26
        // pixels: no page placed on it can be beyond the pixel bound.
        {"content area of 8192 x 8193 units",
         [](TPdfOutSet &d) {
             // Less 66 each way, the content area is 8193 by 8192 units, that is 2^26 + 8192
             // pixels, just over the bound.
             d.Edit1->setText(QStringLiteral("8259"));
             d.Edit2->setText(QStringLiteral("8258"));
         },
         QStringLiteral("ページサイズが大きすぎるエラー")},
        {"small before large",
         [](TPdfOutSet &d) {
             // The width is far too large, but the too-small height is reported, so the small
             // check comes first.
             d.Edit1->setText(QStringLiteral("99"));
             d.Edit2->setText(QStringLiteral("2000000000"));
         },
         QStringLiteral("縦か横のサイズが少ないエラー")},
        {"content area of 8192 x 8192 units",
         [](TPdfOutSet &d) {
             // A content area of 8192 by 8192 is exactly 2^26 pixels and is accepted, so the bound
             // is inclusive.
             d.Edit1->setText(QStringLiteral("8258"));
             d.Edit2->setText(QStringLiteral("8258"));
         },
         QString()},
        {"100 is enough, read as the integer parser reads",
         [](TPdfOutSet &d) {
             // A leading space is accepted, unlike a trailing one, and "$64" is read as
             // hexadecimal 100; 100 is the smallest size accepted, since 99 fails.
             d.Edit1->setText(QStringLiteral(" 100"));
             d.Edit2->setText(QStringLiteral("$64"));
         },
         QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Reloading keeps one case's edits out of the next; the fixture's settings stay unchanged
        // between cases.
        dialog.loadFrom(settings);
        c.edit(dialog);
        EXPECT_EQ(press(), c.message);
    }
    // The last case's parsed sizes stay in the dialog: " 100" and "$64" both give 100.
    EXPECT_EQ(dialog.pageHeight, 100);
    EXPECT_EQ(dialog.pageWidth, 100);
}

TEST_F(PdfOutSetTest, CheckingScannerClearingAsksFirst)
{
    settings.FolderClear = false;
    // With FolderClear off, the check starts unchecked, so the first click is a checking click.
    dialog.loadFrom(settings);
    int asked = 0;
    bool answer = false;
    // The confirmation is replaced by a counter returning the scripted answer, so no window is
    // shown.
    dialog.confirmScannerClear = [&] {
        ++asked;
        return answer;
    };
    // A refused confirmation leaves the box unchecked.
    dialog.ScanClrCheck->click();
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(dialog.ScanClrCheck->isChecked());
    answer = true;
    dialog.ScanClrCheck->click();
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(dialog.ScanClrCheck->isChecked());
    dialog.ScanClrCheck->click(); // unchecking asks nothing
    EXPECT_EQ(asked, 2);
    EXPECT_FALSE(dialog.ScanClrCheck->isChecked());
    // Filled from the settings, it asks nothing either.
    settings.FolderClear = true;
    // Filling the box from settings sets it without calling the confirmation.
    dialog.loadFrom(settings);
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(dialog.ScanClrCheck->isChecked());
}

TEST_F(PdfOutSetTest, TypingRefusesCharactersTheCodePageCannotHold)
{
    // Clearing first means only the inserted text is compared.
    dialog.L1F->clear();
    // insert goes through the box's filtering as typing does, so é is refused while "a" and 号 are
    // kept.
    for (const QString &typed : {QStringLiteral("a"), QStringLiteral("\u00e9"), QStringLiteral("号")})
        dialog.L1F->insert(typed); // é has no code page form
    EXPECT_EQ(dialog.L1F->text(), QStringLiteral("a号"));
}

TEST(FileSetForm, TakesTheBoxesOverAndCutsLabelsTo12Bytes)
{
    TRegistory settings;
    settings.UseKeyLabel2 = true;
    settings.KeyLabel2 = QStringLiteral("診療科");
    TFileSetForm dialog;
    dialog.loadFrom(settings);
    EXPECT_TRUE(dialog.LblCheck[1]->isChecked());
    EXPECT_EQ(dialog.LblEdit[1]->text(), QStringLiteral("診療科"));
    // The group title is framed by ideographic spaces (U+3000).
    EXPECT_EQ(dialog.PathGroup->title(), QStringLiteral("\u3000パス保存設定\u3000"));

    dialog.BaseCheck->setChecked(true);
    dialog.Linuxcheck->setChecked(true);
    dialog.NoIdCheck->setChecked(true);
    dialog.KeyWordCheck->setChecked(true);
    // LblCheck index i is stored as UseKeyLabel i+1, so index 1 is label 2 and index 7 is label 8.
    dialog.LblCheck[1]->setChecked(false);
    dialog.LblCheck[7]->setChecked(true);
    // Labels are cut to 12 bytes: 13 ASCII characters lose the last; six あ are exactly 12 bytes
    // and stay whole; "a" plus six あ is 13 bytes, and a cut at 12 would split the last あ, so that
    // character is dropped, leaving 11 bytes.
    dialog.LblEdit[0]->setText(QStringLiteral("abcdefghijklm"));  // 13 characters
    dialog.LblEdit[1]->setText(QStringLiteral("ああああああ"));    // 12 bytes: whole
    dialog.LblEdit[2]->setText(QStringLiteral("aああああああ"));   // 13 bytes: no half character
    dialog.storeTo(settings);
    // A checked BaseCheck is stored as NoUseBase.
    EXPECT_TRUE(settings.NoUseBase);
    EXPECT_TRUE(settings.UseLinuxPath);
    EXPECT_TRUE(settings.NoIdNo);
    EXPECT_TRUE(settings.KeyWordUse);
    EXPECT_FALSE(settings.UseKeyLabel2);
    EXPECT_TRUE(settings.UseKeyLabel8);
    EXPECT_EQ(settings.KeyLabel1, QStringLiteral("abcdefghijkl"));
    EXPECT_EQ(settings.KeyLabel2, QStringLiteral("ああああああ"));
    EXPECT_EQ(settings.KeyLabel3, QStringLiteral("aあああああ"));
}

TEST(WarningWindows, CarryTheirTexts)
{
    TNotOverwrite notOverwrite;
    // setFileName puts the name into Label1.
    notOverwrite.setFileName(QStringLiteral("HP_1_0.pdf"));
    EXPECT_EQ(notOverwrite.windowTitle(), QStringLiteral("警告"));
    EXPECT_EQ(notOverwrite.Label1->text(), QStringLiteral("HP_1_0.pdf"));
    EXPECT_EQ(notOverwrite.Label2->text(), QStringLiteral("ファイルの上書きができません。"));
    EXPECT_EQ(notOverwrite.Button1->text(), QStringLiteral("了解"));
    // The window's flags lack the close hint, so its title bar offers no close button.
    EXPECT_FALSE(notOverwrite.windowFlags() & Qt::WindowCloseButtonHint);

    TNotMakeFolder notMakeFolder;
    notMakeFolder.setPath(QStringLiteral("/charts/00"));
    EXPECT_EQ(notMakeFolder.Label1->text(), QStringLiteral("/charts/00"));
    // Label2's text ends with an ideographic space.
    EXPECT_EQ(notMakeFolder.Label2->text(), QStringLiteral("ファイルまたはフォルダーを作成できません。\u3000"));
    EXPECT_EQ(notMakeFolder.Label3->text(), QStringLiteral("Diskの容量不足または書き込み不可のデバイスの可能性があります。"));
    EXPECT_EQ(notMakeFolder.Label4->text(), QStringLiteral("又は、使用中の可能性があります。"));

    TLogWarningForm logWarning;
    EXPECT_EQ(logWarning.Label1->text(), QStringLiteral("ログ情報は、破棄されます。"));
    EXPECT_EQ(logWarning.Label2->text(), QStringLiteral("ログファイルをクリアしてもよいですか?"));
    EXPECT_EQ(logWarning.OkBtn->text(), QStringLiteral("Ok"));
    EXPECT_EQ(logWarning.CancelBtn->text(), QStringLiteral("Cancel"));
}
