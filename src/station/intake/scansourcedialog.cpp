/*
 * A device picker that keeps a copy of the listed sources, so each list row maps back to a device
 * name. Select, Enter and a double-click all accept the window. The Select button is enabled only
 * while a row is current. setSources() fills the list before the window is shown.
 */
#include "intake/scansourcedialog.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace vexa {

ScanSourceDialog::ScanSourceDialog(QWidget *parent)
    : StationDialog(QStringLiteral("ScanSourceDialog"), QStringLiteral("Ｔｗａｉｎ装置選択"), parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("ソース:"), this));
    SourceList = new QListWidget(this);
    SourceList->setObjectName(QStringLiteral("SourceList"));
    SourceList->setMinimumSize(360, 160);
    layout->addWidget(SourceList, 1);
    FeederCheck = new QCheckBox(QStringLiteral("フィーダーから全ページ読み取り"), this);
    FeederCheck->setObjectName(QStringLiteral("FeederCheck"));
    layout->addWidget(FeederCheck);
    auto *buttons = new QHBoxLayout;
    SelectBtn = new QPushButton(QStringLiteral("選択"), this);
    SelectBtn->setObjectName(QStringLiteral("SelectBtn"));
    SelectBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("キャンセル"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    buttons->addStretch(1);
    buttons->addWidget(SelectBtn);
    buttons->addWidget(CancelBtn);
    layout->addLayout(buttons);
    connect(SelectBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(SourceList, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    // Keeps the Select button's state in step with whichever row is current.
    connect(SourceList, &QListWidget::currentRowChanged, this, &ScanSourceDialog::updateButtons);
}

void ScanSourceDialog::setSources(const std::vector<ScanSource> &sources, const QString &current)
{
    sources_ = sources;
    SourceList->clear();
    // Row 0 is selected by default, and a device named current overrides it. An empty list leaves
    // -1, which disables Select. If two devices share a name, the later one wins.
    int selected = sources_.empty() ? -1 : 0;
    for (int i = 0; i < int(sources_.size()); ++i) {
        const ScanSource &s = sources_[i];
        // The description is shown with the name in parentheses, such as "Vendor Model flatbed
        // (dev:1)", or just the name when there is no description.
        SourceList->addItem(s.description.isEmpty() ? s.name : s.description + QStringLiteral("  (") + s.name
                                                                   + QLatin1Char(')'));
        if (s.name == current)
            selected = i;
    }
    SourceList->setCurrentRow(selected);
    // Called directly because setCurrentRow(-1) after clear() changes nothing and so emits no
    // signal.
    updateButtons();
}

QString ScanSourceDialog::chosenSource() const
{
    const int row = SourceList->currentRow();
    // An out-of-range row gives an empty name, just as no selection does.
    return row >= 0 && row < int(sources_.size()) ? sources_[row].name : QString();
}

void ScanSourceDialog::selectSource(int row)
{
    SourceList->setCurrentRow(row);
}

void ScanSourceDialog::setFeeder(bool feeder)
{
    FeederCheck->setChecked(feeder);
}

bool ScanSourceDialog::feeder() const
{
    return FeederCheck->isChecked();
}

void ScanSourceDialog::updateButtons()
{
    SelectBtn->setEnabled(SourceList->currentRow() >= 0);
}

} // namespace vexa
