#pragma once
// A save's surroundings for tests: a chart table, a scanner folder with
// generated page files, a chart base folder, settings pointing at them, and
// a feedback that records what the save showed.

#include "common/folders/patientfolders.h"
#include "database/charttable.h"
#include "filing/savepipeline.h"
#include "folders/dirfile.h"
#include "settings/registory.h"
#include "station/filing/pdf/pdfprobe.h"
#include "support/rawconnection.h"
#include "support/tempfolder.h"

#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QPainter>
#include <QSqlQuery>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <functional>

namespace vexa::test {

struct RecordingFeedback : SaveFeedback {
    QStringList statuses;
    QStringList windows;    // "NotOverwrite: name", "NotMakeFolder: path"
    QStringList fileErrors;
    QStringList dicomMessages;
    QStringList errorLog;
    QStringList saveLog;
    int clearings = 0;
    QStringList notFiled;             // what the last clearing was told was not filed
    std::function<void()> onClear;    // runs when the scanner folder is cleared
    std::function<void()> onEvents;   // runs where the save lets events through

    void status(const QString &text) override { statuses << text; }
    void letEventsThrough() override
    {
        if (onEvents)
            onEvents();
    }
    void notOverwrite(const QString &fileName) override { windows << QStringLiteral("NotOverwrite: ") + fileName; }
    void notMakeFolder(const QString &what) override { windows << QStringLiteral("NotMakeFolder: ") + what; }
    void fileError(const QString &text) override { fileErrors << text; }
    void dicomMessage(const QString &text) override { dicomMessages << text; }
    void addErrorLogLine(const QString &line) override { errorLog << line; }
    void addSaveLogLine(const QString &line) override { saveLog << line; }
    void clearScannerFolder(const QStringList &files) override
    {
        ++clearings;
        notFiled = files;
        if (onClear)
            onClear();
    }
};

inline QDateTime saveTime(int day = 5)
{
    return QDateTime(QDate(2007, 3, day), QTime(14, 30, 0), QTimeZone(9 * 3600));
}

// A page image with a large digit, so pages can be told apart.
inline QImage numberedPage(int number, int width = 620, int height = 877)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.fillRect(0, 0, width, height / 8, QColor::fromHsv((number * 70) % 360, 200, 200));
    painter.setPen(Qt::black);
    QFont font = painter.font();
    font.setPixelSize(height / 3);
    painter.setFont(font);
    painter.drawText(image.rect(), Qt::AlignCenter, QString::number(number));
    return image;
}

class SaveFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        QString error;
        ASSERT_TRUE(ChartTable::create(root.path(), &error)) << error.toStdString();
        table.setClock([] { return QDateTime(QDate(2007, 3, 5), QTime(14, 30, 0)); });
        ASSERT_TRUE(table.open(root.path()));
        settings.Target = root.make(QStringLiteral("charts"));
        settings.ScannerDir = root.make(QStringLiteral("scanner"));
        // Each test turns on what it is about (the stored defaults have
        // these three on).
        settings.FolderClear = false;
        settings.WriteInhibit = false;
        settings.WriteDate = false;
    }

    // Writes a page file into the scanner folder; its bare name.
    QString scan(const QString &name, int number = 1)
    {
        numberedPage(number).save(QDir(settings.ScannerDir).filePath(name), nullptr, 90);
        return name;
    }

    static APageList page(const QString &file, const QString &bookmark = {},
                          std::optional<QStringList> notes = std::nullopt)
    {
        APageList p;
        p.file = file;
        p.bookmark = bookmark;
        p.noteLines = std::move(notes);
        return p;
    }

    SaveOutcome save(const PageList &pages, const QString &id = QStringLiteral("12345"),
                     const QString &volume = QStringLiteral("0"), const QStringList &keywords = {},
                     QDateTime when = saveTime())
    {
        SavePipeline pipeline(settings, folder, table);
        pipeline.setClock([when] { return when; });
        return pipeline.run({id, volume, pages, keywords}, feedback);
    }

    // The patient's chart folder as written out in the table of patient
    // folders (these tests keep the default level texts, none).
    QString chartFolder(int patient) const
    {
        const QStringList levels = {settings.L1Front, settings.L2Front, settings.L3Front, settings.L4Front,
                                    settings.L1Back,  settings.L2Back,  settings.L3Back,  settings.L4Back};
        EXPECT_EQ(levels.join(QString()), QString()) << "no literal folder for these level texts";
        return expectedChartFolder(settings.Target, std::uint32_t(patient));
    }

    // Each row of the table as "Pidno|SubNo|CreateDateTime|FilePath|Key1|..|Key8".
    QStringList rows()
    {
        QStringList out;
        const RawConnection raw(ChartTable::filePathIn(root.path()));
        QSqlQuery q(raw.db());
        EXPECT_TRUE(q.exec(QStringLiteral("SELECT * FROM \"VexaFileDB.db\" ORDER BY rowid")))
            << q.lastError().text().toStdString();
        while (q.next()) {
            QStringList cells;
            for (int c = 0; c < 12; ++c)
                cells << q.value(c).toString();
            out << cells.join(QLatin1Char('|'));
        }
        return out;
    }

    TempFolder root;
    TRegistory settings;
    TDirFile folder;
    ChartTable table;
    RecordingFeedback feedback;
};

// Page count and outline titles with the page each points at, through qpdf.
struct ChartFacts {
    bool valid = false;
    int pages = 0;
    std::vector<std::pair<QString, int>> outlines; // title, page from 1
    QStringList notes;                             // /Contents of each page's note ("" if none)
};

inline ChartFacts chartFacts(const QString &pdf)
{
    ChartFacts facts;
    const QJsonObject json = qpdfJson(pdf);
    if (json.isEmpty())
        return facts;
    facts.valid = true;
    const QJsonArray pages = json[QStringLiteral("pages")].toArray();
    facts.pages = int(pages.size());
    for (const QJsonValue &o : json[QStringLiteral("outlines")].toArray())
        facts.outlines.emplace_back(o[QStringLiteral("title")].toString(), o[QStringLiteral("destpageposfrom1")].toInt());
    const QpdfObjects objects(json);
    for (const QJsonValue &p : pages) {
        const QJsonArray annots = objects.dict(p[QStringLiteral("object")].toString())[QStringLiteral("/Annots")].toArray();
        facts.notes << (annots.isEmpty() ? QString()
                                         : objects.dict(annots.at(0).toString())[QStringLiteral("/Contents")].toString());
    }
    return facts;
}

} // namespace vexa::test
