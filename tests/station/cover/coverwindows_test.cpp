// The cover-sheet windows in a whole station driven offscreen: loading and
// checking a patient list, the print permission, the layout loaded from and
// saved into the settings, dragging and the property dialogs, the page and
// density dialogs, test data, and print runs into PDF files read back with
// pdftoppm, our own QR decoder and zbarimg.
#include "cover/coverprint.h"
#include "cover/coverwindows.h"
#include "cover/printersetupdialog.h"
#include "cover/qrcode.h"
#include "covertools.h"
#include "database/charttable.h"
#include "qrdecode/qrdecode.h"
#include "settings/registory.h"
#include "support/modalcount.h"
#include "support/qtprint.h"
#include "support/station.h"
#include "text/cp932.h"

#include <QAction>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFontDialog>
#include <QFontInfo>
#include <functional>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStatusBar>
#include <gtest/gtest.h>

using namespace vexa;
using vexa::test::ScriptedPrompts;
using vexa::test::Station;
using vexa::test::TempFolder;
using vexa::test::runTool;
using vexa::test::succeeded;
using vexa::test::ToolRun;
using vexa::test::timesShown;

namespace {

// Patient list files are written as raw bytes, so every Japanese line in these tests is converted
// to CP932 first, the byte form the loader and the byte-length checks work on.
QByteArray cp(const char *utf8)
{
    return text::toCp932(QString::fromUtf8(utf8));
}

// Three lines that all load cleanly, each ending in CR LF. The first patient number carries
// leading zeros: later assertions expect it as "12345" in the printed list and the QR code but as
// "00012345" on the page.
const QByteArray kGoodList = cp("00012345,山田 太郎,男,1960.1.1,東京都\r\n"
                                "2,佐藤 花子,女,1970.2.2,大阪府\r\n"
                                "678,鈴木 一郎,男,1980.3.3,札幌市\r\n");

// Each test gets a fresh temporary folder, an in-memory settings store and scripted prompts. A
// whole Station is built over them, so every window and dialog answers through scripts and never
// waits for a person.
class CoverTest : public ::testing::Test {
protected:
    // The chart table is created before the Station is built on the same folder. ASSERT_TRUE
    // inside SetUp ends the test at once if creation fails, and the error text is printed.
    void SetUp() override
    {
        QString error;
        ASSERT_TRUE(ChartTable::create(folder.path(), &error)) << error.toStdString();
        station = std::make_unique<Station>(folder, store, prompts);
    }
    // These accessors reach through the current station on every call. After the station is
    // replaced (as in the layout test), they reach the new windows rather than stale ones.
    TFaceForm &face() { return *station->windows.FaceForm; }
    TPrintFormatForm &layout() { return *station->windows.PrintFormatForm; }
    TRegistory &settings() { return station->form.settings(); }

    // Loads a patient list file through the open dialog.
    void load(const QString &name, const QByteArray &bytes)
    {
        folder.write(name, bytes);
        prompts.chosenFiles.push_back({folder.file(name)});
        face().FileOpenMenuClick();
    }
    // Whether the layout's print command is enabled when "印刷" opens it.
    bool printEnabledInLayout()
    {
        // The script runs while N11Click shows the layout modally. It reads the print command's
        // state while the window is up, then rejects so the modal call returns. The script stays
        // installed after this method returns.
        bool enabled = false;
        prompts.modalScripts["TPrintFormatForm"] = [&](QDialog &) {
            enabled = layout().PrintExecMenu->isEnabled();
            return int(QDialog::Rejected);
        };
        face().N11Click();
        return enabled;
    }
    // The event carries both the local point and its global mapping. For a release, the
    // held-buttons state is NoButton because the button has just come up. For a press or a move,
    // it equals the button given, so a move with Qt::NoButton is a move with nothing held.
    void mouse(QWidget *item, QEvent::Type type, Qt::MouseButton button, QPoint at)
    {
        QMouseEvent event(type, QPointF(at), item->mapToGlobal(QPointF(at)), button,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : button, Qt::NoModifier);
        QCoreApplication::sendEvent(item, &event);
    }
    // Prints into a PDF file on A4 (the sheet starts at the paper's corner).
    QString pdfOutput(const QString &name)
    {
        // The whole PrinterChoice is reset first, so a printer name, orientation or file from an
        // earlier step cannot leak into this print run.
        PrinterChoice &printer = face().Printer();
        printer = PrinterChoice();
        printer.pdfFile = folder.file(name);
        printer.paper = QPageSize(QPageSize::A4);
        return folder.file(name);
    }
    void scriptRange(int index, int a = 1, int b = 1)
    {
        // index, a and b are captured by value, because the script is called later, when
        // PrintExecMenuClick opens the range dialog. SelectSpin also takes a, so for OneLine the
        // first number picks the line: scriptRange(OneLine, 3) prints the third patient, "678".
        prompts.modalScripts["TPrintExecForm"] = [index, a, b](QDialog &d) {
            auto &range = static_cast<TPrintExecForm &>(d);
            range.SetItemIndex(index);
            range.StartSpin->setValue(a);
            range.EndSpin->setValue(b);
            range.SelectSpin->setValue(a);
            return int(QDialog::Accepted);
        };
    }

