/*
 * Dialog for the PDF filing settings. loadFrom copies a TRegistory into the widgets and the
 * page-size members. Button2Click checks the base folder, the folder-level text lengths and the
 * page size, in that order, then accepts. storeTo copies the widgets and members back. Page height
 * and width live in pageHeight and pageWidth, and FormShow shows them in Edit1 and Edit2. Only a
 * successful Button2Click writes the edited size back, so cancelling or reshowing drops
 * unconfirmed edits. The folder tree loads in the background, so selectFolder and folderLoaded
 * together keep retrying the selection.
 */
#include "filing/pdfoutset.h"

#include "filing/cp932validator.h"
#include "filing/pdf/pdfcreate.h"
#include "settings/registory.h"
#include "text/cp932.h"
#include "text/wholenumber.h"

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
#include <QSpinBox>
#include <QStatusBar>
#include <QTreeView>
#include <QVBoxLayout>

namespace vexa {

namespace {

// A limit in code-page bytes, not characters, as measured by cp932Length: five double-byte
// characters already reach it.
constexpr int kLevelTextBytes = 10;
constexpr int kMinPageSide = 100;

QLineEdit *edit(QWidget *parent, const QString &name)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(name);
    return e;
}

// The edit of a folder level's text, the level numbered as in the settings.
QLineEdit *levelEdit(const TPdfOutSet &form, int level, LevelSide side)
{
    // Same order as the members in the constructor. Example: level 3, Back gives index 5, which is
    // L3B. at throws for a level outside 1 to kFolderLevels.
    const std::array<QLineEdit *, 2 * TRegistory::kFolderLevels> edits = {
        form.L1F, form.L1B, form.L2F, form.L2B, form.L3F, form.L3B, form.L4F, form.L4B};
    return edits.at(std::size_t(2 * (level - 1) + (side == LevelSide::Front ? 0 : 1)));
}

QCheckBox *check(QWidget *parent, const QString &name, const QString &text)
{
    auto *c = new QCheckBox(text, parent);
    c->setObjectName(name);
    return c;
}

QPushButton *button(QWidget *parent, const QString &name, const QString &text)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(name);
    return b;
}

} // namespace

