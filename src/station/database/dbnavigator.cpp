/*
 * Moves a QTableView's current row from a strip of tool buttons and keeps those buttons enabled to
 * match the position. Every move goes through goTo, which sets the grid's current index, scrolls
 * to it and calls refresh. refresh reads the grid's model, re-attaches to it through watch, and
 * recomputes each button from the row count, the current row and whether the model can still fetch
 * more. Next and Last load lazily fetched rows before moving, so the end of a partly fetched model
 * can be reached. Delete and post only emit signals; whoever connects to them does the work.
 */
#include "database/dbnavigator.h"

#include <QAbstractItemModel>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QStyle>
#include <QTableView>
#include <QToolButton>

namespace vexa {

void fetchAllRows(QAbstractItemModel &model)
{
    // A single fetchMore may load only one batch, so the loop repeats until the model reports
    // nothing more under the root.
    while (model.canFetchMore(QModelIndex()))
        model.fetchMore(QModelIndex());
}

// The grid is held by reference, so it must outlive the navigator.
DBNavigator::DBNavigator(QTableView &grid, Buttons buttons, QWidget *parent) : QWidget(parent), grid_(grid)
{
    setObjectName(QStringLiteral("DBNavigator1"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Each call appends one 25×25 button to the row, so the order of the calls below is the
    // left-to-right order of the buttons.
    auto button = [&](const char *name, QStyle::StandardPixmap icon, const QString &hint) {
        auto *b = new QToolButton(this);
        b->setObjectName(QLatin1String(name));
        b->setIcon(style()->standardIcon(icon));
        b->setToolTip(hint);
        b->setFixedSize(25, 25);
        layout->addWidget(b);
        return b;
    };
    FirstButton = button("FirstButton", QStyle::SP_MediaSkipBackward, QStringLiteral("最初のレコード"));
    PriorButton = button("PriorButton", QStyle::SP_MediaSeekBackward, QStringLiteral("前のレコード"));
    NextButton = button("NextButton", QStyle::SP_MediaSeekForward, QStringLiteral("次のレコード"));
    LastButton = button("LastButton", QStyle::SP_MediaSkipForward, QStringLiteral("最後のレコード"));
    connect(FirstButton, &QToolButton::clicked, this, &DBNavigator::First);
    connect(PriorButton, &QToolButton::clicked, this, &DBNavigator::Prior);
    connect(NextButton, &QToolButton::clicked, this, &DBNavigator::Next);
    connect(LastButton, &QToolButton::clicked, this, &DBNavigator::Last);
    // Only MovesDeletePost creates these two buttons; otherwise their pointers stay null, and
    // refresh checks for that.
    if (buttons == MovesDeletePost) {
        DeleteButton = button("DeleteButton", QStyle::SP_DialogDiscardButton, QStringLiteral("レコードの削除"));
        PostButton = button("PostButton", QStyle::SP_DialogApplyButton, QStringLiteral("編集の確定"));
        connect(DeleteButton, &QToolButton::clicked, this, &DBNavigator::deleteClicked);
        connect(PostButton, &QToolButton::clicked, this, &DBNavigator::postClicked);
    }
    // The stretch keeps the buttons packed at the left edge.
    layout->addStretch(1);
    // Sets the starting enabled state and begins watching any model the grid already has; with no
    // model every button is disabled.
    refresh();
}

void DBNavigator::watch(QAbstractItemModel *model)
{
    // Returning on the same model keeps repeated refresh calls from stacking duplicate
    // connections.
    if (model == watched_)
        return;
    // Drops every connection from the previous model to this navigator before switching.
    if (watched_)
        disconnect(watched_, nullptr, this, nullptr);
    watched_ = model;
    if (!model)
        return;
    connect(model, &QAbstractItemModel::modelReset, this, &DBNavigator::refresh);
    connect(model, &QAbstractItemModel::rowsInserted, this, &DBNavigator::refresh);
    connect(model, &QAbstractItemModel::rowsRemoved, this, &DBNavigator::refresh);
    // A grid without a model may have no selection model yet.
    if (grid_.selectionModel())
        connect(grid_.selectionModel(), &QItemSelectionModel::currentRowChanged, this, &DBNavigator::refresh);
}

void DBNavigator::refresh()
{
    QAbstractItemModel *model = grid_.model();
    watch(model);
    const int rows = model ? model->rowCount() : 0;
    const int row = grid_.currentIndex().isValid() ? grid_.currentIndex().row() : -1;
    // With no current row, row is -1. For example, with 3 rows, row + 1 = 0 < 3, so Next and Last
    // are enabled while First and Prior are not. At row 9 of 10 fetched rows, Next stays enabled
    // only if the model can fetch more.
    const bool more = model && (row + 1 < rows || model->canFetchMore(QModelIndex()));
    FirstButton->setEnabled(rows > 0 && row > 0);
    PriorButton->setEnabled(rows > 0 && row > 0);
    NextButton->setEnabled(rows > 0 && more);
    LastButton->setEnabled(rows > 0 && more);
    // Delete and Post need a current row.
    if (DeleteButton)
        DeleteButton->setEnabled(rows > 0 && row >= 0);
    if (PostButton)
        PostButton->setEnabled(rows > 0 && row >= 0);
}

void DBNavigator::goTo(int row)
{
    QAbstractItemModel *model = grid_.model();
    // Rows outside the loaded range are ignored, so Prior on row 0 and Next past the last loaded
    // row do nothing.
    if (!model || row < 0)
        return;
    if (row >= model->rowCount())
        return;
    // Keeps the current column. If that column is hidden, it takes the first visible one; for
    // example, with columns 0 and 1 hidden out of 4, column 2 is used. The loop stops at the last
    // column even if that one is hidden.
    int column = grid_.currentIndex().isValid() ? grid_.currentIndex().column() : 0;
    if (grid_.isColumnHidden(column)) {
        for (column = 0; column + 1 < model->columnCount() && grid_.isColumnHidden(column); ++column) {
        }
    }
    const QModelIndex index = model->index(row, column);
    grid_.setCurrentIndex(index);
    grid_.scrollTo(index);
    refresh();
}

void DBNavigator::First() { goTo(0); }

void DBNavigator::Prior()
{
    // From row 0 this asks for row -1, which goTo rejects. With no current row it goes to row 0.
    goTo(grid_.currentIndex().isValid() ? grid_.currentIndex().row() - 1 : 0);
}

void DBNavigator::Next()
{
    QAbstractItemModel *model = grid_.model();
    if (!model)
        return;
    const int next = grid_.currentIndex().isValid() ? grid_.currentIndex().row() + 1 : 0;
    // Fetches another batch only when stepping past the loaded rows. For example, at row 49 of 50
    // loaded rows, the next batch arrives before goTo(50) checks the count.
    if (next >= model->rowCount() && model->canFetchMore(QModelIndex()))
        model->fetchMore(QModelIndex());
    goTo(next);
}

void DBNavigator::Last()
{
    QAbstractItemModel *model = grid_.model();
    if (!model)
        return;
    // Loads every remaining row first, so "last" is the model's true end and not the end of the
    // current batch. On an empty model, goTo(-1) does nothing.
    fetchAllRows(*model);
    goTo(model->rowCount() - 1);
}

} // namespace vexa
