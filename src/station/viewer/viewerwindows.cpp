/*
 * Bare versions of the viewer settings and chart lookup windows, each only naming and titling its
 * StationDialog.
 */
#include "viewer/viewerwindows.h"

namespace vexa {

TViewerSetForm::TViewerSetForm(QWidget *parent) : StationDialog(QStringLiteral("TViewerSetForm"), QStringLiteral("Viewer設定"), parent) {}

TPdfViewerForm::TPdfViewerForm(QWidget *parent) : StationDialog(QStringLiteral("TPdfViewerForm"), QStringLiteral("カルテ照会"), parent) {}

} // namespace vexa