    // Declared before station, these are built first and destroyed last, so the Station never
    // outlives the folder, store or prompts it was given.
    TempFolder folder;
    MemorySettingsBackend store;
    ScriptedPrompts prompts;
    std::unique_ptr<Station> station;
};

int pdfPages(const QString &pdf)
{
    // The page count is parsed from qpdf's standard output.
    const ToolRun run = runTool(QStringLiteral("qpdf"), {"--show-npages", pdf});
    EXPECT_TRUE(succeeded(run));
    // A failed run gives -1, which no expected page count matches, so the caller's check fails
    // too.
    return run.exitCode == 0 ? run.out.trimmed().toInt() : -1;
}

QString pdfText(const QString &pdf, int page)
{
    // Using the same page for -f and -l extracts just one page, and "-" sends the text to standard
    // output.
    const ToolRun run =
        runTool(QStringLiteral("pdftotext"), {"-f", QString::number(page), "-l", QString::number(page), pdf, "-"});
    EXPECT_TRUE(succeeded(run));
    // Shared CJK glyphs may come back as their radical forms.
    return run.outText().normalized(QString::NormalizationForm_KC);
}

// The pages rasterised at 300 dots per inch.
QStringList rasterise(const QString &pdf, const QString &prefix)
{
    // pdftoppm writes one PNG per page, named prefix-N.png, into the prefix's folder.
    const ToolRun run = runTool(QStringLiteral("pdftoppm"), {"-r", "300", "-png", pdf, prefix});
    EXPECT_TRUE(succeeded(run));
    QStringList pages;
    const QFileInfo info(prefix);
    // Only files matching the prefix are taken, sorted by name. For the page counts used here,
    // name order is page order.
    for (const QString &name : QDir(info.absolutePath()).entryList({info.fileName() + "-*.png"}, QDir::Files, QDir::Name))
        pages << info.absolutePath() + "/" + name;
    return pages;
}

} // namespace

TEST_F(CoverTest, MainMenuOpensTheCoverSheetWindow)
{
    // start() runs the main form, whose TitlePage action opens the cover-sheet window through the
    // scripted prompts. That window's caption and title are then the last record.
    station->start();
    TMainForm &form = station->form;
    EXPECT_TRUE(form.TitlePage->isEnabled());
    form.TitlePage->trigger();
    ASSERT_FALSE(prompts.records.empty());
    EXPECT_EQ(prompts.records.back().caption, "TFaceForm");
    EXPECT_EQ(prompts.records.back().text, "表紙の作成");

    QStringList items;
    // The menu bar is flattened into one list, with each separator written as "-", so that names,
    // captions and order are checked in a single comparison.
    for (QAction *menu : face().MainMenu->actions())
        for (QAction *a : menu->menu()->actions())
            items << (a->isSeparator() ? QStringLiteral("-") : a->objectName() + "=" + a->text());
    EXPECT_EQ(items, (QStringList{"FileOpenMenu=CSV　開く", "-", "PrinterMenu=プリンタの設定",
                                  "PrintSetMenu=プリンタ印字密度設定", "-", "N11=印刷", "-", "CloseMenu=閉じる",
                                  "N6=クリア", "N7=コピー", "-", "N9=全て選択"}));
    EXPECT_EQ(face().FileOpenMenu->shortcut(), QKeySequence(Qt::Key_F1));
    EXPECT_EQ(face().size(), QSize(700, 491));
}

