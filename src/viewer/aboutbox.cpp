#include "aboutbox.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

namespace vexa {

TAboutBox::TAboutBox(QWidget *parent) : StationDialog(QStringLiteral("TAboutBox"), QStringLiteral("情報"), parent)
{
    auto *layout = new QVBoxLayout(this);
    auto *name = new QLabel(QStringLiteral("Orbel VexaView"), this);
    name->setObjectName(QStringLiteral("ProductName"));
    QFont bold = name->font();
    bold.setBold(true);
    bold.setPixelSize(16);
    name->setFont(bold);
    auto *version = new QLabel(QStringLiteral("Version 1.4"), this);
    version->setObjectName(QStringLiteral("Version"));
    auto *maker = new QLabel(QStringLiteral("orbel"), this);
    maker->setObjectName(QStringLiteral("Copyright"));
    layout->addWidget(name);
    layout->addWidget(version);
    layout->addWidget(maker);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
    setFixedSize(sizeHint().expandedTo(QSize(300, 140)));
}

} // namespace vexa
