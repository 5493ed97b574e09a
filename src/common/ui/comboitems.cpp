/*
 * Sets up and updates editable combo boxes whose drop-down list is set only by the program,
 * keeping the typed text apart from the list.
 */
#include "ui/comboitems.h"

#include <QLineEdit>

namespace vexa {

void makeListCombo(QComboBox &box, const QString &objectName)
{
    box.setObjectName(objectName);
    box.setEditable(true);
    box.setInsertPolicy(QComboBox::NoInsert);
    box.setCompleter(nullptr);
    box.setDuplicatesEnabled(true);
}

QStringList itemsOf(const QComboBox &box)
{
    QStringList items;
    items.reserve(box.count());
    for (int i = 0; i < box.count(); ++i)
        items << box.itemText(i);
    return items;
}

void replaceItems(QComboBox &box, const QStringList &items)
{
    // clear() also empties the edit text, so the typed text is saved first and put back after the
    // new items.
    const QString text = box.currentText();
    box.clear();
    box.addItems(items);
    box.setEditText(text);
}

void clearListAndText(QComboBox &box)
{
    box.clear();
    box.setEditText(QString());
}

} // namespace vexa