TEST_F(CoverTest, ABadLineIsReportedAndWithholdsPrinting)
{
    // The folder is read before loading, because the open dialog must start there, and loading a
    // file then moves CsvFolder to that file's folder.
    const QString startFolder = settings().CsvFolder;
    load("bad.txt", cp("00012345,山田 太郎,男,1960.1.1,東京都\r\n\r\n3,\"x,y\r\n"));
    EXPECT_EQ(prompts.records.back().kind, "file");
    EXPECT_EQ(prompts.records.back().text, startFolder);
    EXPECT_EQ(face().Memo1->toPlainText().split('\n'),
              (QStringList{"1 : 00012345,山田 太郎,男,1960.1.1,東京都", "2 : ", " *** ERROR *** : データ行が空です。",
                           "---------------", "3 : 3,\"x,y", " *** ERROR *** : 名前の取得に失敗しました",
                           "---------------"}));
    // The count is 3 even though two lines failed, so it counts lines read, not patients accepted.
    EXPECT_EQ(face().StatusPanel0->text(), "件数 3");
    EXPECT_EQ(face().StatusPanel1->text(), "読み込みを完了しました。");
    EXPECT_EQ(settings().CsvFolder, QFileInfo(folder.file("bad.txt")).absolutePath());
    EXPECT_FALSE(face().PrintPermission());
    EXPECT_FALSE(printEnabledInLayout());

    // Mended: every line good.
    load("good.txt", kGoodList);
    EXPECT_TRUE(face().PrintPermission());
    EXPECT_TRUE(printEnabledInLayout());
    EXPECT_EQ(face().PatientList().size(), 3);

    // Cancelling keeps the list and the permission; only the display is empty.
    face().FileOpenMenuClick();
    EXPECT_EQ(face().StatusPanel1->text(), "ＣＳＶファイルのオープンをキャンセルしました。");
    EXPECT_TRUE(face().Memo1->toPlainText().isEmpty());
    EXPECT_EQ(face().PatientList().size(), 3);
    EXPECT_TRUE(face().PrintPermission());

    // A file that cannot be read changes nothing either.
    prompts.chosenFiles.push_back({folder.file("missing.txt")});
    face().FileOpenMenuClick();
    EXPECT_EQ(face().StatusPanel1->text(), "ファイル読み込みでエラーが発生しました。");
    EXPECT_EQ(face().PatientList().size(), 3);
    EXPECT_TRUE(face().PrintPermission());

    // Showing the window again withholds printing until the list is loaded anew.
    EXPECT_EQ(face().ShowModal(), QDialog::Rejected);
    EXPECT_FALSE(printEnabledInLayout());
    EXPECT_EQ(face().PatientList().size(), 3);

    // An empty file empties the list.
    load("empty.txt", QByteArray());
    EXPECT_EQ(face().StatusPanel1->text(), "ファイルにはデータがありません。");
    EXPECT_TRUE(face().PatientList().isEmpty());
    EXPECT_FALSE(face().PrintPermission());
}

TEST_F(CoverTest, LayoutComesFromTheSettingsAndIsSavedWhenTheWindowCloses)
{
    // FormShow places the items from the settings. These are the defaults in panel dots.
    layout().FormShow();
    TQRCode *qr = layout().QRImage;
    EXPECT_EQ(qr->pos(), QPoint(64, 72));
    EXPECT_EQ(qr->size(), QSize(58, 58));
    EXPECT_EQ(layout().PagePanel->size(), QSize(610, 891));
    EXPECT_EQ(layout().LabelIDNo->pos(), QPoint(144, 72));
    EXPECT_EQ(layout().AddressLabel->pos(), QPoint(232, 205));
    EXPECT_EQ(layout().IDNoLabel->text(), "99999999");
    EXPECT_EQ(layout().LabelIDNo->font().family(), "ＭＳ Ｐゴシック");
    EXPECT_EQ(layout().LabelIDNo->font().pointSize(), 9);
    EXPECT_EQ(layout().LabelIDNo->toolTip(), "左：移動，右：プロパティ　");

    // Drag the QR code 10 dots right with the left button.
    mouse(qr, QEvent::MouseButtonPress, Qt::LeftButton, {5, 5});
    mouse(qr, QEvent::MouseMove, Qt::LeftButton, {15, 5});
    mouse(qr, QEvent::MouseButtonRelease, Qt::LeftButton, {15, 5});
    EXPECT_EQ(qr->pos(), QPoint(74, 72));
    // Moves without the button held do nothing; the right button drags nothing.
    mouse(qr, QEvent::MouseMove, Qt::NoButton, {30, 30});
    mouse(qr, QEvent::MouseButtonPress, Qt::RightButton, {5, 5});
    mouse(qr, QEvent::MouseMove, Qt::RightButton, {25, 5});
    EXPECT_EQ(qr->pos(), QPoint(74, 72));

    // A face name over 30 bytes is stored cut.
    const QString longFace = QStringLiteral("ＭＳ Ｐゴシック Extra Long Face Name");
    layout().AddressLabel->setFont(QFont(longFace, 12));
    // Closing the window is what writes the layout into the settings.
    layout().reject();
    EXPECT_EQ(settings().QRCodeImage.left(), 74);
    EXPECT_EQ(settings().labelAddress.fontName(), text::fromCp932(text::cutCp932Bytes(text::toCp932(longFace), 30)));
    EXPECT_EQ(settings().labelAddress.fontSize(), 12);

    // Reopened: the new place; after the program ends and starts again too.
    layout().FormShow();
    EXPECT_EQ(qr->pos(), QPoint(74, 72));
    // The program is started and closed, and a new Station is built over the same folder and
    // settings store. The moved position must come back from that store alone.
    station->start();
    station->form.close();
    station.reset();
    station = std::make_unique<Station>(folder, store, prompts);
    EXPECT_EQ(settings().QRCodeImage.left(), 74);
    layout().FormShow();
    EXPECT_EQ(layout().QRImage->pos(), QPoint(74, 72));
}

