#pragma once
// The pictures of the page editor's tool buttons, drawn rather than shipped
// as files.
#include <QIcon>

namespace vexa {

enum class EditorIcon {
    ZoomIn,
    ZoomOut,
    Pen,
    Eraser,
    Line,
    Ellipse,
    Rectangle,
    Undo,
    Save,
    Colour,
    ColourPicker,
    Text,
    TextFont,
    TurnLeft,
    TurnRight,
    TurnHalf,
};

QIcon editorIcon(EditorIcon icon);

} // namespace vexa
