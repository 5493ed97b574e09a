#include "filing/filingwindows.h"

namespace vexa {

TPdfOutSet::TPdfOutSet(QWidget *parent) : StationDialog(QStringLiteral("TPdfOutSet"), QStringLiteral("PDF書込設定"), parent) {}

TNotMakeFolder::TNotMakeFolder(QWidget *parent) : StationDialog(QStringLiteral("TNotMakeFolder"), QStringLiteral("警告"), parent) {}

TNotOverwrite::TNotOverwrite(QWidget *parent) : StationDialog(QStringLiteral("TNotOverwrite"), QStringLiteral("警告"), parent) {}

TFileSetForm::TFileSetForm(QWidget *parent) : StationDialog(QStringLiteral("TFileSetForm"), QStringLiteral("ログ保存設定"), parent) {}

TLogWarningForm::TLogWarningForm(QWidget *parent) : StationDialog(QStringLiteral("TLogWarningForm"), QStringLiteral("警告"), parent) {}

} // namespace vexa
