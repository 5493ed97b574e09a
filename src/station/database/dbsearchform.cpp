/*
 * Builds the keyword search window, with eight caption and text pairs and buttons to run, cancel
 * and clear, and runs a search through it. runKeywordSearch sets the captions from the settings
 * and shows the window modally. It then turns the entered texts into a selection written for the
 * query's back-end and, when rows match, hands the query to the result form. It returns an empty
 * string on cancel or once results are shown, and otherwise a message for the caller to display.
 */
#include "database/dbsearchform.h"

#include "database/chartquery.h"
#include "database/srchresultform.h"
#include "settings/registory.h"
#include "ui/operatorprompts.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace vexa {

TDBSearchForm::TDBSearchForm(QWidget *parent)
    : StationDialog(QStringLiteral("TDBSearchForm"), QStringLiteral("検索"), parent)
{
    // Fixed size, no title-bar buttons: the dialog ends through its buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    auto *grid = new QGridLayout;
    Label5 = new QLabel(QStringLiteral("検索項目"), this);
    Label5->setObjectName(QStringLiteral("Label5"));
    Label6 = new QLabel(QStringLiteral("検索する文字"), this);
    Label6->setObjectName(QStringLiteral("Label6"));
    grid->addWidget(Label5, 0, 0);
    grid->addWidget(Label6, 0, 1);
    for (int i = 0; i < kKeys; ++i) {
        KeyLabel[i] = new QLabel(this);
        KeyLabel[i]->setObjectName(QStringLiteral("KeyLabel%1").arg(i + 1));
        KeyLabel[i]->setMinimumWidth(120);
        Edit[i] = new QLineEdit(this);
        Edit[i]->setObjectName(QStringLiteral("Edit%1").arg(i + 1));
        Edit[i]->setMinimumWidth(260);
        grid->addWidget(KeyLabel[i], i + 1, 0);
        grid->addWidget(Edit[i], i + 1, 1);
    }

    Button1 = new QPushButton(QStringLiteral("検索の実行"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    // As the default button, Enter in any text box runs the search.
    Button1->setDefault(true);
    Button2 = new QPushButton(QStringLiteral("Cancel"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button3 = new QPushButton(QStringLiteral("クリア"), this);
    Button3->setObjectName(QStringLiteral("Button3"));
    // Accepting is the signal to search; runKeywordSearch reads it from the runModal result.
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
    connect(Button3, &QPushButton::clicked, this, &TDBSearchForm::Button3Click);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(Button3);
    buttons->addStretch(1);
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addSpacing(8);
    layout->addLayout(buttons);
    // The window keeps its layout's size and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TDBSearchForm::SetKeyCaptions(const TRegistory &settings)
{
    // Keys are numbered from 1 in the settings.
    for (int i = 0; i < kKeys; ++i)
        KeyLabel[i]->setText(settings.keyLabel(i + 1));
}

QStringList TDBSearchForm::texts() const
{
    QStringList result;
    // One entry per box in order, including empty ones, so entry i belongs to key i + 1.
    for (const QLineEdit *edit : Edit)
        result << edit->text();
    return result;
}

void TDBSearchForm::Button3Click()
{
    for (QLineEdit *edit : Edit)
        edit->clear();
}

QString runKeywordSearch(TDBSearchForm &dialog, TSrchResultForm &results, const TRegistory &settings,
                         ChartQuery &query, OperatorPrompts &prompts)
{
    dialog.SetKeyCaptions(settings);
    // A cancel returns an empty string: there is nothing to report.
    if (prompts.runModal(dialog) != QDialog::Accepted)
        return {};
    const QStringList texts = dialog.texts();
    // At least one box must be non-empty; a box holding only spaces counts as filled.
    const bool anyKey = std::any_of(texts.cbegin(), texts.cend(), [](const QString &t) { return !t.isEmpty(); });
    if (!anyKey)
        return QStringLiteral("検索のキーを設定してください。");
    // The condition is written for the table's back-end, known once it is open.
    const std::optional<ChartSelection> selection =
        query.ensureOpen() ? keywordSelection(texts, query.sql()) : std::nullopt;
    // One message covers three failures: the query did not open, the texts gave no selection, or
    // the select itself failed.
    if (!selection || !query.select(*selection))
        return QStringLiteral("検索でエラーが発生しました。データベースを確認してください。");
    // With no match, the query is released before the message is returned.
    if (query.count() <= 0) {
        query.release();
        return QStringLiteral("該当なし。");
    }
    // The query stays selected while the result form shows it, and the empty return means nothing
    // to report.
    results.ShowResult(query, prompts);
    return {};
}

} // namespace vexa
