// The viewer program driven offscreen with scripted operator answers: its
// start, the login against the five user slots, the look-up and its folder
// list, and the messages of every state.
#include "aboutbox.h"
#include "common/viewerfile/opensslcheck.h"
#include "filelist/filelistwindow.h"
#include "filelist/folderlistmodel.h"
#include "folders/pathstring.h"
#include "loginform.h"
#include "support/qtprint.h"
#include "support/scriptedprompts.h"
#include "support/tempfolder.h"
#include "text/cp932.h"
#include "viewerfile/viewerfile.h"
#include "viewmainform.h"
#include "viewwindows.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace vexa;
using vexa::test::ScriptedPrompts;
using vexa::test::TempFolder;

namespace {

// Converts a UTF-8 literal to CP932 bytes, the encoding the record keeps its texts in.
QByteArray cp(const char *utf8)
{
    return text::toCp932(QString::fromUtf8(utf8));
}

// A running viewer whose program folder is a temporary folder.
class Viewer {
public:
    // The form takes the program folder, where the tests put ViewerFile.dat and its key, and the
    // scripted prompts. The windows are made at once, before start is called.
    Viewer(const TempFolder &folder, ScriptedPrompts &prompts) : form(folder.path(), prompts)
    {
        createViewerWindows(form, windows);
    }
    // Shows the form and lets the event loop run twice. The tests expect the login dialog and its
    // outcome to be finished when start returns.
    void start()
    {
        form.show();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
    TForm1 form;
    ViewerWindows windows;
};

class ViewerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Slot 0 stays empty and slot 1 has no password. Slots 2 and 3 share number 200 with
        // different passwords, and either one logs in. Slot 4's number keeps its leading zero and
        // its password is CP932.
        record.version = "Viewer V1";
        record.basePath = text::toCp932(charts.path());
        record.front = {"K", "", "", ""};
        record.back = {"", "", "", cp("号")};
        record.users[1] = {"100", ""};          // no password
        record.users[2] = {"200", "first"};
        record.users[3] = {"200", "second"};    // the same number twice
        record.users[4] = {"0300", cp("パス")};
    }
    void writeFile(const ViewerKey &key = builtInViewerKey())
    {
        // Writes the record, encrypted with the given key, into the program folder under the name
        // the viewer reads.
        ASSERT_TRUE(writeViewerFile(program.file("ViewerFile.dat"), record, key));
    }
    // Answers the login dialog with the texts typed, or cancels it.
    void typeLogin(const QString &user, const QString &password, bool ok = true)
    {
        // The script replaces the modal run of the login dialog. It shows the dialog first,
        // because showing empties both fields, as TheLoginDialogStartsEmptyAndMasked checks. It
        // then types the texts and returns Accepted or Rejected.
        prompts.modalScripts["TLoginForm"] = [=](QDialog &dialog) {
            auto &login = static_cast<TLoginForm &>(dialog);
            dialog.show();
            login.UserEdit->setText(user);
            login.PassEdit->setText(password);
            dialog.hide();
            return int(ok ? QDialog::Accepted : QDialog::Rejected);
        };
    }
    TempFolder program;
    TempFolder charts;
    ViewerRecord record;
    ScriptedPrompts prompts;
};

} // namespace

TEST_F(ViewerTest, StartsItsWindowsInOrderAndLogsInAtOnce)
{
    writeFile();
    typeLogin("200", "second");
    Viewer viewer(program, prompts);
    QStringList created;
    // The dialogs are children of the form, listed in the order they were made.
    for (QObject *child : viewer.form.children())
        if (auto *dialog = qobject_cast<QDialog *>(child))
            created << dialog->objectName();
    EXPECT_EQ(created, (QStringList{"TView", "TLoginForm", "TAboutBox"}));
    EXPECT_EQ(viewer.windows.View->mode(), TView::Mode::Viewer);

    viewer.start();
    EXPECT_EQ(viewer.form.windowTitle(), "Orbel VexaView");
    // Starting runs exactly one modal dialog, the login, recorded by its class name and its title.
    ASSERT_EQ(prompts.count("modal"), 1);
    EXPECT_EQ(prompts.records[0].caption, "TLoginForm");
    EXPECT_EQ(prompts.records[0].text, "ログイン");
    EXPECT_TRUE(viewer.form.loggedIn());
    EXPECT_TRUE(viewer.form.ErrorDisp->text().isEmpty());
    // The path builder follows the file's base path and level texts.
    EXPECT_EQ(viewer.form.paths().base, charts.path());
    EXPECT_EQ(viewer.form.paths().front[0], "K");
    EXPECT_EQ(viewer.form.paths().back[3], QString::fromUtf8("号"));
}

