#pragma once
// The keyword search: the search dialog, kept for the whole run so that the
// texts of one search are there at the next, and the command that runs it.
#include "ui/stationdialog.h"

#include <QStringList>
#include <array>

class QLabel;
class QLineEdit;
class QPushButton;

namespace vexa {

class ChartQuery;
class OperatorPrompts;
class TRegistory;
class TSrchResultForm;

class TDBSearchForm : public StationDialog {
    Q_OBJECT
public:
    static constexpr int kKeys = 8;

    explicit TDBSearchForm(QWidget *parent = nullptr);

    // Names the keys as the settings do.
    void SetKeyCaptions(const TRegistory &settings);
    // The eight search texts as typed.
    QStringList texts() const;
    void Button3Click(); // "クリア"

    QLabel *Label5 = nullptr; // "検索項目"
    QLabel *Label6 = nullptr; // "検索する文字"
    std::array<QLabel *, kKeys> KeyLabel{};
    std::array<QLineEdit *, kKeys> Edit{};
    QPushButton *Button1 = nullptr; // "検索の実行"
    QPushButton *Button2 = nullptr; // "Cancel"
    QPushButton *Button3 = nullptr; // "クリア"
};

// The menu command "検索": the dialog, the selection on the shared result
// set and the result window. Returns the message for the main window's
// message panel; empty when there is none.
QString runKeywordSearch(TDBSearchForm &dialog, TSrchResultForm &results, const TRegistory &settings,
                         ChartQuery &query, OperatorPrompts &prompts);

} // namespace vexa
