#pragma once
// Every modal question, warning window, message box, file or folder chooser,
// printer choice and "open with the desktop's application" of the programs
// goes through this interface, so that handlers can be driven by tests with
// scripted answers. QtOperatorPrompts is the real implementation.

#include <QString>
#include <QStringList>

class QDialog;
class QWidget;

namespace vexa {

// What the save file chooser does when the chosen file exists already.
enum class ExistingFile {
    AskBeforeReplacing, // it asks whether to replace the file
    TakeWithoutAsking,  // the caller appends to it or overwrites it as it should
};

class OperatorPrompts {
public:
    virtual ~OperatorPrompts() = default;

    // Shows one of the programs' own windows modally; returns its result
    // (QDialog::Accepted or QDialog::Rejected).
    virtual int runModal(QDialog &dialog) = 0;

    // Yes/No confirmation box; true for Yes.
    virtual bool askYesNo(QWidget *parent, const QString &caption, const QString &text) = 0;

    // OK/Cancel confirmation box; true for OK.
    virtual bool askOkCancel(QWidget *parent, const QString &caption, const QString &text) = 0;

    // A message box with an OK button.
    virtual void inform(QWidget *parent, const QString &caption, const QString &text) = 0;
    virtual void warn(QWidget *parent, const QString &caption, const QString &text) = 0;
    virtual void error(QWidget *parent, const QString &caption, const QString &text) = 0;

    // File and folder choosers; an empty result means cancelled.
    virtual QStringList chooseFilesToOpen(QWidget *parent, const QString &caption,
                                          const QString &folder, const QString &filter) = 0;
    virtual QString chooseFileToOpen(QWidget *parent, const QString &caption,
                                     const QString &folder, const QString &filter) = 0;
    virtual QString chooseFileToSave(QWidget *parent, const QString &caption, const QString &folder,
                                     const QString &filter,
                                     ExistingFile existing = ExistingFile::AskBeforeReplacing) = 0;
    virtual QString chooseFolder(QWidget *parent, const QString &caption, const QString &folder) = 0;

    // The save chooser for a file whose type the operator picks: the file
    // and the entry of filter (one of its ";;"-separated entries) left
    // chosen. An empty file means cancelled.
    struct SaveChoice {
        QString file;
        QString filter;
    };
    virtual SaveChoice chooseFileAndTypeToSave(QWidget *parent, const QString &caption, const QString &folder,
                                               const QString &filter) = 0;

    // Hands a file or a web address to the desktop to open with its
    // associated application. Returns false when the desktop refused.
    virtual bool openWithDesktop(const QString &fileOrUrl) = 0;
};

} // namespace vexa
