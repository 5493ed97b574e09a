#pragma once
// The save settings dialog "PDF書込設定": base folder, folder level texts,
// what a save does around the PDF and the page size. The main window fills
// it from the settings before showing it and takes its values over only when
// it is closed with "設定".
#include "ui/stationdialog.h"

#include <array>
#include <functional>

class QCheckBox;
class QFileSystemModel;
class QLineEdit;
class QModelIndex;
class QPushButton;
class QSpinBox;
class QStatusBar;
class QTreeView;

namespace vexa {

class TRegistory;

class TPdfOutSet : public StationDialog {
    Q_OBJECT
public:
    explicit TPdfOutSet(QWidget *parent = nullptr);

    // Fills every control from the settings.
    void loadFrom(const TRegistory &settings);
    // Takes every control's value into the settings (after "設定").
    void storeTo(TRegistory &settings) const;

    // Asked when the operator checks ScanClrCheck; the box is unchecked
    // again unless it returns true. Unset: nothing is asked.
    std::function<bool()> confirmScannerClear;

    void FormShow();
    void ShellTreeView1Click(const QModelIndex &index);
    void ScanClrCheckMouseUp(bool checked);
    void Button2Click(); // "設定": checks, then closes with OK
    void Button3Click(); // "規定値"

    // The page size as numbers: written into Edit1/Edit2 when shown, and
    // the validated values after "設定".
    int pageHeight = 1000;
    int pageWidth = 700;

    QTreeView *ShellTreeView1 = nullptr;
    QFileSystemModel *folderModel = nullptr;
    QLineEdit *PdfSetPathDisp = nullptr;
    QLineEdit *L1F = nullptr, *L1B = nullptr, *L2F = nullptr, *L2B = nullptr;
    QLineEdit *L3F = nullptr, *L3B = nullptr, *L4F = nullptr, *L4B = nullptr;
    QCheckBox *FirstPageOutCheck = nullptr;
    QCheckBox *ScanClrCheck = nullptr;
    QLineEdit *HPCodeEdit = nullptr;
    QCheckBox *WriteProtectChk = nullptr;
    QCheckBox *WriteDateChk = nullptr;
    QCheckBox *StretchCheck = nullptr;
    QSpinBox *QualitySpin = nullptr;
    QLineEdit *Edit1 = nullptr; // "縦"
    QLineEdit *Edit2 = nullptr; // "横"
    QPushButton *Button1 = nullptr; // "キャンセル"
    QPushButton *Button2 = nullptr; // "設定"
    QPushButton *Button3 = nullptr; // "規定値"
    QStatusBar *StatusBar1 = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void selectFolder(const QString &path);
    void folderLoaded(const QString &folder);
    QString pendingSelection_;
};

} // namespace vexa
