#pragma once
#include "ui/stationdialog.h"

namespace vexa {

// The about window: product name, version and maker.
class Tinfo : public StationDialog {
    Q_OBJECT
public:
    explicit Tinfo(QWidget *parent = nullptr);
};

} // namespace vexa
