// The real operator prompts, driven offscreen: what Qt's own dialogs ask.

#include "ui/qtoperatorprompts.h"

#include "support/qtprint.h"
#include "support/tempfolder.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QTimer>

#include <gtest/gtest.h>

using namespace vexa;
using vexa::test::TempFolder;

// The save chooser asks before replacing an existing file unless told that
// the caller appends to it or overwrites it on purpose.
TEST(QtOperatorPrompts, TheSaveChooserAsksAboutAnExistingFileOnlyWhenToldTo)
{
    TempFolder folder;
    folder.write(QStringLiteral("PathData.txt"), "lines filed before\r\n");
    const QString existing = folder.file(QStringLiteral("PathData.txt"));
    for (const ExistingFile mode : {ExistingFile::AskBeforeReplacing, ExistingFile::TakeWithoutAsking}) {
        const bool asks = mode == ExistingFile::AskBeforeReplacing;
        SCOPED_TRACE(asks ? "asking" : "taking");
        // Whatever window is modal is answered: the chooser with the
        // existing file, a question with "Yes". One that stays is closed
        // after ten seconds, failing the test rather than hanging it.
        int choosersAnswered = 0;
        QStringList questions;
        int ticks = 0;
        bool stuck = false;
        QTimer answer;
        answer.setInterval(10);
        QObject::connect(&answer, &QTimer::timeout, [&] {
            QWidget *modal = QApplication::activeModalWidget();
            if (++ticks > 1000 && modal) {
                stuck = true;
                QMetaObject::invokeMethod(modal, "reject", Qt::QueuedConnection);
            } else if (auto *box = qobject_cast<QMessageBox *>(modal)) {
                questions << box->text();
                // The answer is the button clicked, not the dialog's result.
                if (QAbstractButton *yes = box->button(QMessageBox::Yes))
                    yes->click();
                else
                    box->reject();
            } else if (auto *chooser = qobject_cast<QFileDialog *>(modal); chooser && choosersAnswered == 0) {
                ++choosersAnswered;
                chooser->selectFile(existing);
                // What its save button does; queued, as a question it asks
                // runs a loop of its own that this timer must reach.
                QMetaObject::invokeMethod(chooser, &QDialog::accept, Qt::QueuedConnection);
            }
        });
        answer.start();
        QtOperatorPrompts prompts;
        const QString chosen = prompts.chooseFileToSave(nullptr, QString(), existing,
                                                        QStringLiteral("テキスト (*.txt)"), mode);
        answer.stop();
        EXPECT_FALSE(stuck);
        EXPECT_EQ(choosersAnswered, 1);
        EXPECT_EQ(chosen, existing);
        EXPECT_EQ(questions.size(), asks ? 1 : 0) << questions.join(QLatin1Char('\n')).toStdString();
    }
}