TEST_F(ViewerTest, LogsInOnlyWithAMatchingSlot)
{
    writeFile();
    struct Case {
        QString user, password;
        bool loggedIn;
    };
    const Case cases[] = {
        {"100", "", true},
        {"100", "x", false},
        {"200", "first", true},
        {"200", "second", true},
        {"200", "FIRST", false},
        {" 200", "first", false},   // a leading blank is part of the number
        {"200 ", "first", false},
        {"0300", QString::fromUtf8("パス"), true},
        {"300", QString::fromUtf8("パス"), false}, // leading zeros count
        {"", "", false},            // unused slots never match
        {"999", "", false},
    };
    // Each case uses a fresh viewer with its own prompts, so the counts start at zero; the login
    // script is copied into them.
    for (const Case &c : cases) {
        ScriptedPrompts answers;
        prompts.modalScripts.clear();
        typeLogin(c.user, c.password);
        answers.modalScripts = prompts.modalScripts;
        Viewer viewer(program, answers);
        viewer.start();
        EXPECT_EQ(viewer.form.loggedIn(), c.loggedIn) << c.user.toStdString() << " / " << c.password.toStdString();
        // A failed login shows the message and does not ask again, so exactly one modal run is
        // recorded.
        EXPECT_EQ(viewer.form.ErrorDisp->text(), c.loggedIn ? "" : "ログインができません。") << c.user.toStdString();
        EXPECT_EQ(answers.count("modal"), 1); // no second attempt
    }
}

TEST_F(ViewerTest, StaysLoggedOutWithTheReasonShown)
{
    struct Case {
        const char *what;
        std::function<void()> prepare;
        QString message;
        int logins;
    };
    // Each case sets up one reason the viewer cannot log in, with the message shown and how many
    // login dialogs ran. The login is asked only when the file reads correctly.
    const Case cases[] = {
        {"no file", [] {}, "ご使用できません。", 0},
        {"another key", [&] { writeFile(test::repeatedBlockKey()); }, "ファイルバージョンエラー", 0},
        {"cut file",
         [&] {
             writeFile();
             // The file is cut to its first 200 bytes, which reads as a version error.
             program.write("ViewerFile.dat", program.read("ViewerFile.dat").left(200));
         },
         "ファイルバージョンエラー", 0},
        {"wrong version",
         [&] {
             record.version = "Viewer V2";
             writeFile();
             // The version is restored, so later cases write Viewer V1 again.
             record.version = "Viewer V1";
         },
         "ファイルバージョンエラー", 0},
        {"login cancelled",
         [&] {
             writeFile();
             typeLogin("100", "", false);
         },
         "ログインはキャンセルされました。", 1},
    };
    for (const Case &c : cases) {
        // Each case starts without a file and with no scripts or records left over from the case
        // before.
        QFile::remove(program.file("ViewerFile.dat"));
        prompts.modalScripts.clear();
        prompts.records.clear();
        c.prepare();
        Viewer viewer(program, prompts);
        viewer.start();
        EXPECT_FALSE(viewer.form.loggedIn()) << c.what;
        EXPECT_EQ(viewer.form.ErrorDisp->text(), c.message) << c.what;
        EXPECT_EQ(prompts.count("modal"), c.logins) << c.what;
        EXPECT_EQ(prompts.count("error"), 0) << c.what;
        // Looking up while logged out is refused.
        viewer.form.PidNo->setText("12345");
        // A look-up while logged out shows the unusable message and opens no dialog.
        viewer.form.Button1->click();
        EXPECT_EQ(viewer.form.ErrorDisp->text(), "ご使用できません。") << c.what;
        EXPECT_EQ(prompts.count("modal"), c.logins) << c.what;
    }
}

TEST_F(ViewerTest, ReadsAFileOpensslEncryptedWithItsKeyFile)
{
    program.write("ViewerFile.key", viewerKeyFileText(test::repeatedBlockKey()));
    // The record is built and encrypted by the openssl tool rather than by writeViewerFile. The
    // viewer reads it with the key from ViewerFile.key.
    const test::ToolRun cipher = test::opensslBfCfb(buildViewerRecord(record), test::repeatedBlockKey(), false);
    ASSERT_TRUE(test::succeeded(cipher));
    program.write("ViewerFile.dat", cipher.out);
    typeLogin("0300", QString::fromUtf8("パス"));
    Viewer viewer(program, prompts);
    viewer.start();
    EXPECT_TRUE(viewer.form.loggedIn());
    EXPECT_EQ(viewer.form.record(), record);

    // A key file that cannot be used is reported and keeps the viewer closed.
    program.write("ViewerFile.key", "key=x\n");
    ScriptedPrompts answers;
    Viewer second(program, answers);
    second.start();
    EXPECT_FALSE(second.form.loggedIn());
    EXPECT_EQ(answers.count("error"), 1);
    EXPECT_EQ(answers.count("modal"), 0);
    EXPECT_EQ(second.form.ErrorDisp->text(), "ご使用できません。");
}

