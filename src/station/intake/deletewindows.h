#pragma once
// The two yellow warning windows of the scanner folder clearing: the
// confirmation before it starts and the report of a file that could not be
// deleted.
#include "ui/stationdialog.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace vexa {

// "Ok" accepts, "Cancel" rejects.
class TDeleteWarningForm : public StationDialog {
    Q_OBJECT
public:
    explicit TDeleteWarningForm(QWidget *parent = nullptr);
    void setFolder(const QString &folder);

    QLabel *Label1 = nullptr;
    QLineEdit *FileDirLabel = nullptr; // the folder to be emptied, read-only
    QPushButton *OkBtn = nullptr;
    QPushButton *CancelBtn = nullptr;
};

// "次の削除へ" accepts (go on with the next file), "削除終了" rejects (stop).
class TNotDelete : public StationDialog {
    Q_OBJECT
public:
    explicit TNotDelete(QWidget *parent = nullptr);
    void setFileName(const QString &fileName);

    QLabel *Label1 = nullptr; // the file that could not be deleted
    QLabel *Label2 = nullptr;
    QPushButton *NextBtn = nullptr;
    QPushButton *EndBtn = nullptr;
};

} // namespace vexa
