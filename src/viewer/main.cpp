// The viewer's entry: the application, the main window and then its other
// windows in start-up order, then the message loop, which shows the main
// window and runs the login. The program ends when the main window closes.
#include "ui/japanesetranslation.h"
#include "ui/qtoperatorprompts.h"
#include "viewmainform.h"
#include "viewwindows.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QFont>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    vexa::installJapaneseQtTranslation(app);
    QApplication::setApplicationName(QStringLiteral("VexaView"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Chart viewer"));
    parser.addHelpOption();
    const QCommandLineOption viewerDir(
        QStringLiteral("viewer-dir"),
        QStringLiteral("Folder of ViewerFile.dat, its key file and the help file (default: the program's folder)."),
        QStringLiteral("DIR"));
    parser.addOption(viewerDir);
    parser.process(app);

    // The same face as the station's windows; fontconfig maps the name onto
    // an installed Japanese face.
    QFont font(QStringLiteral("ＭＳ Ｐゴシック"));
    font.setPixelSize(12);
    QApplication::setFont(font);

    const QString programFolder =
        parser.isSet(viewerDir) ? parser.value(viewerDir) : QApplication::applicationDirPath();

    vexa::QtOperatorPrompts prompts;
    vexa::TForm1 mainForm(programFolder, prompts);
    vexa::ViewerWindows windows;
    vexa::createViewerWindows(mainForm, windows);
    mainForm.show();
    return app.exec();
}
