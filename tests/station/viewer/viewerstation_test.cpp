// The station's viewer access driven through its main window offscreen: the
// window "Viewer設定" (check, read, write, edit menu) and the chart lookup
// with its folder list.
#include "common/viewerfile/opensslcheck.h"
#include "database/charttable.h"
#include "filelist/filelistwindow.h"
#include "filelist/folderlistmodel.h"
#include "shell/mainform.h"
#include "settings/registory.h"
#include "shell/stationwindows.h"
#include "support/modalcount.h"
#include "support/qtprint.h"
#include "support/scriptedprompts.h"
#include "support/station.h"
#include "support/tempfolder.h"
#include "text/cp932.h"
#include "viewer/pdfviewerform.h"
#include "viewer/viewersetform.h"
#include "viewerfile/viewerfile.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <gtest/gtest.h>

#include <algorithm>

using namespace vexa;
using vexa::test::ScriptedPrompts;
using vexa::test::Station;
using vexa::test::TempFolder;
using vexa::test::timesShown;

namespace {

// Reads the label's text colour from its palette, which is how these tests tell a red failure
// message from a black file message.
QColor colourOf(const QLabel *label)
{
    return label->palette().color(QPalette::WindowText);
}

// Each test gets its own temporary folders, an in-memory settings store and scripted prompts, so
// no state carries over between tests; the station is built over these and started before any test
// body runs.
class ViewerStationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The chart table must exist in the station folder before the station starts; if creating
        // it fails, the ASSERT ends SetUp and no station is started.
        ASSERT_TRUE(ChartTable::create(folder.path(), nullptr));
        station = std::make_unique<Station>(folder, store, prompts);
        station->start();
        form = station->windows.ViewerSetForm;
    }
    // Opens "Viewer設定" from the main menu and runs the steps inside it.
    void inViewerSettings(const std::function<void(TViewerSetForm &)> &steps)
    {
        // Set only inside the modal script, so the check after the trigger fails if the menu never
        // reached the modal run for "TViewerSetForm".
        bool opened = false;
        // The script stands in for the modal loop: it shows the dialog so its widgets behave as on
        // screen, runs the steps, hides it and reports Rejected. The cast relies on the prompt key
        // naming the dialog's real type.
        prompts.modalScripts["TViewerSetForm"] = [&](QDialog &dialog) {
            opened = true;
            dialog.show();
            steps(static_cast<TViewerSetForm &>(dialog));
            dialog.hide();
            return int(QDialog::Rejected);
        };
        // The trigger runs the whole modal script before returning, so the by-reference captures
        // of opened and steps are still alive.
        station->form.ViewerSetMenu->trigger();
        EXPECT_TRUE(opened) << "Viewer設定 did not open";
    }
    // Gives values the check accepts: users one and three are numbered, slot four has only a
    // password, and a base path is set.
    void fillValid(TViewerSetForm &f)
    {
        f.UserNo[0]->setText("0012");
        f.Password[0]->setText(QString::fromUtf8("ひみつ"));
        f.UserNo[2]->setText("7");
        f.Password[3]->setText("orphan"); // no number: unused slot, password still written
        f.BaseAddress->setText("/srv/charts");
    }
    // folder is the station's own folder, holding the chart table and any key file, while other
    // holds the files reached through the save and open prompts.
    TempFolder folder;
    TempFolder other;
    MemorySettingsBackend store;
    ScriptedPrompts prompts;
    std::unique_ptr<Station> station;
    TViewerSetForm *form = nullptr;
};

} // namespace