TEST_F(CoverTest, PropertyDialogs)
{
    layout().FormShow();
    // Text item: print flag off, new place, font from the font dialog.
    prompts.modalScripts["FontDialog1"] = [](QDialog &d) {
        static_cast<QFontDialog &>(d).setCurrentFont(QFont(QStringLiteral("DejaVu Sans"), 14, QFont::Bold));
        return int(QDialog::Accepted);
    };
    prompts.modalScripts["TTxtAtrForm"] = [](QDialog &d) {
        auto &dialog = static_cast<TTxtAtrForm &>(d);
        // SpinEdit1 holds the top and SpinEdit2 the left: 205 and 144 become 300 and -20. A
        // negative left is accepted, as the position check below shows.
        EXPECT_EQ(dialog.SpinEdit1->value(), 205);
        EXPECT_EQ(dialog.SpinEdit2->value(), 144);
        EXPECT_TRUE(dialog.CheckBox1->isChecked());
        dialog.CheckBox1->setChecked(false);
        dialog.SpinEdit1->setValue(300);
        dialog.SpinEdit2->setValue(-20);
        // BitBtn2Click runs the scripted font dialog above before the text dialog is accepted.
        dialog.BitBtn2Click();
        dialog.accept();
        return int(QDialog::Accepted);
    };
    // A right-button release opens the item's property dialog.
    mouse(layout().LabelAddress, QEvent::MouseButtonRelease, Qt::RightButton, {2, 2});
    EXPECT_EQ(layout().LabelAddress->pos(), QPoint(-20, 300));
    // Flag 4 is the one the address dialog just cleared.
    EXPECT_FALSE(layout().PrintFlag(4));
    EXPECT_EQ(layout().LabelAddress->font().pointSize(), 14);
    EXPECT_TRUE(layout().LabelAddress->font().bold());

    // QR item: the dialog shows the current module size, so confirming
    // without a change keeps it.
    layout().QRImage->SetPxmag(3);
    int shown = 0;
    int entered = 0;
    // entered stays 0 on the first opening, so the shown size is confirmed as it stands. Every
    // opening also moves the top to 80.
    prompts.modalScripts["TQRimgAtrForm"] = [&](QDialog &d) {
        auto &dialog = static_cast<TQRimgAtrForm &>(d);
        shown = dialog.SpinEdit3->value();
        if (entered)
            dialog.SpinEdit3->setValue(entered);
        dialog.SpinEdit1->setValue(80);
        return int(QDialog::Accepted);
    };
    mouse(layout().QRImage, QEvent::MouseButtonRelease, Qt::RightButton, {2, 2});
    EXPECT_EQ(shown, 3);
    EXPECT_EQ(layout().QRImage->Pxmag(), 3);
    EXPECT_EQ(layout().QRImage->pos(), QPoint(64, 80));
    entered = 12;  // outside 1..10: ignored
    mouse(layout().QRImage, QEvent::MouseButtonRelease, Qt::RightButton, {2, 2});
    EXPECT_EQ(layout().QRImage->Pxmag(), 3);
    entered = 4;
    mouse(layout().QRImage, QEvent::MouseButtonRelease, Qt::RightButton, {2, 2});
    EXPECT_EQ(layout().QRImage->Pxmag(), 4);
    // At module size 2 the code is 58 dots, which is 29 modules. At module size 4 it is 29 × 4 =
    // 116.
    EXPECT_EQ(layout().QRImage->size(), QSize(116, 116));

    // The changes reach the settings only when the window closes.
    layout().reject();
    EXPECT_FALSE(settings().lblAddress.print());
    EXPECT_EQ(settings().lblAddress.y(), 300);
    EXPECT_EQ(settings().lblAddress.fontSize(), 14);
    EXPECT_EQ(settings().lblAddress.style(), CoverTextRecord::kBold);
    EXPECT_EQ(settings().QRCodeImage.moduleSize(), 4);
}

