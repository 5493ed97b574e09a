/*
 * Gives each test its own folder, which is removed along with its contents when the TempFolder is
 * destroyed, as QTemporaryDir does by default. Files are read and written by names relative to
 * that folder.
 */
#pragma once
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

namespace vexa::test {

// A fresh folder for one test, removed afterwards.
class TempFolder {
public:
    QString path() const { return dir_.path(); }
    QString file(const QString &name) const { return dir_.filePath(name); }
    QString make(const QString &relative) const
    {
        // mkpath also makes every missing parent, so a path like "a/b" is made in one call.
        QDir().mkpath(file(relative));
        return file(relative);
    }
    void write(const QString &name, const QByteArray &bytes) const
    {
        QFile f(file(name));
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(bytes);
    }
    QByteArray read(const QString &name) const
    {
        QFile f(file(name));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return f.readAll();
    }

private:
    QTemporaryDir dir_;
};

} // namespace vexa::test