// Two openings in a row show that filled boxes, a passed check and unmasked passwords from one
// opening are all gone at the next.
TEST_F(ViewerStationTest, TheWindowStartsEmptyEachTimeWithMaskedPasswords)
{
    EXPECT_TRUE(station->form.ViewerSetMenu->isEnabled());
    EXPECT_TRUE(station->form.PIdNoNemu->isEnabled());
    inViewerSettings([&](TViewerSetForm &f) {
        EXPECT_EQ(f.windowTitle(), "Viewer設定");
        for (QLineEdit *box : f.Password)
            EXPECT_EQ(box->echoMode(), QLineEdit::Password);
        // The single check box switches all five password boxes between masked and plain.
        f.ShowPassword->setChecked(true);
        for (QLineEdit *box : f.Password)
            EXPECT_EQ(box->echoMode(), QLineEdit::Normal);
        fillValid(f);
        f.Button1->click();
        EXPECT_TRUE(f.checkPassed());
    });
    inViewerSettings([&](TViewerSetForm &f) {
        for (int i = 0; i < 5; ++i) {
            EXPECT_TRUE(f.UserNo[i]->text().isEmpty());
            EXPECT_TRUE(f.Password[i]->text().isEmpty());
            EXPECT_EQ(f.Password[i]->echoMode(), QLineEdit::Password);
        }
        EXPECT_TRUE(f.BaseAddress->text().isEmpty());
        EXPECT_TRUE(f.ErrorMessage->text().isEmpty());
        EXPECT_FALSE(f.checkPassed());
        // Characters the code page cannot hold are refused as they are typed.
        f.Password[0]->insert(QString::fromUtf8("ab😀"));
        // The whole insertion is refused, so the plain "ab" in front of the unsupported character
        // is dropped as well.
        EXPECT_EQ(f.Password[0]->text(), "");
        f.Password[0]->insert(QString::fromUtf8("あb"));
        EXPECT_EQ(f.Password[0]->text(), QString::fromUtf8("あb"));
    });
    // One modal record for each of the two openings.
    EXPECT_EQ(prompts.count("modal"), 2);
}

// Each round gives user i an out-of-range number (0 or 100000000) and the next user "x". The
// message always names user i, so users are checked in order, the first failure alone is shown,
// and the wrong base path is never reached.
TEST_F(ViewerStationTest, TheCheckShowsTheFirstFailureInRed)
{
    inViewerSettings([&](TViewerSetForm &f) {
        const QStringList users = {"ユーザー１", "ユーザー２", "ユーザー３", "ユーザー４", "ユーザー５"};
        for (int i = 0; i < 5; ++i) {
            f.FormShow();
            f.BaseAddress->setText("ab"); // also wrong, but users come first
            f.UserNo[i]->setText(i % 2 ? "100000000" : "0");
            if (i < 4)
                f.UserNo[i + 1]->setText("x"); // a later user's failure is not the one shown
            f.Button1->click();
            EXPECT_EQ(f.ErrorMessage->text(), users[i] + "にエラーがあります。");
            EXPECT_EQ(colourOf(f.ErrorMessage), QColor(Qt::red));
            EXPECT_FALSE(f.checkPassed());
        }
        f.FormShow();
        f.UserNo[1]->setText("5");
        // In CP932 each of these kana takes two bytes, so ten give 20 bytes and fail, while nine
        // give 18 and pass.
        f.Password[1]->setText(QString::fromUtf8("あいうえおかきくけこ")); // 20 bytes
        f.Button1->click();
        EXPECT_EQ(f.ErrorMessage->text(), "ユーザー２にエラーがあります。");
        f.Password[1]->setText(QString::fromUtf8("あいうえおかきくけ"));   // 18 bytes
        f.Button1->click();
        // With user two fixed, the next failure is the base path, which FormShow left empty.
        EXPECT_EQ(f.ErrorMessage->text(), "ベースパスにエラーがあります。");
        f.FormShow();
        f.BaseAddress->setText("ab");
        f.Password[1]->setText(QString(30, 'p')); // no number: not checked
        f.Button1->click();
        EXPECT_EQ(f.ErrorMessage->text(), "ベースパスにエラーがあります。");
        // "ab" failed and "abc" passes, so a three-character base path is accepted.
        f.BaseAddress->setText("abc");
        f.Button1->click();
        EXPECT_EQ(f.ErrorMessage->text(), "確認済み");
        // The pass message keeps the red of the failure messages; only the file messages are
        // black.
        EXPECT_EQ(colourOf(f.ErrorMessage), QColor(Qt::red));
        EXPECT_TRUE(f.checkPassed());
    });
}