TEST_F(CoverTest, FontDialogKeepsTheFaceUnlessAnotherIsPickedAndAColourCanBeChosen)
{
    layout().FormShow();
    const QString face = QStringLiteral("ＭＳ Ｐゴシック");
    ASSERT_EQ(layout().NameLabel->font().family(), face);
    ASSERT_EQ(layout().ItemColour(6), qint32(0xFF000008u));
    QString offered;
    // Captured by reference in the font script, so assigning pick later changes what the next
    // openName does.
    std::function<void(QFontDialog &)> pick = [](QFontDialog &) {};
    prompts.modalScripts["FontDialog1"] = [&](QDialog &d) {
        auto &dialog = static_cast<QFontDialog &>(d);
        offered = dialog.currentFont().family();
        pick(dialog);
        return int(QDialog::Accepted);
    };
    prompts.modalScripts["TTxtAtrForm"] = [](QDialog &d) {
        static_cast<TTxtAtrForm &>(d).BitBtn2Click();
        return int(QDialog::Accepted);
    };
    auto openName = [&] { mouse(layout().NameLabel, QEvent::MouseButtonRelease, Qt::RightButton, {2, 2}); };

    // OK alone: the face stays; the dialog offered the face it stands for.
    openName();
    // The dialog is offered the family the system actually resolves for the stored face. The label
    // keeps the stored name unless another family is picked.
    EXPECT_EQ(offered, QFontInfo(QFont(face)).family());
    EXPECT_EQ(layout().NameLabel->font().family(), face);
    EXPECT_EQ(layout().NameLabel->font().pointSize(), 9);
    // Only the size changed: the face still stays.
    pick = [](QFontDialog &d) {
        QFont f = d.currentFont();
        f.setPointSize(12);
        d.setCurrentFont(f);
    };
    openName();
    EXPECT_EQ(layout().NameLabel->font().family(), face);
    EXPECT_EQ(layout().NameLabel->font().pointSize(), 12);
    // Another face picked: taken.
    pick = [](QFontDialog &d) {
        QFont f = d.currentFont();
        f.setFamily(QStringLiteral("DejaVu Sans"));
        d.setCurrentFont(f);
    };
    openName();
    EXPECT_EQ(layout().NameLabel->font().family(), "DejaVu Sans");

    // The colour: its own dialog beside the font's; cancelled, it stays.
    bool accept = true;
    // accept decides whether the chosen red is taken. It is read each time the script runs.
    prompts.modalScripts["ColorDialog1"] = [&](QDialog &d) {
        static_cast<QColorDialog &>(d).setCurrentColor(QColor(200, 0, 0));
        return int(accept ? QDialog::Accepted : QDialog::Rejected);
    };
    // The text dialog's script is replaced so that it clicks the colour button instead of the font
    // button.
    prompts.modalScripts["TTxtAtrForm"] = [](QDialog &d) {
        static_cast<TTxtAtrForm &>(d).ColorBtn->click();
        return int(QDialog::Accepted);
    };
    openName();
    // Red 200 is 0xC8 in the lowest byte, because the value is stored blue-green-red.
    EXPECT_EQ(layout().ItemColour(6), qint32(0x0000C8));  // stored blue-green-red
    EXPECT_EQ(layout().NameLabel->palette().color(QPalette::WindowText), QColor(200, 0, 0));
    EXPECT_EQ(layout().CurrentSheet().texts[6].colour, QColor(200, 0, 0));
    accept = false;
    // The rejected colour dialog leaves the earlier red stored.
    openName();
    EXPECT_EQ(layout().ItemColour(6), qint32(0x0000C8));
    layout().reject();
    EXPECT_EQ(settings().labelName.colour(), qint32(0x0000C8));
    EXPECT_EQ(settings().labelName.fontName(), "DejaVu Sans");
}

TEST_F(CoverTest, PageSettingsDialog)
{
    layout().FormShow();
    prompts.modalScripts["TPrintPanelSetForm"] = [](QDialog &d) {
        auto &dialog = static_cast<TPrintPanelSetForm &>(d);
        EXPECT_TRUE(dialog.ErrorText->text().isEmpty());
        // At first no paper entry is selected for the 610 by 891 panel.
        EXPECT_EQ(dialog.PaperSelect->currentIndex(), -1);
        EXPECT_EQ(dialog.DensityEdit->text(), "  76.2");
        EXPECT_EQ(dialog.HeightEdit->text(), "891");
        EXPECT_EQ(dialog.WidthEdit->text(), "610");
        struct Bad {
            const char *density, *height, *width, *message;
        };
        // Each case is a bad density, height or width, including a non-number and a fractional
        // width. Each is answered by its own message.
        for (const Bad &bad : {Bad{"9.9", "891", "610", "表示密度？"}, Bad{"abc", "891", "610", "表示密度？"},
                               Bad{"76.2", "99", "610", "縦サイズ？"}, Bad{"76.2", "891", "49", "横サイズ？"},
                               Bad{"76.2", "891", "1.5", "横サイズ？"}}) {
            dialog.DensityEdit->setText(bad.density);
            dialog.HeightEdit->setText(bad.height);
            dialog.WidthEdit->setText(bad.width);
            dialog.SizeBtnClick();
            EXPECT_EQ(dialog.ErrorText->text(), QString::fromUtf8(bad.message)) << bad.density;
            // A rejected entry must not close the dialog, so the script can go on using it.
            EXPECT_NE(dialog.result(), QDialog::Accepted);
        }
        // The change handler is also called directly after setting the index. Entry 3 sets the
        // width to 1260 and leaves the height and density as they were.
        dialog.PaperSelect->setCurrentIndex(3);
        dialog.PaperSelectChange(3);
        EXPECT_EQ(dialog.PaperSelect->currentText(), "Ａ３ 横");
        EXPECT_EQ(dialog.HeightEdit->text(), "891");
        EXPECT_EQ(dialog.WidthEdit->text(), "1260");
        EXPECT_EQ(dialog.DensityEdit->text(), "  76.2");
        dialog.SizeBtnClick();
        EXPECT_TRUE(dialog.ErrorText->text().isEmpty());
        // After a valid SizeBtnClick, result() is Accepted, and that is what applies the page
        // size.
        return dialog.result();
    };
    layout().PanelSetClick();
    EXPECT_EQ(settings().PageWidth, 1260);
    EXPECT_EQ(settings().PageHeight, 891);
    EXPECT_EQ(layout().PagePanel->size(), QSize(1260, 891));

    // Closed any other way: nothing changes.
    prompts.modalScripts["TPrintPanelSetForm"] = [](QDialog &d) {
        static_cast<TPrintPanelSetForm &>(d).WidthEdit->setText("700");
        return int(QDialog::Rejected);
    };
    layout().PanelSetClick();
    EXPECT_EQ(timesShown(prompts, "TPrintPanelSetForm"), 2);
    EXPECT_EQ(settings().PageWidth, 1260);
}

