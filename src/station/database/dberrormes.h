#pragma once
// The window shown at start when the chart table cannot be opened; after
// the operator confirms it the station ends.

#include <QDialog>

class QLabel;
class QPushButton;

namespace vexa {

class TDBErrorMes : public QDialog {
    Q_OBJECT
public:
    explicit TDBErrorMes(QWidget *parent = nullptr);

    // The third line names what failed (the location file, the server);
    // an empty text keeps the window's own third line.
    void SetFailure(const QString &what);

    QLabel *Label1 = nullptr;
    QLabel *Label2 = nullptr;
    QLabel *Label3 = nullptr;
    QPushButton *Button1 = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
};

} // namespace vexa
