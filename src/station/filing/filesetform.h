#pragma once
// The log settings dialog "ログ保存設定": how the save log line is shaped and
// which keyword rows are used, with their labels. The main window fills it
// from the settings before showing it and takes its values over only when
// it is closed with "設定".
#include "ui/stationdialog.h"

#include <array>

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPushButton;

namespace vexa {

class TRegistory;

class TFileSetForm : public StationDialog {
    Q_OBJECT
public:
    static constexpr int kKeyLabelBytes = 12;

    explicit TFileSetForm(QWidget *parent = nullptr);

    void loadFrom(const TRegistory &settings);
    // Every check box, and each label cut to its first 12 code page bytes.
    void storeTo(TRegistory &settings) const;

    QGroupBox *PathGroup = nullptr;    // "　パス保存設定　"
    QGroupBox *KeyLabelGroup = nullptr; // "　キーワードラベル　"
    QCheckBox *BaseCheck = nullptr;
    QCheckBox *Linuxcheck = nullptr;
    QCheckBox *NoIdCheck = nullptr;
    QCheckBox *KeyWordCheck = nullptr;
    std::array<QCheckBox *, 8> LblCheck{};
    std::array<QLineEdit *, 8> LblEdit{};
    QPushButton *Button1 = nullptr; // "設定"
    QPushButton *Button2 = nullptr; // "Cancel"
};

} // namespace vexa
