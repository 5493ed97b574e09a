/*
 * Implements each operator prompt directly with Qt's static message box and file dialog functions
 * and QDesktopServices, keeping no state between calls. Questions default to their negative
 * button, the file choosers pass on Qt's empty result when cancelled, and opening with the desktop
 * turns absolute paths into file URLs.
 */
#include "ui/qtoperatorprompts.h"

#include <QDesktopServices>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QUrl>

namespace vexa {

int QtOperatorPrompts::runModal(QDialog &dialog)
{
    // exec() blocks in a local event loop until the dialog closes and returns its result code.
    return dialog.exec();
}

bool QtOperatorPrompts::askYesNo(QWidget *parent, const QString &caption, const QString &text)
{
    // No is the default button, and any result other than Yes, including closing the box, gives
    // false.
    return QMessageBox::question(parent, caption, text, QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No)
           == QMessageBox::Yes;
}

bool QtOperatorPrompts::askOkCancel(QWidget *parent, const QString &caption, const QString &text)
{
    // Cancel is the default button; only an explicit OK gives true.
    return QMessageBox::question(parent, caption, text, QMessageBox::Ok | QMessageBox::Cancel,
                                 QMessageBox::Cancel)
           == QMessageBox::Ok;
}

void QtOperatorPrompts::inform(QWidget *parent, const QString &caption, const QString &text)
{
    QMessageBox::information(parent, caption, text);
}

void QtOperatorPrompts::warn(QWidget *parent, const QString &caption, const QString &text)
{
    QMessageBox::warning(parent, caption, text);
}

void QtOperatorPrompts::error(QWidget *parent, const QString &caption, const QString &text)
{
    QMessageBox::critical(parent, caption, text);
}

QStringList QtOperatorPrompts::chooseFilesToOpen(QWidget *parent, const QString &caption,
                                                 const QString &folder, const QString &filter)
{
    return QFileDialog::getOpenFileNames(parent, caption, folder, filter);
}

QString QtOperatorPrompts::chooseFileToOpen(QWidget *parent, const QString &caption,
                                            const QString &folder, const QString &filter)
{
    return QFileDialog::getOpenFileName(parent, caption, folder, filter);
}

QString QtOperatorPrompts::chooseFileToSave(QWidget *parent, const QString &caption,
                                            const QString &folder, const QString &filter,
                                            ExistingFile existing)
{
    // DontConfirmOverwrite leaves the decision about an existing file to the caller; the empty
    // default options let the dialog ask before replacing.
    const QFileDialog::Options options = existing == ExistingFile::TakeWithoutAsking
                                             ? QFileDialog::DontConfirmOverwrite
                                             : QFileDialog::Options();
    return QFileDialog::getSaveFileName(parent, caption, folder, filter, nullptr, options);
}

QString QtOperatorPrompts::chooseFolder(QWidget *parent, const QString &caption, const QString &folder)
{
    return QFileDialog::getExistingDirectory(parent, caption, folder);
}

OperatorPrompts::SaveChoice QtOperatorPrompts::chooseFileAndTypeToSave(QWidget *parent, const QString &caption,
                                                                      const QString &folder, const QString &filter)
{
    SaveChoice choice;
    // Qt writes the filter entry the operator left chosen into choice.filter through the pointer.
    choice.file = QFileDialog::getSaveFileName(parent, caption, folder, filter, &choice.filter);
    return choice;
}

bool QtOperatorPrompts::openWithDesktop(const QString &fileOrUrl)
{
    // Absolute paths become file URLs, so a drive letter or a blank in a path is not parsed as
    // part of a web address; any other text is parsed as a URL just as given.
    const QUrl url = QFileInfo(fileOrUrl).isAbsolute() ? QUrl::fromLocalFile(fileOrUrl)
                                                       : QUrl(fileOrUrl);
    return QDesktopServices::openUrl(url);
}

} // namespace vexa
