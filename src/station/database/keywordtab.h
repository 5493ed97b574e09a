#pragma once
// The keyword tab of the main window: eight keyword rows, each a label, a
// clear button, a combo box with a remembered list and an add button, and a
// pop-up menu that loads and saves the keyword set files.
#include <QStringList>
#include <QWidget>
#include <array>

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QToolButton;

namespace vexa {

class OperatorPrompts;
class TRegistory;

class KeywordTab : public QWidget {
    Q_OBJECT
public:
    static constexpr int kKeys = 8;

    KeywordTab(OperatorPrompts &prompts, QWidget *parent = nullptr);

    // Shows row N exactly when UseKeyLabelN is on and captions its label
    // with KeyLabelN.
    void ApplyKeySettings(const TRegistory &settings);
    // Captions the labels again (each time the tab is shown).
    void SetKeyCaptions(const TRegistory &settings);

    void ClearKey(int n); // 1-based
    void AddKey(int n);   // 1-based

    // The keyword set files KeyWord1.txt .. KeyWord8.txt of the folder.
    void LoadKeywordSets(const QString &programFolder);
    void SaveKeywordSets(const QString &programFolder);

    QStringList list(int n) const;                 // 1-based
    void setList(int n, const QStringList &items);  // 1-based, keeps the typed text
    QStringList currentTexts() const;               // typed texts of the eight boxes

    std::array<QLabel *, kKeys> KeyLabel{};
    std::array<QToolButton *, kKeys> ClrBtn{};
    std::array<QComboBox *, kKeys> KeyBox{};
    std::array<QToolButton *, kKeys> AddBtn{};
    QLabel *Label4 = nullptr; // "クリア"
    QLabel *Label5 = nullptr; // "キーワード"
    QLabel *Label6 = nullptr; // "追加"
    QMenu *PopupMenu1 = nullptr;
    QAction *PasteItem = nullptr; // "貼り付け" (no action)
    QAction *N25 = nullptr;       // "ファイル　読み込み"
    QAction *N26 = nullptr;       // "ファイル　保存"

    // Where the keyword set files are; set by the main window.
    QString programFolder;

private:
    OperatorPrompts &prompts_;
};

// Path of keyword set file n (1-based) in the folder.
QString keywordSetFile(const QString &programFolder, int n);

} // namespace vexa
