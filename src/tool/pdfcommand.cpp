/*
 * Implements the pdf command. parse turns the words into PdfArgs, where each --page opens a
 * PageArg that later --bookmark, --page-in-file and --note words attach to. runPdfCommand then
 * reserves a temporary name beside the output and feeds the pages in order to TPdfCreate, writing
 * a line to err for each page it leaves out. It then renames the finished file over the output.
 * dicomPageLoaderForTool supplies the reader for DICOM pages when no other is given.
 */
#include "tool/pdfcommand.h"

#include "tool/toolcommand.h"

#include "dicom/dicompage.h"
#include "filing/pdf/pdfcreate.h"
#include "text/wholenumber.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <filesystem>
#include <optional>
#include <system_error>
#include <vector>

namespace vexa::tool {

namespace {

// One --page and the words that follow it up to the next --page.
struct PageArg {
    QString file;
    std::optional<int> pageInFile; // 0-based
    std::optional<QString> bookmark;
    QStringList notes;
};

// The defaults of 700 by 1000 and quality 80 hold unless --width, --height or --quality replace
// them.
struct PdfArgs {
    QString output;
    int width = 700;
    int height = 1000;
    int quality = 80;
    bool stretch = false;
    std::vector<PageArg> pages;
};

// Returns what writeUsage returns, the exit code for bad usage.
int usage(QIODevice &err, const QString &why)
{
    writeLine(err, QStringLiteral("vexatool pdf: ") + why);
    return writeUsage(err, kPdfUsage[0]);
}

// Fills *out; on bad usage returns the reason.
std::optional<QString> parse(const QStringList &args, PdfArgs *out)
{
    bool haveWidth = false, haveHeight = false, haveQuality = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &option = args[i];
        if (option == QLatin1String("--stretch")) {
            out->stretch = true;
            continue;
        }
        // Every word other than --stretch must be one of these options followed by a value. A bare
        // file name is refused, since pages come only through --page.
        const bool takesValue = option == QLatin1String("--output") || option == QLatin1String("--width")
                                || option == QLatin1String("--height") || option == QLatin1String("--quality")
                                || option == QLatin1String("--page") || option == QLatin1String("--bookmark")
                                || option == QLatin1String("--note")
                                || option == QLatin1String("--page-in-file");
        if (!takesValue)
            return QStringLiteral("unknown argument \"%1\"").arg(option);
        if (i + 1 >= args.size())
            return QStringLiteral("%1 needs a value").arg(option);
        // The value is taken even when it starts with "--", so "--note --page" makes a note that
        // reads "--page".
        const QString value = args[++i];

        if (option == QLatin1String("--output")) {
            if (!out->output.isEmpty())
                return QStringLiteral("--output given twice");
            if (value.isEmpty())
                return QStringLiteral("--output needs a file name");
            out->output = value;
        } else if (option == QLatin1String("--page")) {
            out->pages.push_back({value, std::nullopt, std::nullopt, {}});
        } else if (option == QLatin1String("--bookmark")) {
            if (out->pages.empty())
                return QStringLiteral("--bookmark before any --page");
            if (out->pages.back().bookmark)
                return QStringLiteral("two --bookmark for one page");
            out->pages.back().bookmark = value;
        } else if (option == QLatin1String("--page-in-file")) {
            if (out->pages.empty())
                return QStringLiteral("--page-in-file before any --page");
            if (out->pages.back().pageInFile)
                return QStringLiteral("two --page-in-file for one page");
            const std::optional<std::int32_t> number = text::parseWholeNumber(value);
            if (!number || *number < 1)
                return QStringLiteral("--page-in-file needs a page number from 1, not \"%1\"").arg(value);
            // Stored 0-based: --page-in-file 3 gives pageInFile 2.
            out->pages.back().pageInFile = *number - 1;
        } else if (option == QLatin1String("--note")) {
            if (out->pages.empty())
                return QStringLiteral("--note before any --page");
            out->pages.back().notes << value;
        } else {
            // Reached only for --width, --height and --quality. seen and field default to the
            // quality pair and are moved for the other two, so each option may appear once.
            const std::optional<std::int32_t> number = text::parseWholeNumber(value);
            if (!number)
                return QStringLiteral("%1 needs a whole number, not \"%2\"").arg(option, value);
            bool *seen = &haveQuality;
            int *field = &out->quality;
            if (option == QLatin1String("--width")) {
                seen = &haveWidth;
                field = &out->width;
            } else if (option == QLatin1String("--height")) {
                seen = &haveHeight;
                field = &out->height;
            }
            if (*seen)
                return QStringLiteral("%1 given twice").arg(option);
            *seen = true;
            *field = *number;
        }
    }
    // Checked after the loop, so --output may come anywhere, even after the pages.
    if (out->output.isEmpty())
        return QStringLiteral("--output is required");
    if (out->pages.empty())
        return QStringLiteral("at least one --page is required");
    return std::nullopt;
}

} // namespace

