#pragma once
// The viewer's main window: the login at start against the users of
// ViewerFile.dat, then patient look-ups that show the patient's chart folder
// in the folder list window. The viewer writes nothing.
#include "viewerfile/viewerrecord.h"

#include <QMainWindow>
#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;

namespace vexa {

class OperatorPrompts;
class TPathString;
struct ViewerWindows;

class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    // programFolder: where ViewerFile.dat, its key file and the help file are.
    TForm1(const QString &programFolder, OperatorPrompts &prompts, QWidget *parent = nullptr);
    ~TForm1() override;

    void attachWindows(ViewerWindows *windows) { windows_ = windows; }
    ViewerWindows *windows() const { return windows_; }

    // Start and login; runs once, when the message loop first shows the window.
    void FormShow();
    void Button1Click(); // "照会"
    void HelpMenuClick();
    void InfoMenuClick();

    bool loggedIn() const { return loggedIn_; }
    const ViewerRecord &record() const { return record_; }
    const TPathString &paths() const { return *paths_; }
    OperatorPrompts &prompts() { return prompts_; }
    const QString &programFolder() const { return programFolder_; }

    QLabel *Label1 = nullptr;
    QLineEdit *PidNo = nullptr;
    QPushButton *Button1 = nullptr;
    QLabel *ErrorDisp = nullptr;
    QAction *HelpMenu = nullptr;
    QAction *InfoMenu = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    QString programFolder_;
    OperatorPrompts &prompts_;
    std::unique_ptr<TPathString> paths_;
    ViewerRecord record_;
    bool loggedIn_ = false;
    ViewerWindows *windows_ = nullptr;
    bool shown_ = false;
};

} // namespace vexa