TPdfOutSet::TPdfOutSet(QWidget *parent) : StationDialog(QStringLiteral("TPdfOutSet"), QStringLiteral("PDF書込設定"), parent)
{
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    resize(554, 547);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *body = new QHBoxLayout;
    body->setContentsMargins(8, 8, 8, 8);
    outer->addLayout(body, 1);

    // Left: the folder tree and the base folder taken over.
    auto *left = new QVBoxLayout;
    folderModel = new QFileSystemModel(this);
    // Only folders and drives are listed; files never appear.
    folderModel->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    folderModel->setRootPath(QDir::rootPath());
    ShellTreeView1 = new QTreeView(this);
    ShellTreeView1->setObjectName(QStringLiteral("ShellTreeView1"));
    ShellTreeView1->setModel(folderModel);
    ShellTreeView1->setRootIndex(folderModel->index(QDir::rootPath()));
    // Only the name column stays visible.
    for (int column = 1; column < folderModel->columnCount(); ++column)
        ShellTreeView1->hideColumn(column);
    ShellTreeView1->header()->hide();
    connect(ShellTreeView1, &QTreeView::clicked, this, &TPdfOutSet::ShellTreeView1Click);
    // Each finished background load gives folderLoaded a chance to select the pending folder.
    connect(folderModel, &QFileSystemModel::directoryLoaded, this, &TPdfOutSet::folderLoaded);
    left->addWidget(ShellTreeView1, 1);
    left->addWidget(new QLabel(QStringLiteral("ベースフォルダー"), this));
    PdfSetPathDisp = edit(this, QStringLiteral("PdfSetPathDisp"));
    left->addWidget(PdfSetPathDisp);
    body->addLayout(left, 1);

    // Right: folder levels, options, page size, buttons.
    auto *right = new QVBoxLayout;
    auto *levels = new QGroupBox(QStringLiteral("フォルダー"), this);
    auto *grid = new QGridLayout(levels);
    grid->addWidget(new QLabel(QStringLiteral("階層"), levels), 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("接頭"), levels), 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("接尾"), levels), 0, 2);
    // Pointers to the members, so the loop fills L1F to L4B themselves; all eight share one
    // validator.
    std::array<QLineEdit **, 8> levelEdits = {&L1F, &L1B, &L2F, &L2B, &L3F, &L3B, &L4F, &L4B};
    auto *validator = new Cp932Validator(this);
    for (int row = 0; row < 4; ++row) {
        grid->addWidget(new QLabel(QString::number(row + 1), levels), row + 1, 0);
        for (int side = 0; side < 2; ++side) {
            QLineEdit *&e = *levelEdits[size_t(row * 2 + side)];
            e = edit(levels, QStringLiteral("L%1%2").arg(row + 1).arg(side == 0 ? QLatin1Char('F') : QLatin1Char('B')));
            e->setValidator(validator);
            grid->addWidget(e, row + 1, side + 1);
        }
    }
    right->addWidget(levels);

    FirstPageOutCheck = check(this, QStringLiteral("FirstPageOutCheck"), QStringLiteral("最初のページを出力する。"));
    ScanClrCheck = check(this, QStringLiteral("ScanClrCheck"), QStringLiteral("保存後、スキャナフォルダーをクリアする。"));
    // clicked is emitted only by the operator, not by setChecked, so loadFrom never prompts.
    connect(ScanClrCheck, &QCheckBox::clicked, this, &TPdfOutSet::ScanClrCheckMouseUp);
    right->addWidget(FirstPageOutCheck);
    right->addWidget(ScanClrCheck);

    auto *codeRow = new QHBoxLayout;
    codeRow->addWidget(new QLabel(QStringLiteral("医療機関コード"), this));
    HPCodeEdit = edit(this, QStringLiteral("HPCodeEdit"));
    codeRow->addWidget(HPCodeEdit);
    right->addLayout(codeRow);

    WriteProtectChk = check(this, QStringLiteral("WriteProtectChk"), QStringLiteral("上書きを禁止する。"));
    WriteDateChk = check(this, QStringLiteral("WriteDateChk"), QStringLiteral("作成日を付ける。"));
    StretchCheck = check(this, QStringLiteral("StretchCheck"), QStringLiteral("画像をストレッチする。"));
    right->addWidget(WriteProtectChk);
    right->addWidget(WriteDateChk);
    right->addWidget(StretchCheck);

    auto *qualityRow = new QHBoxLayout;
    qualityRow->addWidget(new QLabel(QStringLiteral("画像品質"), this));
    QualitySpin = new QSpinBox(this);
    QualitySpin->setObjectName(QStringLiteral("QualitySpin"));
    // The same range the PDF writer clamps quality to; setValue clamps stored values outside it.
    QualitySpin->setRange(50, 100);
    qualityRow->addWidget(QualitySpin);
    qualityRow->addStretch(1);
    right->addLayout(qualityRow);

    auto *size = new QGroupBox(QStringLiteral("ページサイズ(Dot)"), this);
    auto *sizeGrid = new QGridLayout(size);
    sizeGrid->addWidget(new QLabel(QStringLiteral("縦"), size), 0, 0);
    Edit1 = edit(size, QStringLiteral("Edit1"));
    sizeGrid->addWidget(Edit1, 0, 1);
    sizeGrid->addWidget(new QLabel(QStringLiteral("横"), size), 1, 0);
    Edit2 = edit(size, QStringLiteral("Edit2"));
    sizeGrid->addWidget(Edit2, 1, 1);
    Button3 = button(size, QStringLiteral("Button3"), QStringLiteral("規定値"));
    connect(Button3, &QPushButton::clicked, this, &TPdfOutSet::Button3Click);
    sizeGrid->addWidget(Button3, 0, 2, 2, 1);
    right->addWidget(size);
    right->addStretch(1);

    auto *buttons = new QHBoxLayout;
    Button2 = button(this, QStringLiteral("Button2"), QStringLiteral("設定"));
    Button1 = button(this, QStringLiteral("Button1"), QStringLiteral("キャンセル"));
    connect(Button2, &QPushButton::clicked, this, &TPdfOutSet::Button2Click);
    // Cancel closes without copying anything into the members.
    connect(Button1, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addStretch(1);
    buttons->addWidget(Button2);
    buttons->addWidget(Button1);
    right->addLayout(buttons);
    body->addLayout(right, 1);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    outer->addWidget(StatusBar1);
}

void TPdfOutSet::loadFrom(const TRegistory &s)
{
    // A stored target that is not a folder opens the tree at the home folder, but the display
    // still shows the stored text, so Button2Click refuses it until a folder is clicked.
    selectFolder(QFileInfo(s.Target).isDir() ? s.Target : QDir::homePath());
    PdfSetPathDisp->setText(s.Target);
    for (int level = 1; level <= TRegistory::kFolderLevels; ++level) {
        levelEdit(*this, level, LevelSide::Front)->setText(s.folderLevelText(level, LevelSide::Front));
        levelEdit(*this, level, LevelSide::Back)->setText(s.folderLevelText(level, LevelSide::Back));
    }
    FirstPageOutCheck->setChecked(s.FirstPage);
    ScanClrCheck->setChecked(s.FolderClear);
    HPCodeEdit->setText(s.HPCode);
    WriteProtectChk->setChecked(s.WriteInhibit);
    WriteDateChk->setChecked(s.WriteDate);
    StretchCheck->setChecked(s.Stretch);
    QualitySpin->setValue(s.Quality);
    // Held in members; FormShow then puts them into the edits.
    pageHeight = s.PdfPageHeight;
    pageWidth = s.PdfPageWidth;
    // The texts of an earlier showing never stay.
    FormShow();
}

