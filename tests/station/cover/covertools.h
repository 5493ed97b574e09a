#pragma once
// Independent tools for the cover-sheet tests: qrencode as a second encoder,
// zbarimg as a reader, pdftoppm for printed pages.
#include "support/tools.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>
#include <vector>

namespace covertest {

struct ToolRun {
    int code = -1;
    QByteArray out;
    QByteArray err;
};
// Runs a program with the given standard input and waits for it.
ToolRun RunTool(const QString &program, const QStringList &args, const QByteArray &input = {});

// The module matrix of the symbol qrencode makes (true = dark), row-major;
// side is set to the modules per side (0 on failure).
std::vector<bool> QrencodeMatrix(const QStringList &options, const QByteArray &content, int &side);

// zbarimg's raw text of each image, in order; an image it could not read
// gives an empty entry.
QList<QByteArray> ZbarRead(const QStringList &images);

} // namespace covertest
