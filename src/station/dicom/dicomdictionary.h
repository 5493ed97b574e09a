#pragma once
// Names of the data elements shown in the element text of a DICOM file.

#include <QtGlobal>

namespace vexa::dicom {

struct ElementName {
    // The program's own wording; never null.
    const char *description;
    // Show the value as characters even when its length is 1, 2 or 4.
    bool text;
};

ElementName lookupElement(quint16 group, quint16 element);

} // namespace vexa::dicom