TEST_F(CoverTest, TestDataAndPrinterDensity)
{
    TTestDataForm &data = *station->windows.TestDataForm;
    prompts.modalScripts["TTestDataForm"] = [&](QDialog &) {
        // The "stale" text set before opening must be gone when the dialog appears.
        EXPECT_TRUE(data.Edit1->text().isEmpty());
        // Zero, nine digits, letters and an empty field are each refused with the same message.
        for (const char *bad : {"0", "100000000", "abc", ""}) {
            data.Edit1->setText(bad);
            data.Button1Click();
            EXPECT_EQ(data.ErrorLbl->text(), "患者番号に誤りがあります。") << bad;
        }
        data.Edit1->setText("00012345");
        data.Edit2->setText("山田 太郎");
        data.Edit5->setText("東京都");
        data.Button1Click();
        EXPECT_TRUE(data.ErrorLbl->text().isEmpty());
        return data.result();
    };
    data.Edit1->setText("stale");
    layout().TestDataInputClick();
    EXPECT_EQ(layout().IDNoLabel->text(), "00012345");
    EXPECT_EQ(layout().NameLabel->text(), "山田 太郎");
    // The sex field was never filled, so its label is empty.
    EXPECT_EQ(layout().SexLabel->text(), "");
    // The QR code carries the number without its leading zeros.
    EXPECT_EQ(layout().QRImage->Code(), "12345");

    TPrintSetForm &density = *station->windows.PrintSetForm;
    prompts.modalScripts["TPrintSetForm"] = [&](QDialog &) {
        // The default density is shown right-aligned with one decimal.
        EXPECT_EQ(density.DencityEdit->text(), " 600.0");
        EXPECT_TRUE(density.ErrorText->text().isEmpty());
        for (const char *bad : {"9.9", "dpi", ""}) {
            density.DencityEdit->setText(bad);
            density.SetButtonClick();
            EXPECT_EQ(density.ErrorText->text(), "印刷密度？") << bad;
        }
        // Surrounding spaces are tolerated: " 1200 " is stored as 1200.
        density.DencityEdit->setText(" 1200 ");
        density.SetButtonClick();
        return density.result();
    };
    face().PrintSetMenuClick();
    EXPECT_EQ(settings().PrintDensity, 1200.0);
}

TEST(CoverPrintTest, PanelDotsBecomePrinterDots)
{
    struct Half {
        double value;
        long long rounded;
    };
    // Exact halves go to the even neighbour: 0.5 gives 0, 2.5 gives 2, 3.5 gives 4 and -1.5 gives
    // -2. Values just off a half round normally.
    for (const Half &h : {Half{0.5, 0}, Half{1.5, 2}, Half{2.5, 2}, Half{3.5, 4}, Half{-0.5, 0}, Half{-1.5, -2},
                          Half{2.4999, 2}, Half{2.5001, 3}})
        EXPECT_EQ(roundHalfEven(h.value), h.rounded) << h.value;
    // The defaults: 600 over 76.2 dots per inch, module size 2.
    const double s = 600.0 / 76.2;
    // The scale is 600 / 76.2 ≈ 7.874. Then 64 × 7.874 ≈ 503.9 gives 504, and 72 × 7.874 ≈ 566.9
    // gives 567.
    const QrPlacement qr = placeQr({64, 72}, {58, 58}, s);
    EXPECT_EQ(qr.at, QPoint(504, 567));
    EXPECT_EQ(qr.factor, 7);  // round(58 x 7.874) = 457, div 58
    // At 50 / 76.2 ≈ 0.656, the 58-dot code becomes about 38 printer dots, and 38 div 58 is 0.
    EXPECT_EQ(placeQr({64, 72}, {58, 58}, 50.0 / 76.2).factor, 0);

    TRegistory settings;
    // A panel density of 0.5 is replaced by 1.0 inside coverScale, which changes the settings
    // passed in. The scale is then 300 / 1.0.
    settings.PanelDensity = 0.5;
    settings.PrintDensity = 300;
    EXPECT_EQ(coverScale(settings), 300.0);
    EXPECT_EQ(settings.PanelDensity, 1.0);

    EXPECT_EQ(colourOfValue(qint32(0xFF000008u)), QColor(Qt::black));
    EXPECT_EQ(colourOfValue(0x0000FF), QColor(255, 0, 0));  // stored as blue-green-red
    EXPECT_EQ(colourOfValue(0xFF0000), QColor(0, 0, 255));
}

