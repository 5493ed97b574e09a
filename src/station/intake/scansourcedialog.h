#pragma once
// The scanner device choice: a list of the devices found, one of which the
// operator picks for scanning, and whether a scan reads one page or every
// page of the device's document feeder.
#include "intake/scanner.h"
#include "ui/stationdialog.h"

class QCheckBox;
class QListWidget;
class QPushButton;

namespace vexa {

class ScanSourceDialog : public StationDialog {
    Q_OBJECT
public:
    explicit ScanSourceDialog(QWidget *parent = nullptr);

    // Lists the devices; the one named current is selected.
    void setSources(const std::vector<ScanSource> &sources, const QString &current);
    // The selected device's name; empty when none is selected.
    QString chosenSource() const;
    void selectSource(int row);
    // Whether "フィーダーから全ページ読み取り" is checked.
    void setFeeder(bool feeder);
    bool feeder() const;

    QListWidget *SourceList = nullptr;
    QCheckBox *FeederCheck = nullptr;
    QPushButton *SelectBtn = nullptr;
    QPushButton *CancelBtn = nullptr;

private:
    void updateButtons();
    std::vector<ScanSource> sources_;
};

} // namespace vexa
