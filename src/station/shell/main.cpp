// The filing station's entry: the application, then the main window, which
// creates every other window in start-up order, then the message loop, which
// shows the main window and runs its show step. The program ends when the
// main window closes.
#include "ui/japanesetranslation.h"
#include "settings/registryfilebackend.h"
#include "shell/mainform.h"
#include "ui/qtoperatorprompts.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QFont>
#include <QImageReader>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    vexa::installJapaneseQtTranslation(app);
    // Page images are refused beyond 2^26 pixels by our own readers; let Qt's
    // readers go as far (a 600 dpi A4 scan is about 35 million pixels).
    QImageReader::setAllocationLimit(256);
    QApplication::setApplicationName(QStringLiteral("VexaFilePlus"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Chart filing station"));
    parser.addHelpOption();
    const QCommandLineOption stationDir(
        QStringLiteral("station-dir"),
        QStringLiteral("Folder of the chart table and list files (default: the program's folder)."),
        QStringLiteral("DIR"));
    parser.addOption(stationDir);
    parser.process(app);

    // Every window of the station uses this face at 12 pixels; fontconfig
    // maps the name onto an installed Japanese face.
    QFont font(QStringLiteral("ＭＳ Ｐゴシック"));
    font.setPixelSize(12);
    QApplication::setFont(font);

    const QString programFolder =
        parser.isSet(stationDir) ? parser.value(stationDir) : QApplication::applicationDirPath();

    vexa::QtOperatorPrompts prompts;
    vexa::RegistryFileBackend settingsStore(vexa::RegistryFileBackend::defaultPath());
    vexa::TMainForm mainForm(programFolder, prompts, settingsStore);
    mainForm.show();
    return app.exec();
}
