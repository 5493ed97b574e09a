#pragma once
// The row navigator under a grid: first, previous, next and last row, and
// for editable grids delete and post. It moves the grid's current row and
// keeps its buttons enabled as the position allows.

#include <QWidget>

class QAbstractItemModel;
class QTableView;
class QToolButton;

namespace vexa {

class DBNavigator : public QWidget {
    Q_OBJECT
public:
    enum Buttons { Moves, MovesDeletePost };

    DBNavigator(QTableView &grid, Buttons buttons, QWidget *parent = nullptr);

    void First();
    void Prior();
    void Next();
    void Last();

    // Re-reads the grid's position (after its model was replaced).
    void refresh();

    QToolButton *FirstButton = nullptr;
    QToolButton *PriorButton = nullptr;
    QToolButton *NextButton = nullptr;
    QToolButton *LastButton = nullptr;
    QToolButton *DeleteButton = nullptr; // only with MovesDeletePost
    QToolButton *PostButton = nullptr;   // only with MovesDeletePost

signals:
    void deleteClicked();
    void postClicked();

private:
    void goTo(int row);
    void watch(QAbstractItemModel *model);

    QTableView &grid_;
    QAbstractItemModel *watched_ = nullptr;
};

// Fetches every row a lazily filled model can still give.
void fetchAllRows(QAbstractItemModel &model);

} // namespace vexa