TEST_F(CoverTest, PrintRunsIntoPdfReadBackByTwoDecoders)
{
    // Each tool must be present for the printed pages to be read back.
    REQUIRE_TOOL("pdftoppm");
    REQUIRE_TOOL("qpdf");
    REQUIRE_TOOL("zbarimg");
    REQUIRE_TOOL("pdftotext");
    load("list.txt", kGoodList);
    ASSERT_TRUE(face().PrintPermission());
    layout().FormShow();
    // The address is not printed, its caption is.
    layout().SetPrintFlag(9, false);

    const QString pdf = pdfOutput("all.pdf");
    scriptRange(TPrintExecForm::All);
    layout().PrintExecMenuClick();
    // One page is printed per patient in the list.
    ASSERT_EQ(pdfPages(pdf), 3);
    // The station folder keeps the patients printed, for the stack scanned from them.
    EXPECT_EQ(folder.read(QStringLiteral("PrintedPatients.txt")), "12345\n2\n678\n");
    // The layout shows the last patient printed.
    EXPECT_EQ(layout().IDNoLabel->text(), "678");
    EXPECT_EQ(layout().QRImage->Code(), "678");

    const QStringList pages = rasterise(pdf, folder.file("page"));
    ASSERT_EQ(pages.size(), 3);
    // These are the codes expected on the pages, in list order and without leading zeros.
    const QByteArray expected[] = {"12345", "2", "678"};
    for (int i = 0; i < 3; ++i) {
        const QImage page(pages[i]);
        ASSERT_FALSE(page.isNull());
        // At 300 dots per inch the code's top-left corner is at (252, 283.5)
        // and it is 203 dots wide (14 printer dots per module at 600).
        TQRDecode decoder;
        // At 600 the code starts at (504, 567), which is (252, 283.5) at 300. It spans 29 modules
        // × 7 = 203 pixels. The crop from (200, 230), 310 pixels across, holds all of it.
        ASSERT_TRUE(decoder.Decode(page.copy(200, 230, 310, 310))) << "page " << i + 1;
        EXPECT_EQ(decoder.DecodedBytes(), expected[i]);
        // Reading each page in its own call keeps a failure from shifting other pages' texts.
        EXPECT_EQ(covertest::ZbarRead({pages[i]}).value(0), expected[i]) << "zbarimg page " << i + 1;
        // The dark modules are whole squares of 7 pixels: the first finder's
        // outer ring starts at 252 + 4 x 7 = 280.
        EXPECT_LT(qGray(page.pixel(281, 312)), 64);
        EXPECT_GT(qGray(page.pixel(278, 312)), 192);
    }
    const QString first = pdfText(pdf, 1);
    EXPECT_TRUE(first.contains("00012345")) << first.toStdString();
    EXPECT_TRUE(first.contains("山田 太郎")) << first.toStdString();
    EXPECT_TRUE(first.contains("住所")) << first.toStdString();
    EXPECT_FALSE(first.contains("東京都")) << first.toStdString();

    // A range, one line, and a reversed range.
    const QString range = pdfOutput("range.pdf");
    scriptRange(TPrintExecForm::FromTo, 2, 3);
    layout().PrintExecMenuClick();
    EXPECT_EQ(pdfPages(range), 2);
    // A FromTo of 2 to 3 prints the second and third patients only, and the file keeps just those.
    EXPECT_EQ(folder.read(QStringLiteral("PrintedPatients.txt")), "2\n678\n");
    const QString one = pdfOutput("one.pdf");
    scriptRange(TPrintExecForm::OneLine, 3);
    layout().PrintExecMenuClick();
    EXPECT_EQ(pdfPages(one), 1);
    EXPECT_EQ(folder.read(QStringLiteral("PrintedPatients.txt")), "678\n");
    const QString reversed = pdfOutput("reversed.pdf");
    scriptRange(TPrintExecForm::FromTo, 3, 2);
    layout().PrintExecMenuClick();
    // A range whose start is after its end is refused with a status message, and no PDF file is
    // made.
    EXPECT_EQ(layout().StatusBar1->currentMessage(), "範囲指定に誤りがあります。");
    EXPECT_FALSE(QFile::exists(reversed));
    // Cancelled: nothing.
    prompts.modalScripts.erase("TPrintExecForm");
    const QString cancelled = pdfOutput("cancelled.pdf");
    layout().PrintExecMenuClick();
    EXPECT_FALSE(QFile::exists(cancelled));
    EXPECT_TRUE(layout().StatusBar1->currentMessage().isEmpty());
    EXPECT_EQ(folder.read(QStringLiteral("PrintedPatients.txt")), "678\n") << "what printed nothing keeps the last run's";

    // A list that cannot be kept is said; the covers are printed all the same.
    ASSERT_TRUE(QFile::remove(folder.file(QStringLiteral("PrintedPatients.txt"))));
    folder.make(QStringLiteral("PrintedPatients.txt"));
    const QString unkept = pdfOutput("unkept.pdf");
    scriptRange(TPrintExecForm::All);
    layout().PrintExecMenuClick();
    EXPECT_EQ(pdfPages(unkept), 3);
    EXPECT_EQ(layout().StatusBar1->currentMessage(),
              QStringLiteral("印刷した表紙の患者一覧を保存できません：") + folder.file(QStringLiteral("PrintedPatients.txt")));
}

