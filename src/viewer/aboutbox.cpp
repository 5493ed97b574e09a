/*
 * Fills a station-style dialog with the shared about content under the viewer's product name.
 */
#include "aboutbox.h"

#include "ui/aboutcontent.h"

namespace vexa {

TAboutBox::TAboutBox(QWidget *parent) : StationDialog(QStringLiteral("TAboutBox"), QStringLiteral("情報"), parent)
{
    fillAboutWindow(*this, QStringLiteral("Orbel VexaView"));
}

} // namespace vexa
