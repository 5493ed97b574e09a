/*
 * Runs the intake settings dialog: the constructor lays out a folder tree of directories and
 * drives, file-type boxes, three radio groups, the volume-number field and the two buttons. The
 * caller fills the controls from the settings with fillFrom before showing, and copies them back
 * with takeInto only after the dialog was accepted. Each show runs FormShow, which copies the
 * tree's current folder into the path display and shows or hides the position spin box for the
 * checked patient-number source. "設定" accepts only when the volume number is a whole number from 0
 * to 999; "キャンセル" rejects and leaves the settings alone.
 */
#include "intake/readset.h"

#include "settings/registory.h"
#include "text/wholenumber.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QTreeView>
#include <QVBoxLayout>

namespace vexa {

namespace {

// Shown in the status bar when the default volume number is not a whole number from 0 to 999.
const QString kVolNoError = QStringLiteral("*** 連番 エラー");

// The object name lets the box be found by name.
QCheckBox *checkBox(QWidget *parent, const char *name, const QString &caption)
{
    auto *box = new QCheckBox(caption, parent);
    box->setObjectName(QLatin1String(name));
    return box;
}

// A group box of radio buttons whose ids are their positions.
QButtonGroup *radioGroup(QGroupBox *box, const char *name, const QStringList &items, int columns)
{
    // The box and the group share the name, and each radio is named after it with its id, as
    // "order_1". Item i goes to row i / columns and column i % columns: with one column every item
    // has a row of its own, with five columns the five sizes share row 0.
    box->setObjectName(QLatin1String(name));
    auto *group = new QButtonGroup(box);
    group->setObjectName(QLatin1String(name));
    auto *layout = new QGridLayout(box);
    for (int i = 0; i < items.size(); ++i) {
        auto *radio = new QRadioButton(items[i], box);
        radio->setObjectName(QStringLiteral("%1_%2").arg(QLatin1String(name)).arg(i));
        group->addButton(radio, i);
        layout->addWidget(radio, i / columns, i % columns);
    }
    return group;
}

void check(QButtonGroup *group, int index)
{
    // An id with no button, such as a stored value out of range, checks nothing and leaves the
    // group as it is.
    if (QAbstractButton *button = group->button(index))
        button->setChecked(true);
}

} // namespace

TReadSet::TReadSet(QWidget *parent) : StationDialog(QStringLiteral("TReadSet"), QStringLiteral("読込設定"), parent)
{
    // The layout's own minimum wins where the fonts need more room.
    resize(515, 563);
    auto *layout = new QVBoxLayout(this);

    auto *scanTitle = new QLabel(QStringLiteral("スキャナフォルダー"), this);
    folders_ = new QFileSystemModel(this);
    // Folders and drives only: no files are listed, so any selection is a folder.
    folders_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    // Setting the root path starts the model loading from the file-system root, so every folder
    // can be reached.
    folders_->setRootPath(QDir::rootPath());
    ShellTreeView1 = new QTreeView(this);
    ShellTreeView1->setObjectName(QStringLiteral("ShellTreeView1"));
    ShellTreeView1->setModel(folders_);
    // Column 0 is the name; the size, type and date columns are hidden.
    for (int column = 1; column < folders_->columnCount(); ++column)
        ShellTreeView1->hideColumn(column);
    ShellTreeView1->header()->hide();
    ShellTreeView1->setMinimumHeight(150);
    // The folders load in the background: keep the selected one in sight.
    connect(folders_, &QFileSystemModel::directoryLoaded, this,
            [this] { ShellTreeView1->scrollTo(ShellTreeView1->currentIndex(), QAbstractItemView::PositionAtCenter); });
    ScanPathDisp = new QLineEdit(this);
    ScanPathDisp->setObjectName(QStringLiteral("ScanPathDisp"));
    // Display only: it follows the tree's selection through ShellTreeView1Click and FormShow.
    ScanPathDisp->setReadOnly(true);
    layout->addWidget(scanTitle);
    layout->addWidget(ShellTreeView1, 1);
    layout->addWidget(ScanPathDisp);

    auto *middle = new QHBoxLayout;
    auto *types = new QGroupBox(QStringLiteral("ファイル形式"), this);
    auto *typesLayout = new QGridLayout(types);
    JpegBox = checkBox(types, "JpegBox", QStringLiteral("Jpeg"));
    TiffBox = checkBox(types, "TiffBox", QStringLiteral("Tiff"));
    BitmapBox = checkBox(types, "BitmapBox", QStringLiteral("Bitmap"));
    PngBox = checkBox(types, "PngBox", QStringLiteral("Png"));
    DicomBox = checkBox(types, "DicomBox", QStringLiteral("Dicom"));
    DicomTextBox = checkBox(types, "DicomTextBox", QStringLiteral("付属ＴＥＸＴを注釈にする。"));
    typesLayout->addWidget(JpegBox, 0, 0);
    typesLayout->addWidget(TiffBox, 0, 1);
    typesLayout->addWidget(BitmapBox, 0, 2);
    typesLayout->addWidget(PngBox, 1, 0);
    typesLayout->addWidget(DicomBox, 1, 1);
    typesLayout->addWidget(DicomTextBox, 2, 0, 1, 3);
    // The annotation box can be used only while Dicom is checked.
    connect(DicomBox, &QCheckBox::toggled, DicomTextBox, &QCheckBox::setEnabled);
    middle->addWidget(types, 3);

    auto *orderColumn = new QVBoxLayout;
    orderColumn->addWidget(new QLabel(QStringLiteral("フォルダー画像取込みの順"), this));
    auto *orderBox = new QGroupBox(QStringLiteral("指定順"), this);
    // Id 0 follows the given order and id 1 reverses it; the id is stored as Sequence.
    order = radioGroup(orderBox, "order", {QStringLiteral("指定順に従う"), QStringLiteral("指定順と逆にする")}, 1);
    orderColumn->addWidget(orderBox);
    orderColumn->addWidget(new QLabel(QStringLiteral("規定の連番"), this));
    VolNoEdit = new QLineEdit(this);
    VolNoEdit->setObjectName(QStringLiteral("VolNoEdit"));
    orderColumn->addWidget(VolNoEdit);
    middle->addLayout(orderColumn, 2);
    layout->addLayout(middle);

    auto *idBox = new QGroupBox(QStringLiteral("患者番号の取り込み"), this);
    IdGetRadio = radioGroup(idBox, "IdGetRadio",
                            {QStringLiteral("QRコードで取り込みする。"), QStringLiteral("ファイル名で取り込みする。"),
                             QStringLiteral("手入力する。")},
                            1);
    auto *idRow = new QHBoxLayout;
    idRow->addWidget(idBox, 1);
    auto *posColumn = new QVBoxLayout;
    PosLabel = new QLabel(QStringLiteral("ファイル名中の番号の開始位置"), this);
    PosLabel->setObjectName(QStringLiteral("PosLabel"));
    PosSpin = new QSpinBox(this);
    PosSpin->setObjectName(QStringLiteral("PosSpin"));
    // A stored position outside 1 to 999 is clamped by the spin box when set.
    PosSpin->setRange(1, 999);
    posColumn->addStretch(1);
    posColumn->addWidget(PosLabel);
    posColumn->addWidget(PosSpin);
    idRow->addLayout(posColumn);
    layout->addLayout(idRow);
    // Each click on a source shows or hides the start position.
    connect(IdGetRadio, &QButtonGroup::idClicked, this, [this](int) { IdGetRadioClick(); });

    auto *sizeBox = new QGroupBox(QStringLiteral("ページ確認の画像サイズ"), this);
    // Ids 0 to 4 run from the smallest to the largest size, all on one row; the id is stored as
    // ImSize.
    ImSizeRadio = radioGroup(sizeBox, "ImSizeRadio",
                             {QStringLiteral("最小"), QStringLiteral("小"), QStringLiteral("中"), QStringLiteral("大"),
                              QStringLiteral("最大")},
                             5);
    layout->addWidget(sizeBox);
    ThumbCheck = checkBox(this, "ThumbCheck", QStringLiteral("ページ確認のサムネイルをストレッチする。"));
    layout->addWidget(ThumbCheck);

    auto *buttons = new QHBoxLayout;
    Button1 = new QPushButton(QStringLiteral("設定"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button2 = new QPushButton(QStringLiteral("キャンセル"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    buttons->addStretch(1);
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    layout->addLayout(buttons);
    connect(Button1, &QPushButton::clicked, this, &TReadSet::Button1Click);
    // Cancel bypasses Button1Click's check and never reaches takeInto.
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    layout->addWidget(StatusBar1);

    // A click updates the path display and the status bar to the clicked folder.
    connect(ShellTreeView1, &QTreeView::clicked, this, [this] { ShellTreeView1Click(); });
}

void TReadSet::fillFrom(const TRegistory &s)
{
    // The scanner folder if it exists, else the default folder.
    selectFolder(QFileInfo(s.ScannerDir).isDir() ? s.ScannerDir : QDir::homePath());
    JpegBox->setChecked(s.JpegType);
    TiffBox->setChecked(s.TiffType);
    BitmapBox->setChecked(s.BitmapType);
    PngBox->setChecked(s.PngType);
    DicomBox->setChecked(s.DicomType);
    DicomTextBox->setChecked(s.DicomText);
    // toggled fires only on a change, so the enabled state is set here for the case where DicomBox
    // was already in the stored state.
    DicomTextBox->setEnabled(s.DicomType);
    // A stored value that names no item leaves none checked.
    for (QButtonGroup *group : {order, IdGetRadio, ImSizeRadio}) {
        // An exclusive group does not let its checked button be unchecked, so exclusivity is off
        // while every button is cleared.
        group->setExclusive(false);
        for (QAbstractButton *b : group->buttons())
            b->setChecked(false);
        group->setExclusive(true);
    }
    check(order, s.Sequence);
    VolNoEdit->setText(s.VolNo);
    check(IdGetRadio, s.IdNoGet);
    PosSpin->setValue(s.IdNoPosition);
    check(ImSizeRadio, s.ImSize);
    ThumbCheck->setChecked(s.ThumbStrech);
}

void TReadSet::takeInto(TRegistory &s) const
{
    // Empty when the tree has no current folder.
    s.ScannerDir = selectedFolder();
    s.JpegType = JpegBox->isChecked();
    s.TiffType = TiffBox->isChecked();
    s.BitmapType = BitmapBox->isChecked();
    s.PngType = PngBox->isChecked();
    s.DicomType = DicomBox->isChecked();
    s.DicomText = DicomTextBox->isChecked();
    // A group left without a checked item keeps the stored value.
    if (order->checkedId() >= 0)
        s.Sequence = order->checkedId();
    if (IdGetRadio->checkedId() >= 0)
        s.IdNoGet = IdGetRadio->checkedId();
    // Always taken, also when the spin box is hidden because the number does not come from the
    // name.
    s.IdNoPosition = PosSpin->value();
    if (ImSizeRadio->checkedId() >= 0)
        s.ImSize = ImSizeRadio->checkedId();
    // Stored as text; Button1Click has already checked it before an accept.
    s.VolNo = VolNoEdit->text();
    s.ThumbStrech = ThumbCheck->isChecked();
}

QString TReadSet::selectedFolder() const
{
    const QModelIndex current = ShellTreeView1->currentIndex();
    // cleanPath normalises separators and removes a trailing slash, so the stored folder has one
    // form.
    return current.isValid() ? QDir::cleanPath(folders_->filePath(current)) : QString();
}

void TReadSet::selectFolder(const QString &path)
{
    // An index the model cannot resolve is invalid, which leaves the tree without a current
    // folder.
    const QModelIndex index = folders_->index(QDir::cleanPath(path));
    ShellTreeView1->setCurrentIndex(index);
    ShellTreeView1->scrollTo(index);
    // Expanding the folder shows its subfolders once the model has loaded them.
    ShellTreeView1->expand(index);
}

void TReadSet::showEvent(QShowEvent *event)
{
    StationDialog::showEvent(event);
    // Runs on every show, after fillFrom, so the path display and the position controls match the
    // filled controls.
    FormShow();
}

void TReadSet::FormShow()
{
    ScanPathDisp->setText(selectedFolder());
    StatusBar1->clearMessage();
    IdGetRadioClick();
}

void TReadSet::ShellTreeView1Click()
{
    const QString folder = selectedFolder();
    ScanPathDisp->setText(folder);
    StatusBar1->showMessage(folder);
}

void TReadSet::IdGetRadioClick()
{
    // The start position matters only when the number comes from the name.
    const bool fromName = IdGetRadio->checkedId() == 1;
    PosLabel->setVisible(fromName);
    PosSpin->setVisible(fromName);
}

void TReadSet::Button1Click()
{
    StatusBar1->clearMessage();
    // For example "12" passes and closes the dialog, while "1000", "-1" or "abc" shows the error
    // and keeps it open.
    const std::optional<std::int32_t> volNo = text::parseWholeNumber(VolNoEdit->text());
    if (!volNo || *volNo < 0 || *volNo > 999) {
        StatusBar1->showMessage(kVolNoError);
        return;
    }
    accept();
}

} // namespace vexa