TEST_F(ViewerStationTest, WriteMakesTheFileThatOpensslDecryptsToTheRecord)
{
    // The station's key file holds a key openssl can take (see opensslcheck.h).
    folder.write("ViewerFile.key", viewerKeyFileText(test::repeatedBlockKey()));
    // The level texts come from the station settings, not from the window, and are written into
    // the record's front and back slots.
    TRegistory &settings = station->form.settings();
    settings.L1Front = "K";
    settings.L2Back = QString::fromUtf8("号");
    settings.L4Front = "ABCDEFGHIJKLMN"; // longer than its 12-byte slot
    // An older file already at the target name is replaced.
    other.write("ViewerFile.dat", "an older file");
    // The save prompt returns a different name, yet the file written is ViewerFile.dat in that
    // same folder and the typed name is never created.
    prompts.chosenFiles.push_back({other.file("typed-name.txt")});
    inViewerSettings([&](TViewerSetForm &f) {
        fillValid(f);
        f.WriteMenu->trigger();
        EXPECT_EQ(f.ErrorMessage->text(), "ファイルに書き込みしました");
        EXPECT_EQ(colourOf(f.ErrorMessage), QColor(Qt::black));
    });
    // The save prompt is the second record, after the window's own opening, and it does not ask
    // before replacing the older file.
    EXPECT_EQ(prompts.records[1].kind, "save");
    EXPECT_FALSE(prompts.records[1].asksBeforeReplacing); // overwritten without a question
    EXPECT_EQ(prompts.count("yesno") + prompts.count("okcancel") + prompts.count("error"), 0);
    EXPECT_FALSE(QFile::exists(other.file("typed-name.txt")));
    const QByteArray content = other.read("ViewerFile.dat");
    ASSERT_EQ(content.size(), 326);

    // The true flag makes the helper decrypt, while the read test passes false to encrypt; the
    // decrypted bytes must equal the record rebuilt from the expected fields.
    const test::ToolRun plain = test::opensslBfCfb(content, test::repeatedBlockKey(), true);
    ASSERT_TRUE(test::succeeded(plain));
    ViewerRecord expected;
    expected.version = "Viewer V1";
    expected.basePath = "/srv/charts";
    // "ABCDEFGHIJKLMN" keeps only its first twelve bytes, and the kanji back text is stored in
    // CP932.
    expected.front = {"K", "", "", "ABCDEFGHIJKL"};
    expected.back = {"", text::toCp932(QString::fromUtf8("号")), "", ""};
    expected.users[0] = {"0012", text::toCp932(QString::fromUtf8("ひみつ"))};
    // User three has a number with no password and user four a password with no number; both are
    // kept as entered.
    expected.users[2] = {"7", ""};
    expected.users[3] = {"", "orphan"};
    EXPECT_EQ(plain.out, buildViewerRecord(expected));
}

TEST_F(ViewerStationTest, WriteRunsTheCheckAgainAndCancelWritesNothing)
{
    // Only one chosen file is queued, so the second save prompt finds none and is treated as
    // cancelled.
    prompts.chosenFiles.push_back({other.file("ViewerFile.dat")});
    inViewerSettings([&](TViewerSetForm &f) {
        fillValid(f);
        f.Button1->click();
        ASSERT_TRUE(f.checkPassed());
        f.UserNo[0]->setText("0");
        // A pass from an earlier check does not carry over: writing checks again and fails on user
        // one.
        f.WriteMenu->trigger();
        EXPECT_EQ(f.ErrorMessage->text(), "ユーザー１にエラーがあります。");
        EXPECT_FALSE(f.checkPassed());
        // Cancelling the save dialog ends silently.
        f.UserNo[0]->setText("1");
        f.WriteMenu->trigger();
        // The message from the failed write remains, showing that the cancelled save changed
        // nothing.
        EXPECT_EQ(f.ErrorMessage->text(), "ユーザー１にエラーがあります。");
    });
    EXPECT_FALSE(QFile::exists(other.file("ViewerFile.dat")));
    // Both writes show the save prompt, so the check comes after the file is chosen; the first
    // write chose a file and then failed the check.
    EXPECT_EQ(prompts.count("save"), 2);
}