TEST_F(ViewerTest, LooksThePatientUpInTheReadOnlyList)
{
    writeFile();
    typeLogin("100", "");
    // With front "K" and back "号", patient 12345 is padded to the eight digits 00012345 and split
    // in pairs, giving K00/01/23/45号. Likewise 99999999 gives K99/99/99/99号.
    const QString patient = charts.make(QString::fromUtf8("K00/01/23/45号"));
    charts.write(QString::fromUtf8("K00/01/23/45号/HP0001_12345_0.pdf"), "%PDF");
    const QString empty = charts.make(QString::fromUtf8("K99/99/99/99号"));
    Viewer viewer(program, prompts);
    viewer.start();
    ASSERT_TRUE(viewer.form.loggedIn());

    QStringList folders;
    QList<int> rows;
    // Each opened list records its folder and row count and checks that rows cannot be edited. It
    // then opens the first entry when there is one, and closes.
    prompts.modalScripts["TView"] = [&](QDialog &) {
        TView &view = *viewer.windows.View;
        folders << view.folder();
        rows << view.model->rowCount();
        EXPECT_FALSE(view.model->flags(view.model->index(0, 0)) & Qt::ItemIsEditable);
        if (view.model->rowCount() > 0)
            view.openEntry(0);
        return int(QDialog::Rejected);
    };
    struct Case {
        QString typed, message;
    };
    // Empty input or a number outside 1 to 99999999 gives the number error. 1 maps to a folder
    // that does not exist and gives the connection error. 12345 and 0012345 reach the same folder,
    // and 99999999 reaches the empty one.
    const Case cases[] = {
        {"0", "患者番号エラー"},   {"100000000", "患者番号エラー"}, {"-1", "患者番号エラー"},
        {"", "患者番号エラー"},    {"1", "接続エラー"},             {"12345", ""},
        {"0012345", ""},           {"99999999", ""},
    };
    for (const Case &c : cases) {
        viewer.form.PidNo->setText(c.typed);
        viewer.form.Button1->click();
        EXPECT_EQ(viewer.form.ErrorDisp->text(), c.message) << c.typed.toStdString();
    }
    // Only the three successful look-ups opened the list. Just the two with a row opened their
    // PDF.
    EXPECT_EQ(folders, (QStringList{patient, patient, empty}));
    EXPECT_EQ(rows, (QList<int>{1, 1, 0}));
    EXPECT_EQ(prompts.opened, (QStringList{patient + "/HP0001_12345_0.pdf", patient + "/HP0001_12345_0.pdf"}));
    // Opening the entry leaves the file where it was.
    EXPECT_TRUE(QFile::exists(patient + "/HP0001_12345_0.pdf"));
}

TEST_F(ViewerTest, TheLoginDialogStartsEmptyAndMasked)
{
    Viewer viewer(program, prompts);
    TLoginForm &login = *viewer.windows.LoginForm;
    EXPECT_EQ(login.windowTitle(), "ログイン");
    EXPECT_EQ(login.PassEdit->echoMode(), QLineEdit::Password);
    login.ShowPassword->setChecked(true);
    EXPECT_EQ(login.PassEdit->echoMode(), QLineEdit::Normal);
    login.UserEdit->setText("1");
    login.PassEdit->setText("p");
    login.show();
    // Showing the dialog clears both fields and masks the password again, even after the check box
    // had unmasked it.
    EXPECT_TRUE(login.UserEdit->text().isEmpty());
    EXPECT_TRUE(login.PassEdit->text().isEmpty());
    EXPECT_EQ(login.PassEdit->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(login.ErrorMes->text().isEmpty());
    // Button1 accepts the dialog, and reject closes it as rejected.
    login.Button1->click();
    EXPECT_EQ(login.result(), QDialog::Accepted);
    login.show();
    login.reject();
    EXPECT_EQ(login.result(), QDialog::Rejected);
}

TEST_F(ViewerTest, HelpOpensOnlyAnExistingHelpFileAndInfoShowsTheAboutWindow)
{
    Viewer viewer(program, prompts);
    viewer.start();
    QStringList bar;
    for (QAction *action : viewer.form.menuBar()->actions())
        bar << action->text();
    EXPECT_EQ(bar, (QStringList{"ヘルプ", "info"}));
    // Without VexaView.chm in the program folder the help item opens nothing. Once the file
    // exists, it opens that file.
    viewer.form.HelpMenu->trigger();
    EXPECT_TRUE(prompts.opened.isEmpty());
    program.write("VexaView.chm", "help");
    viewer.form.HelpMenu->trigger();
    EXPECT_EQ(prompts.opened, QStringList{program.file("VexaView.chm")});
    viewer.form.InfoMenu->trigger();
    // Info runs the about box, recorded by its class name.
    EXPECT_EQ(prompts.records.back().caption, "TAboutBox");
}
