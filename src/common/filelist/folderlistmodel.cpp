/*
 * Lists a folder, sorts its entries for display and renames an entry on disk after checking the
 * new name. FolderListModel keeps the folder path and a snapshot of its entries; setFolder and
 * reload replace both inside a model reset. data formats each column from that snapshot. setData
 * renames through renameEntry, updates its row in place and then queues a reload so the list is
 * sorted again.
 */
#include "filelist/folderlistmodel.h"

#include <QCollator>
#include <QDateTime>
#include <QDir>
#include <QFileIconProvider>
#include <QLocale>

#include <algorithm>

namespace vexa {

QFileInfoList listFolderEntries(const QString &folder)
{
    QDir dir(folder);
    // AllEntries without the Hidden flag leaves hidden entries out. NoSort is used because the
    // sort below sets the order.
    QFileInfoList entries = dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::NoSort);
    // Numeric mode puts "A2" before "A10", and the case-insensitive setting treats "a" and "A" as
    // equal.
    QCollator collator(QLocale(QLocale::Japanese, QLocale::Japan));
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(entries.begin(), entries.end(), [&](const QFileInfo &a, const QFileInfo &b) {
        // Folders always sort before files.
        if (a.isDir() != b.isDir())
            return a.isDir();
        const int order = collator.compare(a.fileName(), b.fileName());
        // Names equal to the collator still get one fixed order.
        return order != 0 ? order < 0 : a.fileName() < b.fileName();
    });
    return entries;
}

RenameResult renameEntry(const QString &folder, const QString &oldName, const QString &newName)
{
    // The same name returns before any check, so nothing on disk is touched.
    if (newName == oldName)
        return RenameResult::Unchanged;
    // Rejects any name that could reach outside the folder: both '/' and the native separator,
    // plus NUL.
    if (newName.isEmpty() || newName == QLatin1String(".") || newName == QLatin1String("..")
        || newName.contains(QLatin1Char('/')) || newName.contains(QDir::separator()) || newName.contains(QChar(0)))
        return RenameResult::BadName;
    QDir dir(folder);
    // Compared without following links, so a dangling link also counts as taken.
    if (QFileInfo(dir.filePath(newName)).exists() || QFileInfo(dir.filePath(newName)).isSymLink())
        return RenameResult::NameTaken;
    // Failed covers any refusal by QDir::rename, such as missing permissions or a vanished old
    // entry.
    return dir.rename(oldName, newName) ? RenameResult::Renamed : RenameResult::Failed;
}

QString entryTypeText(const QFileInfo &info)
{
    if (info.isDir())
        return QStringLiteral("ファイル フォルダー");
    const QString suffix = info.suffix();
    if (suffix.isEmpty())
        return QStringLiteral("ファイル");
    // Example: "report.pdf" gives "PDF ファイル". The suffix is what follows the last dot.
    return suffix.toUpper() + QStringLiteral(" ファイル");
}

QString entrySizeText(const QFileInfo &info)
{
    if (info.isDir())
        return {};
    // Rounds up to whole kilobytes: 0 bytes gives 0, 1 byte gives 1, 1024 bytes gives 1 and 1025
    // bytes gives 2. The Japanese locale adds digit grouping, as in "1,234 KB".
    const qint64 kilobytes = (info.size() + 1023) / 1024;
    return QLocale(QLocale::Japanese, QLocale::Japan).toString(kilobytes) + QStringLiteral(" KB");
}

// The model owns the icon provider and deletes it in the destructor.
FolderListModel::FolderListModel(QObject *parent) : QAbstractTableModel(parent), icons_(new QFileIconProvider) {}

FolderListModel::~FolderListModel()
{
    delete icons_;
}

void FolderListModel::setFolder(const QString &folder)
{
    // folder_ and entries_ change together inside one reset, so views drop every old index; TView
    // saves and restores its current entry around it.
    beginResetModel();
    folder_ = folder;
    entries_ = listFolderEntries(folder);
    endResetModel();
}

void FolderListModel::reload()
{
    setFolder(folder_);
}

QFileInfo FolderListModel::entry(int row) const
{
    // Callers test filePath().isEmpty() on the result to catch an out-of-range row.
    return row >= 0 && row < entries_.size() ? entries_[row] : QFileInfo();
}

int FolderListModel::rowOf(const QString &name) const
{
    // Exact, case-sensitive match; the first match wins, and -1 means no entry has that name.
    for (int row = 0; row < entries_.size(); ++row)
        if (entries_[row].fileName() == name)
            return row;
    return -1;
}

int FolderListModel::rowCount(const QModelIndex &parent) const
{
    // A flat table: a valid parent has no children.
    return parent.isValid() ? 0 : static_cast<int>(entries_.size());
}

int FolderListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant FolderListModel::data(const QModelIndex &index, int role) const
{
    // Indexes past the snapshot get no data.
    if (!index.isValid() || index.row() >= entries_.size())
        return {};
    const QFileInfo &info = entries_[index.row()];
    // EditRole returns the name, so the editor opens holding the current name.
    if (role == Qt::DisplayRole || role == Qt::EditRole) {
        switch (index.column()) {
        case NameColumn:
            return info.fileName();
        case ModifiedColumn:
            return info.lastModified().toString(QStringLiteral("yyyy/MM/dd hh:mm"));
        case TypeColumn:
            return entryTypeText(info);
        case SizeColumn:
            return entrySizeText(info);
        }
    }
    // Only the name column shows the entry's icon.
    if (role == Qt::DecorationRole && index.column() == NameColumn)
        return icons_->icon(info);
    if (role == Qt::TextAlignmentRole && index.column() == SizeColumn)
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

QVariant FolderListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case NameColumn:
        return QStringLiteral("名前");
    case ModifiedColumn:
        return QStringLiteral("更新日時");
    case TypeColumn:
        return QStringLiteral("種類");
    case SizeColumn:
        return QStringLiteral("サイズ");
    }
    return {};
}

Qt::ItemFlags FolderListModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    // Only the name column can be edited, and only while renaming is allowed.
    if (index.isValid() && renameAllowed_ && index.column() == NameColumn)
        f |= Qt::ItemIsEditable;
    return f;
}

bool FolderListModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!renameAllowed_ || role != Qt::EditRole || !index.isValid() || index.column() != NameColumn
        || index.row() >= entries_.size())
        return false;
    const QString oldName = entries_[index.row()].fileName();
    const QString newName = value.toString();
    const RenameResult result = renameEntry(folder_, oldName, newName);
    // Returns true so the editor closes quietly when the name is unchanged.
    if (result == RenameResult::Unchanged)
        return true;
    if (result != RenameResult::Renamed) {
        // Sends the old entry's full path, so the message can name it.
        emit renameRefused(QDir(folder_).filePath(oldName), newName, result);
        return false;
    }
    // The row keeps its place with the new name until the queued reload sorts it again.
    entries_[index.row()] = QFileInfo(QDir(folder_).filePath(newName));
    emit dataChanged(index.siblingAtColumn(0), index.siblingAtColumn(ColumnCount - 1));
    // The renamed entry moves to its place in name order once the editor is
    // closed; resetting the model under the open editor would pull it away.
    QMetaObject::invokeMethod(this, &FolderListModel::reload, Qt::QueuedConnection);
    return true;
}

} // namespace vexa
