// Cover sheets as a clinic's scanner delivers them (scanset.h): how many of
// the frames and whole pages each reading path reads, none of them wrongly,
// and where on the page the symbol was found. The floors lie a little below
// what each path read when they were set; scripts/bench.sh compares the same
// set with zbarimg and zxing-cpp.

#include "qrdecode/qrdecodeimage.h"
#include "qrdecode/qrreader.h"
#include "qrdecode/zxingreader.h"
#include "scanset.h"
#include "support/tools.h"

#include <QImage>
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

using namespace vexa;

namespace {

// The result of one reading path: read counts exact matches, wrong counts non-empty mismatches,
// and missed keeps each empty case's recipe for the failure messages.
struct Tally {
    int read = 0;
    int wrong = 0;
    QStringList missed;
};

// Runs `read` on every case; it returns the bytes read, empty for none.
Tally Count(const std::vector<qrtest::ScanCase> &set, const std::function<QByteArray(const qrtest::ScanCase &)> &read)
{
    Tally tally;
    for (const qrtest::ScanCase &c : set) {
        // The exact match is tested first, so a case with empty expected content counts as read
        // when nothing comes back; only non-empty mismatches count as wrong.
        const QByteArray got = read(c);
        if (got == c.content)
            ++tally.read;
        else if (!got.isEmpty())
            ++tally.wrong;
        else
            tally.missed << c.recipe;
    }
    return tally;
}

QString Missed(const Tally &t) { return t.missed.join(QLatin1Char('\n')); }

std::vector<qrtest::ScanCase> MakeSet(int frames, int pages)
{
    qrtest::ScanSetOptions options;
    options.frames = frames;
    options.pages = pages;
    return qrtest::MakeScanSet(options);
}

} // namespace

TEST(QrScanSet, FramesAreReadByEveryPath)
{
    REQUIRE_TOOL("qrencode");
    const std::vector<qrtest::ScanCase> set = MakeSet(24, 0);
    // A short set would make every floor below meaningless, so the count is checked first and the
    // test stops here.
    ASSERT_EQ(set.size(), 24u);

    TQRDecode decoder;
    const Tally ours = Count(set, [&](const qrtest::ScanCase &c) {
        // DecodedBytes is taken only after Decode succeeds; a failed decode yields an empty array,
        // which Count tallies as missed.
        return decoder.Decode(c.image) ? decoder.DecodedBytes() : QByteArray();
    });
    QrSymbolReader reader(decoder);
    const Tally both = Count(set, [&](const qrtest::ScanCase &c) {
        QImage holder;
        return reader.ReadFrame(PixelViewOf(c.image, holder)).bytes;
    });
    const Tally second = Count(set, [&](const qrtest::ScanCase &c) {
        QImage holder;
        const std::vector<QrZxingSymbol> found = QrZxingReader::Read(PixelViewOf(c.image, holder), 2);
        // Only a single symbol found counts; none, or more than one, is tallied as missed.
        return found.size() == 1 ? found.front().bytes : QByteArray();
    });

    std::printf("frames read: our decoder %d, with the second engine %d, the second engine alone %d of %zu\n",
                ours.read, both.read, second.read, set.size());
    EXPECT_GE(ours.read, 23) << "our decoder missed:\n" << Missed(ours).toStdString();
    EXPECT_GE(both.read, 23) << "with the second engine, missed:\n" << Missed(both).toStdString();
    // Adding the second engine may not read fewer frames than TQRDecode alone on the same set.
    EXPECT_GE(both.read, ours.read);
    EXPECT_GE(second.read, 20) << "the second engine alone missed:\n" << Missed(second).toStdString();
    // Each count is non-negative, so the sum is zero only when no path returned wrong bytes for
    // any case.
    EXPECT_EQ(ours.wrong + both.wrong + second.wrong, 0);
}

TEST(QrScanSet, PagesAreSearchedWholeAndTheSymbolIsPlaced)
{
    REQUIRE_TOOL("qrencode");
    const std::vector<qrtest::ScanCase> set = MakeSet(0, 24);
    ASSERT_EQ(set.size(), 24u);

    TQRDecode decoder;
    QrSymbolReader oursOnly(decoder);
    // Both readers share one decoder; oursOnly turns the second engine off and both leaves it as
    // constructed, so the two tallies tell the engines' shares apart.
    oursOnly.SetSecondEngine(false);
    QrSymbolReader both(decoder);
    int misplaced = 0;
    const Tally ours = Count(set, [&](const qrtest::ScanCase &c) {
        QImage holder;
        return oursOnly.SearchPage(PixelViewOf(c.image, holder)).bytes;
    });
    const Tally withSecond = Count(set, [&](const qrtest::ScanCase &c) {
        QImage holder;
        const QrReading reading = both.SearchPage(PixelViewOf(c.image, holder));
        // The corners found lie on the symbol's, in the same order, within
        // a module and a half.
        const double module = QLineF(c.corners[0], c.corners[1]).length() / 21;
        // Corners are compared only for successful readings, so misses and wrong reads add nothing
        // to misplaced.
        for (int i = 0; reading.Ok() && i < 4; ++i)
            if (QLineF(c.corners[i], QPointF(reading.corners[i].x, reading.corners[i].y)).length() > 1.5 * module) {
                ADD_FAILURE() << c.recipe.toStdString() << ": corner " << i << " at " << reading.corners[i].x << ","
                              << reading.corners[i].y << ", not " << c.corners[i].x() << "," << c.corners[i].y();
                ++misplaced;
                // The break makes misplaced a count of cases, not of corners.
                break;
            }
        return reading.bytes;
    });
    const Tally second = Count(set, [&](const qrtest::ScanCase &c) {
        QImage holder;
        const std::vector<QrZxingSymbol> found = QrZxingReader::Read(PixelViewOf(c.image, holder), 1);
        return found.empty() ? QByteArray() : found.front().bytes;
    });

    std::printf("pages read: our search %d, with the second engine %d, the second engine alone %d of %zu\n",
                ours.read, withSecond.read, second.read, set.size());
    EXPECT_GE(ours.read, 23) << "our page search missed:\n" << Missed(ours).toStdString();
    EXPECT_GE(withSecond.read, 23) << "with the second engine, missed:\n" << Missed(withSecond).toStdString();
    EXPECT_GE(withSecond.read, ours.read);
    EXPECT_GE(second.read, 20) << "the second engine alone missed:\n" << Missed(second).toStdString();
    EXPECT_EQ(ours.wrong + withSecond.wrong + second.wrong, 0);
    // Checked apart from the tallies, since a reading can have the right bytes yet corners off the
    // symbol.
    EXPECT_EQ(misplaced, 0);
}
