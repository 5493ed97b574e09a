/*
 * Builds the about window as a station dialog and fills it with the shared about-window contents.
 */
#include "shell/infoform.h"

#include "ui/aboutcontent.h"

namespace vexa {

Tinfo::Tinfo(QWidget *parent) : StationDialog(QStringLiteral("Tinfo"), QStringLiteral("情報"), parent)
{
    fillAboutWindow(*this, QStringLiteral("Orbel VexaFile Plus"));
}

} // namespace vexa
