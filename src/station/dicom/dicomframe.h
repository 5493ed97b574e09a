#pragma once
// A frame drawn for a DICOM page by a renderer other than our reader, and
// such a renderer as a plain function: a file and a frame number in, a
// picture or the reason why not out.

#include <QImage>
#include <QString>

#include <functional>

namespace vexa {

struct DicomFrame {
    QImage image;   // Format_Grayscale8 or Format_RGB888; null when not drawn
    QString reason; // why not, in the operator's words; empty when drawn
};

// `frame` is 1-based.
using DicomFrameRenderer = std::function<DicomFrame(const QString &path, int frame)>;

// Who drew the reader's bitmap.
enum class DicomRenderer { None, Station, Second };

} // namespace vexa
