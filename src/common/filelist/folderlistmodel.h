#pragma once
// The entries of one folder as the folder list window shows them: folders
// first, then files, each in name order (digit runs compare as numbers, as
// the desktop's file lists sort), hidden entries left out. Names can be
// edited in place when renaming is allowed, which renames the entry on disk.
#include <QAbstractTableModel>
#include <QFileInfoList>
#include <QString>

class QFileIconProvider;

namespace vexa {

// The folder's entries in display order.
QFileInfoList listFolderEntries(const QString &folder);

enum class RenameResult {
    Renamed,
    Unchanged,   // the same name again
    BadName,     // empty, "." or "..", or holding a folder separator
    NameTaken,   // another entry has that name
    Failed,      // the file system refused
};

// Renames an entry of the folder; the new name is one entry name, never a path.
RenameResult renameEntry(const QString &folder, const QString &oldName, const QString &newName);

class FolderListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { NameColumn, ModifiedColumn, TypeColumn, SizeColumn, ColumnCount };

    explicit FolderListModel(QObject *parent = nullptr);
    ~FolderListModel() override;

    // Lists the folder (an unreadable or missing folder lists nothing).
    void setFolder(const QString &folder);
    QString folder() const { return folder_; }
    // Lists the current folder again.
    void reload();

    void setRenameAllowed(bool allowed) { renameAllowed_ = allowed; }
    bool renameAllowed() const { return renameAllowed_; }

    QFileInfo entry(int row) const;
    int rowOf(const QString &name) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;

signals:
    // A rename typed in the list that did not happen.
    void renameRefused(const QString &oldPath, const QString &newName, vexa::RenameResult result);

private:
    QString folder_;
    QFileInfoList entries_;
    bool renameAllowed_ = true;
    QFileIconProvider *icons_;
};

// The type text shown for an entry ("ファイル フォルダー", "PDF ファイル", ...).
QString entryTypeText(const QFileInfo &info);
// The size text shown for a file (whole kilobytes, rounded up); empty for a folder.
QString entrySizeText(const QFileInfo &info);

} // namespace vexa
