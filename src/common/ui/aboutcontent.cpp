/*
 * Builds the about window's labels and OK button inside a dialog the caller supplies, with every
 * widget parented to that dialog so it owns them.
 */
#include "ui/aboutcontent.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

namespace vexa {

void fillAboutWindow(QDialog &window, const QString &productName)
{
    auto *layout = new QVBoxLayout(&window);
    auto *name = new QLabel(productName, &window);
    name->setObjectName(QStringLiteral("ProductName"));
    QFont bold = name->font();
    bold.setBold(true);
    bold.setPixelSize(16);
    name->setFont(bold);
    auto *version = new QLabel(QStringLiteral("Version 1.4"), &window);
    version->setObjectName(QStringLiteral("Version"));
    auto *maker = new QLabel(QStringLiteral("orbel"), &window);
    maker->setObjectName(QStringLiteral("Copyright"));
    layout->addWidget(name);
    layout->addWidget(version);
    layout->addWidget(maker);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &window);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &window, &QDialog::accept);
    layout->addWidget(buttons);
    // The fixed size is at least 300 by 140 pixels, and larger where the layout's size hint asks
    // for more.
    window.setFixedSize(window.sizeHint().expandedTo(QSize(300, 140)));
}

} // namespace vexa
