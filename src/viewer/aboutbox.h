#pragma once
#include "ui/stationdialog.h"

namespace vexa {

// The viewer's about window: product name, version and maker.
class TAboutBox : public StationDialog {
    Q_OBJECT
public:
    explicit TAboutBox(QWidget *parent = nullptr);
};

} // namespace vexa