vexa::pageimage::DicomPageLoader dicomPageLoaderForTool()
{
    // A null image means the frame could not be read, and the loader then answers empty.
    return [](const QString &path) -> std::optional<QImage> {
        DicomPage page = readDicomPage(path);
        if (page.image.isNull())
            return std::nullopt;
        return page.image;
    };
}

int runPdfCommand(const QStringList &args, QIODevice &out, QIODevice &err)
{
    return runPdfCommand(args, out, err, dicomPageLoaderForTool());
}

int runPdfCommand(const QStringList &args, QIODevice &, QIODevice &err, const vexa::pageimage::DicomPageLoader &dicomLoader)
{
    PdfArgs parsed;
    if (const std::optional<QString> bad = parse(args, &parsed))
        return usage(err, *bad);

    // The document is written beside the output under a temporary name and
    // renamed over it only when complete, so a failed run never leaves a
    // broken file (or destroys a good one) at the output path.
    const QFileInfo target(parsed.output);
    QString temporary;
    {
        // The name is in the output's own directory, so the final rename stays on one file system;
        // for out.pdf the name looks like .out.pdf.Ab12Cd.
        QTemporaryFile reserve(target.absoluteDir().filePath(QStringLiteral(".%1.XXXXXX").arg(target.fileName())));
        // Keeps the file when reserve goes out of scope at the closing brace, so the name stays
        // reserved until it is removed just below.
        reserve.setAutoRemove(false);
        if (!reserve.open()) {
            writeLine(err, QStringLiteral("vexatool pdf: cannot write in %1: %2")
                           .arg(target.absolutePath(), reserve.errorString()));
            return 1;
        }
        temporary = reserve.fileName();
    }
    // Only the unique name is kept: the writer creates the file again, with
    // the usual permissions rather than the owner-only ones of a temporary.
    QFile::remove(temporary);

    vexa::pdf::TPdfCreate writer(dicomLoader);
    writer.pageWidth = parsed.width;
    writer.pageHeight = parsed.height;
    const bool begun = writer.BeginDocument(temporary); // EndDocument reports a failure
    writer.jpegQuality = parsed.quality;
    writer.stretch = parsed.stretch;
    // When BeginDocument failed, the loop runs over an empty list and EndDocument then returns the
    // failure.
    for (const PageArg &page : begun ? parsed.pages : std::vector<PageArg>()) {
        const int pageInFile = page.pageInFile.value_or(0);
        const bool added = writer.AddPage(page.file, pageInFile, page.notes).added();
        // The message counts pages from 1, so pageInFile 2 is reported as page 3. The first page
        // of a file uses the shorter form that names the file alone.
        if (!added && pageInFile > 0)
            writeLine(err, QStringLiteral("vexatool pdf: left out page %1 of %2 (cannot be read)").arg(pageInFile + 1).arg(page.file));
        else if (!added)
            writeLine(err, QStringLiteral("vexatool pdf: left out %1 (cannot be read)").arg(page.file));
        // A bookmark goes into the outline only for a page that was added, and only when its text
        // is not empty.
        if (added && page.bookmark && !page.bookmark->isEmpty())
            writer.AddOutlineEntry(*page.bookmark);
    }
    const vexa::pdf::PdfResult result = writer.EndDocument();
    if (!result.ok) {
        writeLine(err, QStringLiteral("vexatool pdf: ") + result.error);
        return 1;
    }

    std::error_code error;
    // The error_code overload reports failure without throwing. On failure the temporary file is
    // removed and the output path is left as it was.
    std::filesystem::rename(QFile::encodeName(temporary).toStdString(),
                            QFile::encodeName(target.absoluteFilePath()).toStdString(), error);
    if (error) {
        QFile::remove(temporary);
        writeLine(err, QStringLiteral("vexatool pdf: cannot write %1: %2")
                       .arg(target.absoluteFilePath(), QString::fromStdString(error.message())));
        return 1;
    }
    return 0;
}

} // namespace vexa::tool
