#pragma once
// Independent tools for the cover-sheet tests: qrencode as a second encoder,
// zbarimg as a reader. Each fails the current test when the tool itself
// fails (a checker that fails is a failure, never "nothing to check").
#include "support/toolrun.h"
#include "support/tools.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>
#include <vector>

namespace covertest {

// The module matrix of the symbol qrencode makes (true = dark), row-major;
// side is set to the modules per side (0 on failure).
std::vector<bool> QrencodeMatrix(const QStringList &options, const QByteArray &content, int &side);

// zbarimg's raw text of each image, in order; an image in which it found no
// symbol gives an empty entry.
QList<QByteArray> ZbarRead(const QStringList &images);

} // namespace covertest
