/*
 * Builds the viewer's login dialog. It has bold labels, a user-number box, a masked password box
 * with a reveal check box, a red error label and a default "login" button that accepts. Each time
 * the dialog is opened, but not when the desktop shows it again after minimising, FormShow empties
 * both boxes, masks the password and focuses the number box. The dialog is then centred on its
 * screen.
 */
#include "loginform.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QShowEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

namespace vexa {

TLoginForm::TLoginForm(QWidget *parent) : StationDialog(QStringLiteral("TLoginForm"), QStringLiteral("ログイン"), parent)
{
    // CustomizeWindowHint drops the default buttons, leaving only the title and the close button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    auto boldLabel = [this](const char *name, const QString &text) {
        auto *label = new QLabel(text, this);
        label->setObjectName(QLatin1String(name));
        QFont font = label->font();
        font.setBold(true);
        label->setFont(font);
        return label;
    };
    Label1 = boldLabel("Label1", QStringLiteral("ユーザーＮｏ"));
    Label2 = boldLabel("Label2", QStringLiteral("パスワード"));
    UserEdit = new QLineEdit(this);
    UserEdit->setObjectName(QStringLiteral("UserEdit"));
    UserEdit->setFixedWidth(180);
    PassEdit = new QLineEdit(this);
    PassEdit->setObjectName(QStringLiteral("PassEdit"));
    PassEdit->setEchoMode(QLineEdit::Password);
    PassEdit->setFixedWidth(180);
    ShowPassword = new QCheckBox(QStringLiteral("パスワードを表示"), this);
    ShowPassword->setObjectName(QStringLiteral("ShowPassword"));
    // Toggling only switches the echo mode; the typed text stays.
    connect(ShowPassword, &QCheckBox::toggled, this,
            [this](bool shown) { PassEdit->setEchoMode(shown ? QLineEdit::Normal : QLineEdit::Password); });
    // The error label starts empty and is drawn red through the WindowText role of its palette.
    ErrorMes = boldLabel("ErrorMes", QString());
    QPalette red = ErrorMes->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    ErrorMes->setPalette(red);
    Button1 = new QPushButton(QStringLiteral("login"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    // As the default button, it is pressed by Enter in either box.
    Button1->setDefault(true);
    // Only this button accepts. Closing the window any other way rejects, which the caller reads
    // as cancel.
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);

    auto *layout = new QGridLayout(this);
    layout->setContentsMargins(24, 18, 24, 14);
    layout->setHorizontalSpacing(12);
    layout->addWidget(Label1, 0, 0);
    layout->addWidget(UserEdit, 0, 1);
    layout->addWidget(Label2, 1, 0);
    layout->addWidget(PassEdit, 1, 1);
    layout->addWidget(ShowPassword, 2, 1);
    layout->addWidget(ErrorMes, 3, 0, 1, 2);
    layout->addWidget(Button1, 4, 1, Qt::AlignRight);
    // The dialog is pinned to its layout's size hint, so it cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TLoginForm::showEvent(QShowEvent *event)
{
    StationDialog::showEvent(event);
    // Only when the window is opened, not when the desktop shows it again
    // after it was minimised.
    if (!event->spontaneous())
        FormShow();
    // Centred on the screen, not over the main window.
    if (QScreen *s = screen() ? screen() : QGuiApplication::primaryScreen()) {
        // The frame, title bar included, is centred on the screen's available area, and the window
        // is moved by the frame's top-left corner.
        QRect frame = frameGeometry();
        frame.moveCenter(s->availableGeometry().center());
        move(frame.topLeft());
    }
}

void TLoginForm::FormShow()
{
    UserEdit->clear();
    PassEdit->clear();
    // Unchecking also masks the password again through the toggled connection, but only when the
    // box was checked.
    ShowPassword->setChecked(false);
    // The cursor starts in the number box.
    UserEdit->setFocus();
}

} // namespace vexa
