/*
 * Builds the modal dialog for a database failure: three bold white lines on a red background, with
 * one confirm button that accepts it. SetFailure may replace the third line before the dialog is
 * shown. showEvent then centres the window on its screen.
 */
#include "database/dberrormes.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace vexa {

namespace {
const QString kRecoverLine = QStringLiteral("回復の後、軌道してください。");

// Every line gets the same 16-pixel bold font and the given object name.
QLabel *makeLine(QWidget *parent, const char *name, const QString &text)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    QFont font(QStringLiteral("ＭＳ Ｐゴシック"));
    font.setPixelSize(16);
    font.setBold(true);
    label->setFont(font);
    return label;
}
} // namespace

// CustomizeWindowHint with only WindowTitleHint gives a title bar without close, minimise or
// maximise buttons, leaving Button1 to dismiss the dialog.
TDBErrorMes::TDBErrorMes(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("TDBErrorMes"));
    setWindowTitle(QStringLiteral("データベース障害"));
    setModal(true);

    // setAutoFillBackground makes the dialog paint its background with this palette's red.
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::red);
    pal.setColor(QPalette::WindowText, Qt::white);
    setPalette(pal);
    setAutoFillBackground(true);

    Label1 = makeLine(this, "Label1", QStringLiteral("データベースの接続に失敗しました。"));
    Label2 = makeLine(this, "Label2", QStringLiteral("システムは停止します。"));
    Label3 = makeLine(this, "Label3", kRecoverLine);

    Button1 = new QPushButton(QStringLiteral("確認"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setDefault(true);
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Button1);
    buttons->addStretch();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(32, 24, 32, 16);
    layout->setSpacing(8);
    layout->addWidget(Label1);
    layout->addWidget(Label2);
    layout->addWidget(Label3);
    layout->addSpacing(12);
    layout->addLayout(buttons);
    // SetFixedSize keeps the dialog at its layout's size hint, so a longer text from SetFailure
    // widens it and the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TDBErrorMes::SetFailure(const QString &what)
{
    Label3->setText(what.isEmpty() ? kRecoverLine : what);
}

void TDBErrorMes::showEvent(QShowEvent *event)
{
    // The window is moved only after the base showEvent. Without its own screen the primary screen
    // is used, and if neither exists it stays where it is.
    QDialog::showEvent(event);
    // Centred on the screen, not over the main window.
    if (QScreen *s = screen() ? screen() : QGuiApplication::primaryScreen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(s->availableGeometry().center());
        move(frame.topLeft());
    }
}

} // namespace vexa
