#pragma once
#include <QString>

class QDialog;

namespace vexa {

// The content of the programs' about windows: the product name, version and
// maker above an OK button; the window gets a fixed size.
void fillAboutWindow(QDialog &window, const QString &productName);

} // namespace vexa
