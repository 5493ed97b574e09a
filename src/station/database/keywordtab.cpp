/*
 * Builds the keyword tab. It is a grid of eight rows whose buttons call ClearKey and AddKey with
 * the row's 1-based number, plus a context menu whose load and save items act on the keyword set
 * files in programFolder. Row visibility and captions come from the settings. Loading and saving
 * go through the list file functions; the first failing file is reported to the operator and the
 * rest are left alone.
 */
#include "database/keywordtab.h"

#include "database/listfile.h"
#include "settings/registory.h"
#include "ui/comboitems.h"
#include "ui/operatorprompts.h"
#include "ui/platformerrors.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

namespace vexa {

namespace {
// Design-time captions, shown until SetKeyCaptions replaces them with the settings' labels.
const char16_t *const kDesignCaptions[KeywordTab::kKeys] = {u"キー１", u"キー２", u"キー３", u"キー４",
                                                           u"キー５", u"キー６", u"キー７", u"キー８"};
} // namespace

QString keywordSetFile(const QString &programFolder, int n)
{
    // For example, folder "/opt/x" and n 3 give "/opt/x/KeyWord3.txt" where the separator is a
    // slash.
    return programFolder + QDir::separator() + QStringLiteral("KeyWord%1.txt").arg(n);
}

KeywordTab::KeywordTab(OperatorPrompts &prompts, QWidget *parent) : QWidget(parent), prompts_(prompts)
{
    setObjectName(QStringLiteral("KeywordTab"));
    auto *outer = new QVBoxLayout(this);
    auto *frame = new QGroupBox(this);
    frame->setObjectName(QStringLiteral("GroupBox1"));
    outer->addWidget(frame);
    // The stretch keeps the group box at the top instead of letting it grow with the tab.
    outer->addStretch(1);
    auto *grid = new QGridLayout(frame);

    Label4 = new QLabel(QStringLiteral("クリア"), frame);
    Label4->setObjectName(QStringLiteral("Label4"));
    Label5 = new QLabel(QStringLiteral("キーワード"), frame);
    Label5->setObjectName(QStringLiteral("Label5"));
    Label6 = new QLabel(QStringLiteral("追加"), frame);
    Label6->setObjectName(QStringLiteral("Label6"));
    grid->addWidget(Label4, 0, 1);
    grid->addWidget(Label5, 0, 2);
    grid->addWidget(Label6, 0, 3);

    for (int i = 0; i < kKeys; ++i) {
        // Rows are 1-based: row n sits in grid row n, below the header in row 0, and its buttons
        // call ClearKey(n) and AddKey(n).
        const int n = i + 1;
        KeyLabel[i] = new QLabel(QString::fromUtf16(kDesignCaptions[i]), frame);
        KeyLabel[i]->setObjectName(QStringLiteral("KeyLabel%1").arg(n));
        ClrBtn[i] = new QToolButton(frame);
        ClrBtn[i]->setObjectName(QStringLiteral("Clr%1Btn").arg(n));
        ClrBtn[i]->setIcon(style()->standardIcon(QStyle::SP_DialogResetButton));
        KeyBox[i] = new QComboBox(frame);
        makeListCombo(*KeyBox[i], QStringLiteral("KeyBox%1").arg(n));
        KeyBox[i]->setMinimumWidth(360);
        AddBtn[i] = new QToolButton(frame);
        AddBtn[i]->setObjectName(QStringLiteral("Add%1Btn").arg(n));
        AddBtn[i]->setIcon(style()->standardIcon(QStyle::SP_ArrowDown));
        grid->addWidget(KeyLabel[i], n, 0);
        grid->addWidget(ClrBtn[i], n, 1);
        grid->addWidget(KeyBox[i], n, 2);
        grid->addWidget(AddBtn[i], n, 3);
        connect(ClrBtn[i], &QToolButton::clicked, this, [this, n] { ClearKey(n); });
        connect(AddBtn[i], &QToolButton::clicked, this, [this, n] { AddKey(n); });
    }
    // Only the combo box column widens with the tab.
    grid->setColumnStretch(2, 1);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    PasteItem = PopupMenu1->addAction(QStringLiteral("貼り付け"));
    PasteItem->setObjectName(QStringLiteral("N24"));
    N25 = PopupMenu1->addAction(QStringLiteral("ファイル　読み込み"));
    N25->setObjectName(QStringLiteral("N25"));
    N26 = PopupMenu1->addAction(QStringLiteral("ファイル　保存"));
    N26->setObjectName(QStringLiteral("N26"));
    // programFolder is read when the item is triggered, so the main window can set it after
    // construction.
    connect(N25, &QAction::triggered, this, [this] { LoadKeywordSets(programFolder); });
    connect(N26, &QAction::triggered, this, [this] { SaveKeywordSets(programFolder); });
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { PopupMenu1->popup(mapToGlobal(pos)); });
}

void KeywordTab::ApplyKeySettings(const TRegistory &settings)
{
    for (int i = 0; i < kKeys; ++i) {
        // The settings are asked with the 1-based key number, so i 0 asks for key 1.
        const bool used = settings.useKeyLabel(i + 1);
        KeyLabel[i]->setVisible(used);
        ClrBtn[i]->setVisible(used);
        KeyBox[i]->setVisible(used);
        AddBtn[i]->setVisible(used);
    }
    SetKeyCaptions(settings);
}

void KeywordTab::SetKeyCaptions(const TRegistory &settings)
{
    for (int i = 0; i < kKeys; ++i)
        KeyLabel[i]->setText(settings.keyLabel(i + 1));
}

void KeywordTab::ClearKey(int n)
{
    // Key numbers are 1-based, so key n is box n - 1.
    clearListAndText(*KeyBox[n - 1]);
}

void KeywordTab::AddKey(int n)
{
    QComboBox &box = *KeyBox[n - 1];
    // Appends the typed text as a new item; the same text or an empty text is appended again each
    // time.
    box.addItem(box.currentText());
}

void KeywordTab::LoadKeywordSets(const QString &folder)
{
    for (int n = 1; n <= kKeys; ++n) {
        const QString path = keywordSetFile(folder, n);
        const ListFileRead read = loadListFile(path);
        // A missing file leaves that key's list as it was, and loading goes on with the next key.
        if (read.status == ListFileRead::Status::Missing)
            continue;
        // The first file that exists but fails to load is reported and ends the load. Keys before
        // it keep their new lists, and keys after it keep their old ones.
        if (!read.ok()) {
            prompts_.error(window(), QString(), listFileNotLoadedText(path, read.status));
            return;
        }
        setList(n, read.lines);
    }
}

void KeywordTab::SaveKeywordSets(const QString &folder)
{
    for (int n = 1; n <= kKeys; ++n) {
        const QString path = keywordSetFile(folder, n);
        // Each key's items go to their own file. The first failure is reported, and the files of
        // later keys are not written.
        if (!writeListFile(path, list(n))) {
            prompts_.error(window(), QString(), cannotWriteText(path));
            return;
        }
    }
}

QStringList KeywordTab::list(int n) const
{
    return itemsOf(*KeyBox[n - 1]);
}

void KeywordTab::setList(int n, const QStringList &items)
{
    replaceItems(*KeyBox[n - 1], items);
}

QStringList KeywordTab::currentTexts() const
{
    QStringList texts;
    // Gives all eight texts in key order, including those of hidden rows.
    for (const QComboBox *box : KeyBox)
        texts << box->currentText();
    return texts;
}

} // namespace vexa