TEST_F(ViewerStationTest, ReadFillsTheBoxesFromAFileOpensslEncrypted)
{
    folder.write("ViewerFile.key", viewerKeyFileText(test::repeatedBlockKey()));
    ViewerRecord record;
    record.version = "Viewer V1";
    record.basePath = text::toCp932(QString::fromUtf8("//server/カルテ"));
    record.front = {"L1", "L2", "L3", "L4"}; // level texts are neither shown nor kept
    record.users[1] = {"00042", "pw"};
    record.users[4] = {"5", text::toCp932(QString::fromUtf8("パスワード"))};
    // The false flag makes the helper encrypt the built record with the key that the station's key
    // file holds.
    const test::ToolRun cipher = test::opensslBfCfb(buildViewerRecord(record), test::repeatedBlockKey(), false);
    ASSERT_TRUE(test::succeeded(cipher));
    other.write("ViewerFile.dat", cipher.out);
    // A lower-case copy with the same content, used to show that the file name's letter case
    // counts.
    other.write("viewerfile.dat", cipher.out);
    other.make("old");
    // This copy is encrypted with the built-in key, not the one in the key file.
    other.write("old/ViewerFile.dat", encryptViewerRecord(record, builtInViewerKey())); // another key

    // After this list is used up, later reads either set a new list or find it empty and are
    // cancelled.
    prompts.chosenFiles = {{other.file("ViewerFile.dat")}};
    inViewerSettings([&](TViewerSetForm &f) {
        f.Button1->click(); // a pass mark from before is cleared by the read
        f.ReadMenu->trigger();
        EXPECT_EQ(f.ErrorMessage->text(), "ファイルをオープンしました");
        EXPECT_EQ(colourOf(f.ErrorMessage), QColor(Qt::black));
        EXPECT_FALSE(f.checkPassed());
        EXPECT_EQ(f.UserNo[1]->text(), "00042");
        EXPECT_EQ(f.Password[1]->text(), "pw");
        EXPECT_EQ(f.UserNo[4]->text(), "5");
        EXPECT_EQ(f.Password[4]->text(), QString::fromUtf8("パスワード"));
        // User one's slot in the record was left empty, so its box is empty.
        EXPECT_EQ(f.UserNo[0]->text(), "");
        EXPECT_EQ(f.BaseAddress->text(), QString::fromUtf8("//server/カルテ"));

        // Letter case counts in the file name.
        prompts.chosenFiles = {{other.file("viewerfile.dat")}};
        f.ReadMenu->trigger();
        EXPECT_EQ(f.ErrorMessage->text(), "オープンファイルエラー");
        EXPECT_EQ(colourOf(f.ErrorMessage), QColor(Qt::red));
        // A file of another key is a version error; the boxes keep their texts.
        prompts.chosenFiles = {{other.file("old/ViewerFile.dat")}};
        f.ReadMenu->trigger();
        EXPECT_EQ(f.ErrorMessage->text(), "ファイルバージョンエラー");
        EXPECT_EQ(f.UserNo[1]->text(), "00042");
        // Cancelled: the message is emptied, nothing else happens.
        f.ReadMenu->trigger();
        EXPECT_EQ(f.ErrorMessage->text(), "");
        EXPECT_EQ(f.UserNo[1]->text(), "00042");
    });
    // None of the read failures raises an error prompt; they show only in the window's message
    // label.
    EXPECT_EQ(prompts.count("error"), 0);
}

TEST_F(ViewerStationTest, WriteThenReadGivesBackEveryBox)
{
    prompts.chosenFiles = {{other.file("ViewerFile.dat")}, {other.file("ViewerFile.dat")}};
    inViewerSettings([&](TViewerSetForm &f) {
        // An empty number and a number with leading spaces both pass the write's check and come
        // back unchanged.
        const QStringList numbers = {"1", "", "99999999", "0003", "  5"};
        const QStringList passwords = {"a", "b", QString::fromUtf8("全角ぱすわーど"), "", QString(18, 'z')};
        for (int i = 0; i < 5; ++i) {
            f.UserNo[i]->setText(numbers[i]);
            f.Password[i]->setText(passwords[i]);
        }
        f.BaseAddress->setText(QString::fromUtf8("/データ/charts"));
        f.WriteMenu->trigger();
        ASSERT_EQ(f.ErrorMessage->text(), "ファイルに書き込みしました");
        // FormShow empties the boxes, so every text checked afterwards must come from the file.
        f.FormShow();
        f.ReadMenu->trigger();
        EXPECT_EQ(f.ErrorMessage->text(), "ファイルをオープンしました");
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(f.UserNo[i]->text(), numbers[i]);
            EXPECT_EQ(f.Password[i]->text(), passwords[i]);
        }
        EXPECT_EQ(f.BaseAddress->text(), QString::fromUtf8("/データ/charts"));
    });
    // Without a key file the built-in key is used, as in the viewer.
    EXPECT_EQ(readViewerFile(other.file("ViewerFile.dat"), builtInViewerKey()).status, ViewerFileRead::Status::Ok);
}

