/*
 * Declares the real implementation of the operator prompts interface, overriding every pure
 * virtual function with a version built on Qt's dialogs and desktop services.
 */
#pragma once
#include "ui/operatorprompts.h"

namespace vexa {

// The real operator interaction: Qt's message boxes, file dialogs and
// QDesktopServices.
class QtOperatorPrompts : public OperatorPrompts {
public:
    int runModal(QDialog &dialog) override;
    bool askYesNo(QWidget *parent, const QString &caption, const QString &text) override;
    bool askOkCancel(QWidget *parent, const QString &caption, const QString &text) override;
    void inform(QWidget *parent, const QString &caption, const QString &text) override;
    void warn(QWidget *parent, const QString &caption, const QString &text) override;
    void error(QWidget *parent, const QString &caption, const QString &text) override;
    QStringList chooseFilesToOpen(QWidget *parent, const QString &caption, const QString &folder,
                                  const QString &filter) override;
    QString chooseFileToOpen(QWidget *parent, const QString &caption, const QString &folder,
                             const QString &filter) override;
    // The override repeats no default for existing, so a call through a QtOperatorPrompts
    // reference must pass it, while a call through OperatorPrompts gets AskBeforeReplacing from
    // the base declaration.
    QString chooseFileToSave(QWidget *parent, const QString &caption, const QString &folder,
                             const QString &filter, ExistingFile existing) override;
    QString chooseFolder(QWidget *parent, const QString &caption, const QString &folder) override;
    SaveChoice chooseFileAndTypeToSave(QWidget *parent, const QString &caption, const QString &folder,
                                       const QString &filter) override;
    bool openWithDesktop(const QString &fileOrUrl) override;
};

} // namespace vexa
