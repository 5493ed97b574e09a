#pragma once
#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace vexa {

// Qt's own dialogs and message-box buttons in Japanese, like the rest of the
// programs' texts. Missing translation files leave them in English.
inline void installJapaneseQtTranslation(QCoreApplication &app)
{
    auto *translator = new QTranslator(&app);
    if (translator->load(QStringLiteral("qtbase_ja"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(translator);
}

} // namespace vexa
