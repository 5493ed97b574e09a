#pragma once
// The remembered lists of the programs live in editable combo boxes whose
// typed text is independent of their list.
#include <QComboBox>
#include <QStringList>

namespace vexa {

// A combo box with editable text and a drop-down list that only the program
// changes (Enter does not add the typed text, nothing is completed).
void makeListCombo(QComboBox &box, const QString &objectName);

QStringList itemsOf(const QComboBox &box);

// Replaces the list; the typed text stays as it is.
void replaceItems(QComboBox &box, const QStringList &items);

// Empties the list and the typed text.
void clearListAndText(QComboBox &box);

} // namespace vexa
