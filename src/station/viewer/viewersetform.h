#pragma once
// The window "Viewer設定": the users, passwords and base path of the viewer,
// checked, read from and written to ViewerFile.dat. The level texts written
// with them are the station's own, so the viewer names folders as the
// station does.
#include "ui/stationdialog.h"

#include <QString>
#include <array>

class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QPushButton;

namespace vexa {

class OperatorPrompts;
class TRegistory;
struct ViewerEntries;

class TViewerSetForm : public StationDialog {
    Q_OBJECT
public:
    // keyFolder: the station's program folder, where the key file of
    // ViewerFile.dat is looked for.
    TViewerSetForm(OperatorPrompts &prompts, const TRegistory &settings, const QString &keyFolder,
                   QWidget *parent = nullptr);

    // Show: every box and the message empty, the pass mark cleared.
    void FormShow();
    void Button1Click();   // "確認"
    void ReadMenuClick();  // "読み込み"
    void WriteMenuClick(); // "書き込み"
    void EditMenuClick();  // opening "編集"
    void PasteBaseMenuClick();
    void ThisPcBaseMenuClick();

    bool checkPassed() const { return passed_; }
    ViewerEntries entries() const;

    std::array<QLineEdit *, 5> UserNo{};   // UserNo1 .. UserNo5
    std::array<QLineEdit *, 5> Password{}; // Password1 .. Password5
    QCheckBox *ShowPassword = nullptr;     // reveals the masked passwords
    QLineEdit *BaseAddress = nullptr;
    QLabel *ErrorMessage = nullptr;
    QPushButton *Button1 = nullptr;
    QMenuBar *MainMenu1 = nullptr;
    QMenu *FileMenu = nullptr;
    QAction *ReadMenu = nullptr;
    QAction *WriteMenu = nullptr;
    QMenu *EditMenu = nullptr;
    QAction *PasteBaseMenu = nullptr;
    QAction *ThisPcBaseMenu = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    bool Check();
    void showResult(const QString &text, bool red);
    void fill(const ViewerEntries &entries);

    OperatorPrompts &prompts_;
    const TRegistory &settings_;
    QString keyFolder_;
    bool passed_ = false;
};

} // namespace vexa