TEST_F(ViewerStationTest, ABasePathCutToItsSlotIsReported)
{
    // 52 bytes: the last double-byte character does not fit the 50 of the file.
    const QString typed = QStringLiteral("//server/charts/") + QString(18, QChar(0x30AB));
    const QString kept = QStringLiteral("//server/charts/") + QString(17, QChar(0x30AB));
    ASSERT_EQ(text::cp932Length(typed), 52);
    prompts.chosenFiles = {{other.file("ViewerFile.dat")}, {other.file("ViewerFile.dat")}};
    inViewerSettings([&](TViewerSetForm &f) {
        fillValid(f);
        f.BaseAddress->setText(typed);
        f.WriteMenu->trigger();
        // The cut does not stop the write; it reports success and gives one warning prompt.
        EXPECT_EQ(f.ErrorMessage->text(), "ファイルに書き込みしました");
        f.ReadMenu->trigger();
        EXPECT_EQ(f.BaseAddress->text(), kept);
    });
    ASSERT_EQ(prompts.count("warn"), 1);
    // Picks the text of the first warning record to check that it names the limit and the
    // shortened path.
    const QString warning = prompts.records[size_t(std::find_if(prompts.records.begin(), prompts.records.end(),
                                                                [](const auto &r) { return r.kind == "warn"; })
                                                   - prompts.records.begin())]
                                .text;
    EXPECT_TRUE(warning.contains("50")) << warning.toStdString();
    EXPECT_TRUE(warning.contains(kept)) << warning.toStdString();

    // Within its slot: no word about it.
    prompts.chosenFiles = {{other.file("ViewerFile.dat")}};
    inViewerSettings([&](TViewerSetForm &f) {
        fillValid(f);
        // Exactly 50 single-byte characters fill the slot without a cut, so the warning count
        // stays at one.
        f.BaseAddress->setText(QString(50, QLatin1Char('x')));
        f.WriteMenu->trigger();
        EXPECT_EQ(f.ErrorMessage->text(), "ファイルに書き込みしました");
    });
    EXPECT_EQ(prompts.count("warn"), 1);
}

TEST_F(ViewerStationTest, AnUnusableKeyFileStopsReadAndWrite)
{
    folder.write("ViewerFile.key", "key=tooshort\niv=12345678\n");
    // The data file uses the built-in key, so any read failure here comes from the bad key file
    // alone.
    other.write("ViewerFile.dat", encryptViewerRecord(ViewerRecord{}, builtInViewerKey()));
    prompts.chosenFiles = {{other.file("new/ViewerFile.dat")}, {other.file("ViewerFile.dat")}};
    // The target folder is made before the write, so a missing file afterwards is caused by the
    // key file and not by the folder.
    other.make("new");
    inViewerSettings([&](TViewerSetForm &f) {
        fillValid(f);
        f.WriteMenu->trigger();
        f.ReadMenu->trigger();
        // The failed read left the boxes with the values already typed.
        EXPECT_EQ(f.UserNo[0]->text(), "0012");
    });
    // One error per action, and the last one names the key file.
    EXPECT_EQ(prompts.count("error"), 2);
    EXPECT_TRUE(prompts.records.back().text.contains("ViewerFile.key"));
    EXPECT_FALSE(QFile::exists(other.file("new/ViewerFile.dat")));
}

TEST_F(ViewerStationTest, TheEditMenuPastesTheBasePath)
{
    station->form.settings().Target = "/srv/station-charts";
    inViewerSettings([&](TViewerSetForm &f) {
        // EditMenuClick enables the paste item only while the clipboard holds text.
        QApplication::clipboard()->clear();
        f.EditMenuClick();
        EXPECT_FALSE(f.PasteBaseMenu->isEnabled());
        QApplication::clipboard()->setText("/mnt");
        f.EditMenuClick();
        EXPECT_TRUE(f.PasteBaseMenu->isEnabled());
        f.BaseAddress->setText("//host/charts");
        // The cursor sits after "//host", so the pasted "/mnt" goes in there.
        f.BaseAddress->setCursorPosition(6);
        f.PasteBaseMenu->trigger();
        EXPECT_EQ(f.BaseAddress->text(), "//host/mnt/charts");
        // This item replaces the whole base path with the station's Target setting.
        f.ThisPcBaseMenu->trigger();
        EXPECT_EQ(f.BaseAddress->text(), "/srv/station-charts");
    });
}

