/*
 * Constructs the three intake dialogs, each passing StationDialog its object name and window
 * title, with empty bodies of their own.
 */
#include "intake/intakewindows.h"

namespace vexa {

TReadSet::TReadSet(QWidget *parent) : StationDialog(QStringLiteral("TReadSet"), QStringLiteral("読込設定"), parent) {}

TNotDelete::TNotDelete(QWidget *parent) : StationDialog(QStringLiteral("TNotDelete"), QStringLiteral("警告"), parent) {}

TDeleteWarningForm::TDeleteWarningForm(QWidget *parent) : StationDialog(QStringLiteral("TDeleteWarningForm"), QStringLiteral("警告"), parent) {}

} // namespace vexa
