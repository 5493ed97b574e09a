#pragma once
// Shared by the settings tests: a settings object with every value away
// from its default, and whole-object comparisons through the value table.

#include "settings/registory.h"
#include "settings/registryfilebackend.h"

#include <QMap>
#include <QString>
#include <QStringList>

namespace vexa::test {

// Every value as text, by name.
inline QMap<QString, QString> settingTexts(const TRegistory &s)
{
    QMap<QString, QString> m;
    for (const SettingInfo &info : settingsTable())
        m.insert(QString::fromLatin1(info.name), *settingText(s, QString::fromLatin1(info.name)));
    return m;
}

// Names whose values differ between the two objects.
inline QStringList differingValues(const TRegistory &a, const TRegistory &b)
{
    const auto ta = settingTexts(a);
    const auto tb = settingTexts(b);
    QStringList names;
    for (auto it = ta.cbegin(); it != ta.cend(); ++it)
        if (tb.value(it.key()) != it.value())
            names << it.key();
    return names;
}

// Every one of the 71 values changed, texts with Japanese, backslashes and
// quotes, reals that only survive bit-exact storage, records with every
// field and the unused bytes after the font name changed.
inline TRegistory nonDefaultSettings()
{
    TRegistory s;
    int n = 0;
    for (const SettingInfo &info : settingsTable()) {
        const QString name = QString::fromLatin1(info.name);
        ++n;
        switch (info.kind) {
        case SettingKind::Boolean:
            setSettingText(s, name, *settingText(s, name) == QLatin1String("1") ? QStringLiteral("0")
                                                                                 : QStringLiteral("1"));
            break;
        case SettingKind::Integer:
            setSettingText(s, name, QString::number(1000 + n));
            break;
        case SettingKind::Text:
            setSettingText(s, name, QStringLiteral(u"値%1 \\\\srv\\\"q\" ｶﾙﾃ").arg(n));
            break;
        case SettingKind::Real:
            break;  // below
        case SettingKind::Record: {
            QString hex;
            for (int i = 0; i < info.recordLength; ++i)
                hex += QStringLiteral("%1").arg((i * 37 + n) & 0xFF, 2, 16, QLatin1Char('0'));
            setSettingText(s, name, hex);
            break;
        }
        }
    }
    s.PrintDensity = 76.2;
    s.PanelDensity = 0.1 + 0.2;
    s.lblName.setFontName(QStringLiteral(u"ＭＳ 明朝"));
    s.lblName.setX(-5);
    return s;
}

} // namespace vexa::test