void TPdfOutSet::storeTo(TRegistory &s) const
{
    s.Target = PdfSetPathDisp->text();
    for (int level = 1; level <= TRegistory::kFolderLevels; ++level) {
        s.folderLevelText(level, LevelSide::Front) = levelEdit(*this, level, LevelSide::Front)->text();
        s.folderLevelText(level, LevelSide::Back) = levelEdit(*this, level, LevelSide::Back)->text();
    }
    s.FirstPage = FirstPageOutCheck->isChecked();
    s.FolderClear = ScanClrCheck->isChecked();
    s.HPCode = HPCodeEdit->text();
    s.WriteInhibit = WriteProtectChk->isChecked();
    s.WriteDate = WriteDateChk->isChecked();
    s.Stretch = StretchCheck->isChecked();
    s.Quality = QualitySpin->value();
    // These members change only on a successful Button2Click, so after a cancel this stores the
    // loaded size.
    s.PdfPageHeight = pageHeight;
    s.PdfPageWidth = pageWidth;
}

void TPdfOutSet::showEvent(QShowEvent *event)
{
    StationDialog::showEvent(event);
    // Every showing refills the size edits from the members and clears the status bar.
    FormShow();
}

void TPdfOutSet::FormShow()
{
    Edit1->setText(QString::number(pageHeight));
    Edit2->setText(QString::number(pageWidth));
    StatusBar1->clearMessage();
}

void TPdfOutSet::selectFolder(const QString &path)
{
    // The tree reads folders in the background: the selection is made again
    // as the folders on its way are loaded.
    pendingSelection_ = path;
    const QModelIndex index = folderModel->index(path);
    // The model may not have loaded the path yet; pendingSelection_ stays set so folderLoaded can
    // retry.
    if (!index.isValid())
        return;
    ShellTreeView1->setCurrentIndex(index);
    ShellTreeView1->scrollTo(index);
}

void TPdfOutSet::folderLoaded(const QString &folder)
{
    // Acts only for loaded folders whose path is a prefix of the pending one. The pending path is
    // kept until the operator clicks, so later loads may select it again.
    if (pendingSelection_.isEmpty() || !pendingSelection_.startsWith(folder))
        return;
    const QModelIndex index = folderModel->index(pendingSelection_);
    if (index.isValid()) {
        ShellTreeView1->setCurrentIndex(index);
        ShellTreeView1->scrollTo(index, QAbstractItemView::PositionAtCenter);
    }
}

void TPdfOutSet::ShellTreeView1Click(const QModelIndex &index)
{
    const QString path = folderModel->filePath(index);
    // Clearing stops later loads from moving the selection away from the operator's choice.
    pendingSelection_.clear(); // the operator's choice from now on
    PdfSetPathDisp->setText(path);
    StatusBar1->showMessage(path);
}

void TPdfOutSet::ScanClrCheckMouseUp(bool checked)
{
    // Only checking asks; unchecking is always fine.
    if (checked && confirmScannerClear && !confirmScannerClear())
        ScanClrCheck->setChecked(false);
}

void TPdfOutSet::Button3Click()
{
    // Only the texts change; the members are updated when Button2Click accepts.
    Edit1->setText(QStringLiteral("1000"));
    Edit2->setText(QStringLiteral("700"));
}

void TPdfOutSet::Button2Click()
{
    StatusBar1->clearMessage();
    // Each check returns at the first failure, shows its message and leaves the dialog open.
    auto refuse = [this](const QString &message) { StatusBar1->showMessage(message); };

    if (!QFileInfo(PdfSetPathDisp->text()).isDir())
        return refuse(QStringLiteral("ベースフォルダーエラー"));
    // Full-width digits used in the level messages.
    const QString digits[4] = {QStringLiteral("１"), QStringLiteral("２"), QStringLiteral("３"), QStringLiteral("４")};
    for (int level = 1; level <= TRegistory::kFolderLevels; ++level) {
        if (text::cp932Length(levelEdit(*this, level, LevelSide::Front)->text()) > kLevelTextBytes
            || text::cp932Length(levelEdit(*this, level, LevelSide::Back)->text()) > kLevelTextBytes)
            return refuse(QStringLiteral("フォルダー%1サイズエラー").arg(digits[level - 1]));
    }
    const std::optional<std::int32_t> height = text::parseWholeNumber(Edit1->text());
    if (!height)
        return refuse(QStringLiteral("縦:数値エラー"));
    const std::optional<std::int32_t> width = text::parseWholeNumber(Edit2->text());
    if (!width)
        return refuse(QStringLiteral("横:数値エラー"));
    // Example: a height of 99 is refused.
    if (*height < kMinPageSide || *width < kMinPageSide)
        return refuse(QStringLiteral("縦か横のサイズが少ないエラー"));
    // A larger page would have every image refused, and charts without a page.
    if (!pdf::contentAreaWithinPixelBound(*width, *height))
        return refuse(QStringLiteral("ページサイズが大きすぎるエラー"));
    // Reached only when every check has passed; accept then closes the dialog.
    pageHeight = *height;
    pageWidth = *width;
    accept();
}

} // namespace vexa
