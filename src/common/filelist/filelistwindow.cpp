#include "filelist/filelistwindow.h"

namespace vexa {

TView::TView(QWidget *parent) : StationDialog(QStringLiteral("TView"), QStringLiteral("カルテリスト"), parent) {}

} // namespace vexa
