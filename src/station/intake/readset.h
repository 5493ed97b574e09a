#pragma once
// The intake settings dialog "読込設定": the scanner folder, the page file
// types, the order of the folder import, the default volume number, where
// the patient number comes from and the thumbnail size. It is filled from
// the settings before it is shown; the settings take its values over only
// when it closes with "設定".
#include "ui/stationdialog.h"

class QButtonGroup;
class QCheckBox;
class QFileSystemModel;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QStatusBar;
class QTreeView;

namespace vexa {

class TRegistory;

class TReadSet : public StationDialog {
    Q_OBJECT
public:
    explicit TReadSet(QWidget *parent = nullptr);

    // Fills the controls from the settings (before showing).
    void fillFrom(const TRegistory &settings);
    // Copies the controls into the settings (after "設定").
    void takeInto(TRegistory &settings) const;

    // The folder selected in the tree.
    QString selectedFolder() const;
    void selectFolder(const QString &path);

    void FormShow();
    void ShellTreeView1Click();
    void IdGetRadioClick();
    void Button1Click();

    QTreeView *ShellTreeView1 = nullptr;
    QLineEdit *ScanPathDisp = nullptr;
    QCheckBox *JpegBox = nullptr, *TiffBox = nullptr, *BitmapBox = nullptr, *PngBox = nullptr,
              *DicomBox = nullptr, *DicomTextBox = nullptr;
    QButtonGroup *order = nullptr;       // "指定順に従う", "指定順と逆にする"
    QLineEdit *VolNoEdit = nullptr;
    QButtonGroup *IdGetRadio = nullptr;  // item index = IdNoGet
    QSpinBox *PosSpin = nullptr;
    QLabel *PosLabel = nullptr;
    QButtonGroup *ImSizeRadio = nullptr; // item index = ImSize
    QCheckBox *ThumbCheck = nullptr;
    QPushButton *Button1 = nullptr;      // "設定"
    QPushButton *Button2 = nullptr;      // "キャンセル"
    QStatusBar *StatusBar1 = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    QFileSystemModel *folders_ = nullptr;
};

} // namespace vexa
