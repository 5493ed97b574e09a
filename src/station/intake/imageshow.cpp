#include "intake/imageshow.h"

#include "ui/comboitems.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QVBoxLayout>

namespace vexa {

TImageShow::TImageShow(QWidget *parent)
    : StationDialog(QStringLiteral("TImageShow"), QStringLiteral("ページ編集"), parent)
{
    auto *layout = new QVBoxLayout(this);
    auto *bar = new QHBoxLayout;
    ShioriBox = new QComboBox(this);
    makeListCombo(*ShioriBox, QStringLiteral("ShioriBox"));
    ShioriBox->setMaxVisibleItems(20);
    ShioriBox->setToolTip(QStringLiteral("しおり"));
    StrBox = new QComboBox(this);
    makeListCombo(*StrBox, QStringLiteral("StrBox"));
    StrBox->setToolTip(QStringLiteral("コメント"));
    bar->addWidget(new QLabel(QStringLiteral("しおり"), this));
    bar->addWidget(ShioriBox, 1);
    bar->addWidget(new QLabel(QStringLiteral("コメント"), this));
    bar->addWidget(StrBox, 1);
    layout->addLayout(bar);
    NoteMemo = new QPlainTextEdit(this);
    NoteMemo->setObjectName(QStringLiteral("NoteMemo"));
    NoteMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
    layout->addWidget(NoteMemo, 1);
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    layout->addWidget(StatusBar1);
}

} // namespace vexa