TEST_F(CoverTest, PrinterSetupChoosesPrinterAndPaperAndAFailedStartLeavesPrintingUsable)
{
    REQUIRE_TOOL("qpdf");
    REQUIRE_TOOL("pdfinfo");
    load("list.txt", kGoodList);
    layout().FormShow();

    // A start that fails: a printer that is not there.
    face().Printer() = PrinterChoice();
    // The error prompt's text is the one the print start reports for an unknown printer.
    face().Printer().printerName = QStringLiteral("no such printer");
    scriptRange(TPrintExecForm::All);
    layout().PrintExecMenuClick();
    ASSERT_EQ(prompts.count("error"), 1);
    EXPECT_EQ(prompts.records.back().text, "Printer selected is not valid");
    // And a PDF file that cannot be made.
    folder.write("plain", "x");
    face().Printer().pdfFile = folder.file("plain/cover.pdf");
    layout().TestPrintClick();
    ASSERT_EQ(prompts.count("error"), 2);
    EXPECT_EQ(prompts.records.back().text, QStringLiteral("Cannot create file \"%1\".").arg(folder.file("plain/cover.pdf")));

    // The printer setup: the PDF file and A5 across; OK prints nothing.
    const QString pdf = folder.file("after-failure.pdf");
    prompts.modalScripts["PrinterSetupDialog1"] = [&](QDialog &d) {
        auto &dialog = static_cast<PrinterSetupDialog &>(d);
        EXPECT_EQ(dialog.OkButton->text(), "OK");
        // The last printer entry is the file choice, and choosing it enables the file field.
        dialog.PrinterBox->setCurrentIndex(dialog.PrinterBox->count() - 1);
        EXPECT_TRUE(dialog.FileEdit->isEnabled());
        // The file choice is queued before clicking the file button. The path given without an
        // extension becomes after-failure.pdf.
        prompts.chosenFiles.push_back({folder.file("after-failure")});
        dialog.FileBtn->click();
        dialog.PaperBox->setCurrentIndex(dialog.PaperBox->findText(QPageSize(QPageSize::A5).name()));
        dialog.LandscapeBtn->setChecked(true);
        return int(QDialog::Accepted);
    };
    face().PrinterMenu->trigger();
    EXPECT_EQ(face().Printer().pdfFile, pdf);
    // Accepting the setup only records the choice; nothing is printed yet.
    EXPECT_FALSE(QFile::exists(pdf));
    // Cancelled, the choice stays.
    prompts.modalScripts["PrinterSetupDialog1"] = [](QDialog &d) {
        // The rejected setup discards this change, so the earlier landscape choice remains.
        static_cast<PrinterSetupDialog &>(d).LandscapeBtn->setChecked(false);
        return int(QDialog::Rejected);
    };
    face().PrinterMenu->trigger();
    EXPECT_EQ(timesShown(prompts, "PrinterSetupDialog1"), 2);
    EXPECT_EQ(face().Printer().orientation, QPageLayout::Landscape);

    // The earlier failures leave printing usable: this run raises no new error and writes three
    // pages.
    layout().PrintExecMenuClick();
    EXPECT_EQ(prompts.count("error"), 2);
    ASSERT_EQ(pdfPages(pdf), 3);
    const ToolRun info = runTool(QStringLiteral("pdfinfo"), {pdf});
    ASSERT_TRUE(succeeded(info));
    // A5 landscape is 595 by 420 points.
    EXPECT_TRUE(info.out.contains("595 x 420 pts (A5)")) << info.out.toStdString(); // A5 across
}

TEST_F(CoverTest, TestPageAndALowDensityWithoutQrCode)
{
    REQUIRE_TOOL("pdftoppm");
    REQUIRE_TOOL("qpdf");
    REQUIRE_TOOL("pdftotext");
    layout().FormShow();
    // At 50 dots per inch the QR factor is 0, as in the unit test, so the symbol is left off.
    settings().PrintDensity = 50;
    const QString pdf = pdfOutput("test.pdf");
    layout().TestPrintClick();
    ASSERT_EQ(pdfPages(pdf), 1);
    EXPECT_TRUE(pdfText(pdf, 1).contains("99999999"));
    // At 50 dots per inch the code would be smaller than on the panel: not printed.
    const QStringList pages = rasterise(pdf, folder.file("test"));
    ASSERT_EQ(pages.size(), 1);
    const QImage page(pages[0]);
    int dark = 0;
    // The code's place in inches does not depend on density, so at 300 it would still start near
    // (252, 283.5). This 500 by 600 area covers where it would be.
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 500; ++x)
            dark += qGray(page.pixel(x, y)) < 64;
    EXPECT_LT(dark, 2000);  // a few glyphs, no symbol
}
