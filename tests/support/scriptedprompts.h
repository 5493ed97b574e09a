#pragma once
// Operator interaction for tests: records every prompt and answers from a
// script. Unscripted questions answer No/Cancel and unscripted modal windows
// are rejected, so a test that forgets an answer fails visibly.

#include "ui/operatorprompts.h"

#include <QDialog>
#include <QStringList>
#include <deque>
#include <functional>
#include <map>

namespace vexa::test {

struct PromptRecord {
    QString kind;     // "modal", "yesno", "okcancel", "inform", "warn", "error", "files", ...
    QString caption;  // caption, or the window's objectName for "modal"
    QString text;
    // "save": whether the chooser was to ask before replacing an existing file.
    bool asksBeforeReplacing = false;
};

class ScriptedPrompts : public OperatorPrompts {
public:
    std::vector<PromptRecord> records;
    std::deque<bool> answers;                 // for askYesNo / askOkCancel
    std::deque<QStringList> chosenFiles;      // for the file choosers
    // For the save chooser that reports its file type: the entry of its
    // filter left chosen (0, the chooser's own choice, when none is scripted).
    std::deque<int> chosenFilterEntries;
    std::deque<QString> chosenFolders;
    QStringList opened;                       // what was handed to the desktop
    bool desktopOpens = true;
    // Called with the dialog when it is "shown"; returns its result.
    std::map<QString, std::function<int(QDialog &)>> modalScripts;

    int runModal(QDialog &dialog) override
    {
        records.push_back({QStringLiteral("modal"), dialog.objectName(), dialog.windowTitle()});
        auto it = modalScripts.find(dialog.objectName());
        if (it == modalScripts.end())
            return QDialog::Rejected;
        return it->second(dialog);
    }
    bool askYesNo(QWidget *, const QString &caption, const QString &text) override
    {
        return answer(QStringLiteral("yesno"), caption, text);
    }
    bool askOkCancel(QWidget *, const QString &caption, const QString &text) override
    {
        return answer(QStringLiteral("okcancel"), caption, text);
    }
    void inform(QWidget *, const QString &caption, const QString &text) override
    {
        records.push_back({QStringLiteral("inform"), caption, text});
    }
    void warn(QWidget *, const QString &caption, const QString &text) override
    {
        records.push_back({QStringLiteral("warn"), caption, text});
    }
    void error(QWidget *, const QString &caption, const QString &text) override
    {
        records.push_back({QStringLiteral("error"), caption, text});
    }
    QStringList chooseFilesToOpen(QWidget *, const QString &caption, const QString &folder,
                                  const QString &) override
    {
        records.push_back({QStringLiteral("files"), caption, folder});
        return take(chosenFiles);
    }
    QString chooseFileToOpen(QWidget *, const QString &caption, const QString &folder,
                             const QString &) override
    {
        records.push_back({QStringLiteral("file"), caption, folder});
        const QStringList l = take(chosenFiles);
        return l.isEmpty() ? QString() : l.first();
    }
    QString chooseFileToSave(QWidget *, const QString &caption, const QString &folder, const QString &,
                             ExistingFile existing) override
    {
        records.push_back({QStringLiteral("save"), caption, folder, existing == ExistingFile::AskBeforeReplacing});
        const QStringList l = take(chosenFiles);
        return l.isEmpty() ? QString() : l.first();
    }
    SaveChoice chooseFileAndTypeToSave(QWidget *, const QString &caption, const QString &folder,
                                       const QString &filter) override
    {
        records.push_back({QStringLiteral("save"), caption, folder});
        const QStringList l = take(chosenFiles);
        int entry = 0;
        if (!chosenFilterEntries.empty()) {
            entry = chosenFilterEntries.front();
            chosenFilterEntries.pop_front();
        }
        return {l.isEmpty() ? QString() : l.first(), filter.split(QStringLiteral(";;")).value(entry)};
    }
    QString chooseFolder(QWidget *, const QString &caption, const QString &folder) override
    {
        records.push_back({QStringLiteral("folder"), caption, folder});
        if (chosenFolders.empty())
            return {};
        QString f = chosenFolders.front();
        chosenFolders.pop_front();
        return f;
    }
    bool openWithDesktop(const QString &fileOrUrl) override
    {
        records.push_back({QStringLiteral("open"), QString(), fileOrUrl});
        opened << fileOrUrl;
        return desktopOpens;
    }

    int count(const QString &kind) const
    {
        int n = 0;
        for (const auto &r : records)
            n += r.kind == kind;
        return n;
    }

private:
    bool answer(const QString &kind, const QString &caption, const QString &text)
    {
        records.push_back({kind, caption, text});
        if (answers.empty())
            return false;
        const bool a = answers.front();
        answers.pop_front();
        return a;
    }
    static QStringList take(std::deque<QStringList> &queue)
    {
        if (queue.empty())
            return {};
        QStringList l = queue.front();
        queue.pop_front();
        return l;
    }
};

} // namespace vexa::test