TEST_F(ViewerStationTest, ChartLookupShowsThePatientFolder)
{
    TRegistory &settings = station->form.settings();
    // With L1Front "K" and L4Back "z", number 12345 is padded to eight digits, 00012345, and split
    // into pairs, giving K00/01/23/45z under Target.
    settings.Target = other.path();
    settings.L1Front = "K";
    settings.L4Back = "z";
    const QString patient = other.make("K00/01/23/45z");
    other.write("K00/01/23/45z/HP0001_12345_0.pdf", "%PDF");
    other.make("K00/00/00/07z"); // an empty patient folder
    // A message left on the main form is cleared by the look-up.
    station->form.showMessage("left from before");

    QStringList shownFolders;
    TView *view = station->windows.View;
    // Each folder shown is recorded, and ToolButton2 switches the view to the list style, which
    // the later check shows is kept.
    prompts.modalScripts["TView"] = [&](QDialog &) {
        shownFolders << view->folder();
        view->ToolButton2->click(); // the list style stays for the next look-up
        return int(QDialog::Rejected);
    };
    prompts.modalScripts["TPdfViewerForm"] = [&](QDialog &dialog) {
        auto &f = static_cast<TPdfViewerForm &>(dialog);
        dialog.show();
        EXPECT_EQ(f.windowTitle(), "カルテ照会");
        EXPECT_TRUE(f.PidNo->text().isEmpty());
        struct Case {
            QString typed;
            QString message;
        };
        // "0" and "100000000" are out of range and "12a" is not a number. "99999999" has no
        // folder, so it is a connection error. "12345" and "00012345" open the same folder, and
        // "7" opens its empty folder.
        const Case cases[] = {
            {"0", "患者番号エラー"},   {"100000000", "患者番号エラー"}, {"12a", "患者番号エラー"},
            {"99999999", "接続エラー"}, {"12345", ""},                   {"00012345", ""},
            {"7", ""},
        };
        for (const Case &c : cases) {
            f.PidNo->setText(c.typed);
            f.Button1->click();
            EXPECT_EQ(f.ErrorDisp->text(), c.message) << c.typed.toStdString();
        }
        f.PidNo->setText("5");
        dialog.hide();
        dialog.show(); // every showing starts empty
        EXPECT_TRUE(f.PidNo->text().isEmpty());
        EXPECT_TRUE(f.ErrorDisp->text().isEmpty());
        dialog.hide();
        return int(QDialog::Rejected);
    };
    station->form.PIdNoNemu->trigger();
    EXPECT_TRUE(station->form.message().isEmpty());
    // The same patient folder appears twice, for 12345 and 00012345, and then the empty folder for
    // 7.
    EXPECT_EQ(shownFolders, (QStringList{patient, patient, other.file("K00/00/00/07z")}));
    EXPECT_EQ(view->viewStyle(), TView::ViewStyle::List);
    EXPECT_EQ(view->model->rowCount(), 0);
    EXPECT_EQ(view->mode(), TView::Mode::Station);

    // The base folder comes from the settings at each look-up.
    settings.Target = folder.path();
    prompts.modalScripts["TPdfViewerForm"] = [&](QDialog &dialog) {
        auto &f = static_cast<TPdfViewerForm &>(dialog);
        f.PidNo->setText("12345");
        f.Button1->click();
        EXPECT_EQ(f.ErrorDisp->text(), "接続エラー");
        return int(QDialog::Rejected);
    };
    // Counting from here measures only this look-up, and shownFolders staying at three shows that
    // the folder view was not opened.
    const int before = timesShown(prompts, "TPdfViewerForm");
    station->form.PIdNoNemu->trigger();
    EXPECT_EQ(timesShown(prompts, "TPdfViewerForm"), before + 1);
    EXPECT_EQ(shownFolders.size(), 3);
}
