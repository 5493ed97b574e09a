#pragma once
// The viewer's login dialog: a user number and a password, closed with
// "login" (any other way of closing counts as cancel).
#include "ui/stationdialog.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace vexa {

class TLoginForm : public StationDialog {
    Q_OBJECT
public:
    explicit TLoginForm(QWidget *parent = nullptr);

    // Show: both boxes empty, the password masked again.
    void FormShow();

    QLabel *Label1 = nullptr;
    QLabel *Label2 = nullptr;
    QLineEdit *UserEdit = nullptr;
    QLineEdit *PassEdit = nullptr;
    QCheckBox *ShowPassword = nullptr; // reveals the masked password
    QLabel *ErrorMes = nullptr;
    QPushButton *Button1 = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
};

} // namespace vexa
