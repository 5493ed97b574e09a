#pragma once
#include <QDialog>

namespace vexa {

// Base of the programs' windows: each is created once at start, carries its
// class name as objectName (so tests and screenshots find it) and is shown
// modally through the operator prompts.
class StationDialog : public QDialog {
    Q_OBJECT
public:
    StationDialog(const QString &className, const QString &caption, QWidget *parent = nullptr)
        : QDialog(parent)
    {
        setObjectName(className);
        setWindowTitle(caption);
    }
};

} // namespace vexa
