#pragma once
// Windows of the chart database: search, maintenance and checks.
// Each is created once at start; their controls and handlers are added
// as their commands are built (the main menu keeps those commands disabled
// until then).
#include "ui/stationdialog.h"

namespace vexa {

class TVexaExistForm : public StationDialog {
public:
    explicit TVexaExistForm(QWidget *parent = nullptr);
};

class TDBMainteForm : public StationDialog {
public:
    explicit TDBMainteForm(QWidget *parent = nullptr);
};

class TDBRegChkForm : public StationDialog {
public:
    explicit TDBRegChkForm(QWidget *parent = nullptr);
};

class TSrchResultForm : public StationDialog {
public:
    explicit TSrchResultForm(QWidget *parent = nullptr);
};

class TDBSearchForm : public StationDialog {
public:
    explicit TDBSearchForm(QWidget *parent = nullptr);
};

} // namespace vexa
