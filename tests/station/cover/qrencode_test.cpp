// The QR encoder core: the standard's tables, the data codewords, the
// automatic segmentation, the mask choice, the pieces of a text and their
// checks, and the symbols themselves against two independent tools: the
// qrencode encoder (same matrix for the same mask) and the zbarimg reader.
#include "cover/qrencode/qrencoder.h"
#include "cover/qrencode/qrpieces.h"
#include "covertools.h"
#include "support/tempfolder.h"
#include "text/cp932.h"

#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace vexa::qrencode;

namespace {

// Copies the bytes of a QByteArray into the byte vector the encoder and the piece functions take.
std::vector<std::uint8_t> bytesOf(const QByteArray &text)
{
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

// Turns UTF-8 text into CP932 bytes, so that kanji appear as the double-byte pairs that kanji mode
// and the automatic segmentation look for.
std::vector<std::uint8_t> sjis(const char *utf8)
{
    return bytesOf(vexa::text::toCp932(QString::fromUtf8(utf8)));
}

// Draws each dark module as a square of moduleSize pixels, inside a light margin of 4 modules on
// every side; hence the (n + 8) modules per side, e.g. 87 pixels for a 21-module symbol at size 3.
QImage render(const QrEncoder &encoder, int moduleSize)
{
    const int n = encoder.Modules();
    QImage image((n + 8) * moduleSize, (n + 8) * moduleSize, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c)
            if (encoder.Dark(r, c))
                painter.fillRect((c + 4) * moduleSize, (r + 4) * moduleSize, moduleSize, moduleSize, Qt::black);
    return image;
}

// The 15 format bits of the first copy, unmasked.
int formatData(const QrEncoder &e)
{
    // Reads the copy that runs down column 8 from row 0 to row 8 and then left along row 8; row 6
    // and column 6 are skipped because the timing patterns cross there. Bit i of the result is the
    // module read i-th.
    int bits = 0;
    auto put = [&](int i, bool dark) { bits |= int(dark) << i; };
    for (int i = 0; i <= 5; ++i)
        put(i, e.Dark(i, 8));
    put(6, e.Dark(7, 8));
    put(7, e.Dark(8, 8));
    put(8, e.Dark(8, 7));
    for (int i = 9; i < 15; ++i)
        put(i, e.Dark(8, 14 - i));
    // XOR with 0x5412 undoes the fixed format mask, and the shift drops the 10 error-correction
    // bits, leaving 5 data bits: 2 for the level and 3 for the mask.
    return (bits ^ 0x5412) >> 10;
}

} // namespace

TEST(QrTablesTest, TablesMatchTheStandard)
{
    const QrTables layout;
    struct Row {
        int version, level, data, numeric, alnum, byte, kanji;
    };
    // Data codewords and character capacities from the standard's tables.
    const Row rows[] = {
        {1, LevelL, 19, 41, 25, 17, 10},         {1, LevelH, 9, 17, 10, 7, 4},
        {5, LevelQ, 62, 144, 87, 60, 37},        {7, LevelM, 124, 293, 178, 122, 75},
        {10, LevelL, 274, 652, 395, 271, 167},
        {27, LevelL, 1468, 3517, 2132, 1465, 902}, {40, LevelL, 2956, 7089, 4296, 2953, 1817},
        {40, LevelH, 1276, 3057, 1852, 1273, 784},
    };
    // Each row is checked against the standard's data codeword count and against one capacity per
    // mode, all in characters; kanji capacity counts characters, not bytes.
    for (const Row &row : rows) {
        const LevelLayout &l = layout.Version(row.version).levels[row.level];
        SCOPED_TRACE(testing::Message() << "version " << row.version << " level " << row.level);
        EXPECT_EQ(l.dataCodewords, row.data);
        EXPECT_EQ(l.capacity[ModeNumeric], row.numeric);
        EXPECT_EQ(l.capacity[ModeAlphanumeric], row.alnum);
        EXPECT_EQ(l.capacity[ModeByte], row.byte);
        EXPECT_EQ(l.capacity[ModeKanji], row.kanji);
    }
    // Total codewords include error correction: for 1-L, 26 total minus 19 data leaves 7
    // error-correction codewords.
    EXPECT_EQ(layout.Version(1).totalCodewords, 26);
    EXPECT_EQ(layout.Version(7).totalCodewords, 196);
    EXPECT_EQ(layout.Version(40).totalCodewords, 3706);
    // Remainder bits are the light bits that fill the matrix after the last codeword; the standard
    // gives 7 for versions 2 to 6 and 3 for versions 14 to 20.
    EXPECT_EQ(layout.Version(2).remainderBits, 7);
    EXPECT_EQ(layout.Version(14).remainderBits, 3);
    // 5-Q: two blocks of (33, 15) and two of (34, 16).
    const LevelLayout &q5 = layout.Version(5).levels[LevelQ];
    // The groups add up to the row above: 2 × 15 + 2 × 16 = 62 data codewords, and 2 × 33 + 2 × 34
    // = 134 codewords in all.
    ASSERT_EQ(q5.groupCount, 2);
    EXPECT_EQ(q5.groups[0].blocks, 2);
    EXPECT_EQ(q5.groups[0].total, 33);
    EXPECT_EQ(q5.groups[0].data, 15);
    EXPECT_EQ(q5.groups[1].blocks, 2);
    EXPECT_EQ(q5.groups[1].total, 34);
    EXPECT_EQ(q5.groups[1].data, 16);
    // Format and version words from the standard's annex.
    EXPECT_EQ(QrTables::FormatBits(LevelL, 0), 0x77C4);
    EXPECT_EQ(QrTables::FormatBits(LevelH, 7), 0x083B);
    EXPECT_EQ(QrTables::FormatBits(LevelM, 5), 0x40CE);
    EXPECT_EQ(QrTables::VersionBits(7), 0x07C94);
    EXPECT_EQ(QrTables::VersionBits(40), 0x28C69);
}

TEST(QrEncoderTest, PatientNumberInByteModeIsPaddedToNineteenCodewords)
{
    QrEncoder encoder;
    const SymbolOptions options{1, LevelL, ModeByte, -1};
    ASSERT_EQ(encoder.Encode(bytesOf("12345678"), options), EncodeStatus::Ok);
    EXPECT_EQ(encoder.Modules(), 21);
    EXPECT_EQ(encoder.LastMode(), ModeByte);
    // Traced: mode 0100 and the 8-bit count 00001000 give 0x40 and the high nibble of 0x83. Each
    // character byte then straddles two codewords. The last digit's low nibble 1000 followed by
    // the terminator 0000 gives 0x80. After that, 0xEC and 0x11 alternate up to the 19 data
    // codewords.
    const std::vector<std::uint8_t> expected = {0x40, 0x83, 0x13, 0x23, 0x33, 0x43, 0x53, 0x63, 0x73, 0x80,
                                                0xEC, 0x11, 0xEC, 0x11, 0xEC, 0x11, 0xEC, 0x11, 0xEC};
    const auto data = encoder.DataCodewords();
    EXPECT_EQ(std::vector<std::uint8_t>(data.begin(), data.end()), expected);
    EXPECT_EQ(encoder.FinalCodewords().size(), 26u);

    // One byte more than 1-L holds in byte mode: the symbol fails.
    EXPECT_EQ(encoder.Encode(bytesOf("123456789012345678"), options), EncodeStatus::DoesNotFit);
    EXPECT_EQ(encoder.Encode(bytesOf("12345678901234567"), options), EncodeStatus::Ok);
}

TEST(QrEncoderTest, EmptyDataAndHeaders)
{
    QrEncoder encoder;
    auto firstCodewords = [&](int count) {
        const auto data = encoder.DataCodewords();
        return std::vector<std::uint8_t>(data.begin(), data.begin() + count);
    };
    // Automatic mode: no segment at all, only the terminator and padding.
    ASSERT_EQ(encoder.Encode({}, SymbolOptions{1, LevelL, -1, -1}), EncodeStatus::Ok);
    EXPECT_EQ(firstCodewords(3), (std::vector<std::uint8_t>{0x00, 0xEC, 0x11}));
    EXPECT_EQ(encoder.LastMode(), -1);
    // A fixed mode writes one segment with the count 0.
    ASSERT_EQ(encoder.Encode({}, SymbolOptions{1, LevelL, ModeByte, -1}), EncodeStatus::Ok);
    EXPECT_EQ(firstCodewords(3), (std::vector<std::uint8_t>{0x40, 0x00, 0xEC}));
    // Structured append: 0011, symbol 1 of 3, parity, then the data.
    const AppendHeader header{1, 2, 0xA5};
    // The 20-bit header leaves the byte segment four bits off byte boundaries, which is why its
    // mode 0100 shares 0x54 with the low nibble of the parity 0xA5.
    ASSERT_EQ(encoder.Encode(bytesOf("A"), SymbolOptions{1, LevelL, ModeByte, -1}, &header), EncodeStatus::Ok);
    // 0011 0001 0010 10100101 0100 00000001 01000001 0000
    EXPECT_EQ(firstCodewords(5), (std::vector<std::uint8_t>{0x31, 0x2A, 0x54, 0x01, 0x41}));
}

TEST(QrEncoderTest, FixedModesRefuseWhatTheyCannotCarry)
{
    QrEncoder encoder;
    struct Case {
        int mode;
        std::vector<std::uint8_t> data;
        EncodeStatus status;
    };
    const Case cases[] = {
        {ModeNumeric, bytesOf("0123456789"), EncodeStatus::Ok},
        {ModeNumeric, bytesOf("12A"), EncodeStatus::BadData},
        {ModeAlphanumeric, bytesOf("AB $%*+-./:9"), EncodeStatus::Ok},
        {ModeAlphanumeric, bytesOf("abc"), EncodeStatus::BadData},
        {ModeAlphanumeric, {0xC1}, EncodeStatus::BadData},
        {ModeKanji, sjis("漢字テスト"), EncodeStatus::Ok},
        {ModeKanji, {0x8A}, EncodeStatus::BadData},            // odd length
        {ModeKanji, {0xA0, 0x40}, EncodeStatus::BadData},      // not a kanji lead byte
        {ModeKanji, {0x88, 0x7F}, EncodeStatus::BadData},      // bad second byte
        {ModeKanji, {0xEB, 0xBF}, EncodeStatus::Ok},           // the mode's last character
        {ModeKanji, {0xEB, 0xC0}, EncodeStatus::BadData},      // beyond 13 bits
    };
    // Version 2-L is used throughout, so each case fails or passes on its characters alone, not on
    // capacity.
    for (const Case &c : cases) {
        EXPECT_EQ(encoder.Encode(c.data, SymbolOptions{2, LevelL, c.mode, -1}), c.status)
            << "mode " << c.mode << " first byte " << int(c.data.empty() ? 0 : c.data[0]);
    }
    // Version 41 lies beyond the 40 versions, which the options check refuses.
    EXPECT_EQ(encoder.Encode(bytesOf("1"), SymbolOptions{41, LevelL, -1, -1}), EncodeStatus::BadOptions);
    // One digit past the 7089 that 40-L holds in numeric mode gives PieceTooLong rather than
    // DoesNotFit, while exactly 7089 fits.
    EXPECT_EQ(encoder.Encode(std::vector<std::uint8_t>(7090, '1'), SymbolOptions{40, LevelL, ModeNumeric, -1}),
              EncodeStatus::PieceTooLong);
    EXPECT_EQ(encoder.Encode(std::vector<std::uint8_t>(7089, '1'), SymbolOptions{40, LevelL, ModeNumeric, -1}),
              EncodeStatus::Ok);
}

TEST(QrEncoderTest, AutomaticSegmentation)
{
    const QrTables layout;
    struct Case {
        std::vector<std::uint8_t> data;
        int version;
        std::vector<std::pair<int, int>> segments;  // mode, length
    };
    const std::vector<std::uint8_t> kanji = sjis("漢字");
    std::vector<std::uint8_t> mixedKanji = bytesOf("AB");
    mixedKanji.insert(mixedKanji.end(), kanji.begin(), kanji.end());
    // Segment sizes behind these cases, in bits: alphanumeric costs 4 + 9 + 11 per pair + 6 for a
    // single; numeric 1-L costs 4 + 10 + 10 per three digits + 4 or 7 for the rest. For
    // "ABC1234567890DEF", one alphanumeric segment is 4 + 9 + 8 × 11 = 101 bits, while the split
    // is 30 + 48 + 30 = 108, so the digits are absorbed.
    const Case cases[] = {
        // A long digit run between letters is worth its own segment...
        {bytesOf("ABC123456789012345DEF"), 1, {{1, 3}, {0, 15}, {1, 3}}},
        // ...a shorter one is absorbed, and so is a single digit.
        {bytesOf("ABC1234567890DEF"), 1, {{1, 16}}},
        {bytesOf("AB1CD"), 1, {{1, 5}}},
        {bytesOf("12345"), 1, {{0, 5}}},
        // Lower-case letters are bytes; the digits after them join the byte
        // segment when a segment of their own would be longer.
        {bytesOf("abc12"), 1, {{2, 5}}},
        {bytesOf("abc1234567890123"), 1, {{2, 3}, {0, 13}}},
        // Digits before a byte run go with it when that is shorter.
        {bytesOf("1a"), 1, {{2, 2}}},
        {bytesOf("123456789a"), 1, {{0, 9}, {2, 1}}},
        // Kanji pairs stand alone.
        {kanji, 1, {{3, 4}}},
        {mixedKanji, 1, {{1, 2}, {3, 4}}},
        // A lead byte without a valid second byte is a byte.
        {{0x88, 0x0A}, 1, {{2, 2}}},
    };
    for (const Case &c : cases) {
        std::vector<std::pair<int, int>> segments;
        // Each segment must start where the last one ended and be non-empty, so the segments cover
        // the data without gaps; the ASSERTs also stop the loop if a segment of length 0 would
        // keep pos in place.
        for (int pos = 0; pos < int(c.data.size());) {
            const Segment s = NextSegment(layout.Version(c.version), c.data, pos);
            ASSERT_EQ(s.start, pos);
            ASSERT_GT(s.length, 0);
            segments.push_back({s.mode, s.length});
            pos += s.length;
        }
        EXPECT_EQ(segments, c.segments) << std::string(c.data.begin(), c.data.end());
    }
    // The split of the first case costs 30 + 64 + 30 bits.
    EXPECT_EQ(SegmentBits(layout.Version(1), ModeAlphanumeric, 3), 30);
    EXPECT_EQ(SegmentBits(layout.Version(1), ModeNumeric, 15), 64);
}

namespace {

// An independent count of the penalty score: rows and columns as strings of
// 0 and 1, searched with regular expressions. Modules for which `light`
// says so count as light.
int oraclePenalty(const QrEncoder &e, const std::function<bool(int, int)> &light)
{
    const int n = e.Modules();
    // A module that `light` selects counts as light whatever the matrix holds, so scores taken
    // while the reserved areas were still unset can be reproduced.
    auto dark = [&](int r, int c) { return !light(r, c) && e.Dark(r, c); };
    QStringList lines;
    for (int r = 0; r < n; ++r) {
        QString row, column;
        for (int i = 0; i < n; ++i) {
            row += dark(r, i) ? '1' : '0';
            column += dark(i, r) ? '1' : '0';
        }
        lines << row << column;
    }
    int score = 0;
    static const QRegularExpression runs(QStringLiteral("0{5,}|1{5,}"));
    for (const QString &line : lines) {
        // Each run of five or more modules of one colour scores its length minus 2, e.g. 3 for a
        // run of 5.
        for (auto it = runs.globalMatch(line); it.hasNext();)
            score += int(it.next().capturedLength()) - 2;
        // The '0' added at each end lets the pattern match where it touches the edge. The search
        // restarts one place after each hit, so overlapping hits each score 40.
        const QString padded = '0' + line + '0';
        for (int i = 0; (i = int(padded.indexOf(QStringLiteral("010111010"), i))) >= 0; ++i)
            score += 40;
    }
    int blocks = 0, darkCount = 0;
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c) {
            darkCount += dark(r, c);
            // Every 2×2 square of one colour scores 3, and overlapping squares each count.
            if (r + 1 < n && c + 1 < n && dark(r, c) == dark(r + 1, c) && dark(r, c) == dark(r, c + 1)
                && dark(r, c) == dark(r + 1, c + 1))
                ++blocks;
        }
    score += 3 * blocks;
    // The dark share is taken in whole percent, and 10 points are scored per full 5 points away
    // from 50. For example, 200 dark of 441 modules gives 45 %, which is 5 away and scores 10.
    score += 10 * (std::abs(darkCount * 100 / (n * n) - 50) / 5);
    return score;
}

} // namespace

TEST(QrEncoderTest, MaskIsChosenByThePenaltyScoreBeforeTheFormatIsWritten)
{
    for (const auto &[version, text] : {std::pair{1, QByteArray("12345678")}, std::pair{7, QByteArray("cover sheet")}}) {
        QrEncoder encoder;
        ASSERT_EQ(encoder.Encode(bytesOf(text), SymbolOptions{version, LevelL, ModeByte, -1}), EncodeStatus::Ok);
        const int n = encoder.Modules();
        const std::array<int, 8> scores = encoder.MaskScores();
        // min_element returns the first of equal minima, so the expected mask is the
        // lowest-numbered one with the lowest score.
        const int best = int(std::min_element(scores.begin(), scores.end()) - scores.begin());
        EXPECT_EQ(encoder.MaskUsed(), best) << "ties go to the lower mask";
        // The format's level bits are the level's number XOR 1, followed by the 3 mask bits.
        EXPECT_EQ(formatData(encoder), ((LevelL ^ 1) << 3) | best);
        // Format areas, version areas and the dark module are light while scoring.
        auto reserved = [n, version](int r, int c) {
            // For version 1 (n = 21), this covers row 8 at columns 0–8 and 13–20 and column 8 at
            // rows 0–8 and 13–20, except where row or column 6 crosses. The last range includes
            // the dark module at row n − 8.
            const bool format = (r == 8 && (c <= 8 || c >= n - 8)) || (c == 8 && (r <= 8 || r >= n - 8));
            const bool versionArea = version >= 7 && ((r < 6 && c >= n - 11 && c < n - 8)
                                                      || (c < 6 && r >= n - 11 && r < n - 8));
            return (format && r != 6 && c != 6) || versionArea;
        };
        for (int m = 0; m < 8; ++m) {
            // Each mask is applied in turn. Scores must match the stored ones with the reserved
            // areas forced light, and Penalty() is checked against the matrix as it stands, with
            // nothing forced light.
            encoder.ApplyMask(m);
            EXPECT_EQ(scores[m], oraclePenalty(encoder, reserved)) << "version " << version << " mask " << m;
            EXPECT_EQ(encoder.Penalty(), oraclePenalty(encoder, [](int, int) { return false; }));
        }
    }
}

TEST(QrEncoderTest, SameMatrixAsQrencodeForEveryVersionAndLevel)
{
    REQUIRE_TOOL("qrencode");
    QrEncoder encoder;
    // A fixed seed gives the same contents on every run, so a failure can be repeated.
    QRandomGenerator random(7);
    const char levels[] = {'L', 'M', 'Q', 'H'};
    for (int version = 1; version <= 40; ++version) {
        for (int level = 0; level < 4; ++level) {
            // Full capacity, so that every data codeword is ours.
            const int length = encoder.Tables().Version(version).levels[level].capacity[ModeByte];
            QByteArray content(length, ' ');
            for (char &ch : content)
                ch = char(0x20 + random.bounded(0x5F));
            int side = 0;
            const std::vector<bool> theirs = covertest::QrencodeMatrix(
                {"-8", "-v", QString::number(version), "-l", QString(levels[level])}, content, side);
            ASSERT_EQ(side, 4 * version + 17) << "version " << version << " level " << level;
            bool matched = false;
            // qrencode is not told which mask to use, so each of the 8 fixed masks is tried until
            // one gives the same matrix module for module.
            for (int mask = 0; mask < 8 && !matched; ++mask) {
                ASSERT_EQ(encoder.Encode(bytesOf(content), SymbolOptions{version, level, ModeByte, mask}),
                          EncodeStatus::Ok);
                matched = true;
                for (int r = 0; r < side && matched; ++r)
                    for (int c = 0; c < side && matched; ++c)
                        matched = encoder.Dark(r, c) == theirs[size_t(r * side + c)];
            }
            EXPECT_TRUE(matched) << "version " << version << " level " << level;
        }
    }
}

TEST(QrEncoderTest, ZbarimgReadsEveryVersionLevelModeAndMask)
{
    REQUIRE_TOOL("zbarimg");
    vexa::test::TempFolder folder;
    QrEncoder encoder;
    const int versions[] = {1, 2, 5, 7, 10, 14, 21, 27, 33, 40};
    const QByteArray samples[4] = {"0123456789", "VEXA FILE 12:34/56-78.9%", "Cover sheet, patient #",
                                   vexa::text::toCp932(QStringLiteral("表紙の患者番号漢字テスト"))};
    QStringList files;
    QList<QByteArray> expected;
    int index = 0;
    for (int version : versions) {
        for (int level = 0; level < 4; ++level) {
            for (int mode = 0; mode < 4; ++mode) {
                // About two thirds of the capacity, whole characters.
                const int capacity = encoder.Tables().Version(version).levels[level].capacity[mode];
                const int unit = mode == ModeKanji ? 2 : 1;
                // Capacity counts characters, so kanji lengths are doubled into bytes: 1-L kanji
                // holds 10, giving 6 characters or 12 bytes. The max keeps at least one character.
                const int length = std::max(1, capacity * 2 / 3) * unit;
                QByteArray content;
                while (content.size() < length)
                    content += samples[mode];
                // Truncating at an even length keeps the kanji sample on character boundaries,
                // because each of its characters takes two CP932 bytes.
                content.truncate(length);
                // The masks cycle through 0–7 over the successive symbols, so each mask is read
                // many times.
                const int mask = index % 8;
                const EncodeStatus status =
                    encoder.Encode(bytesOf(content), SymbolOptions{version, level, mode, mask});
                ASSERT_EQ(status, EncodeStatus::Ok) << version << "/" << level << "/" << mode;
                ASSERT_EQ(encoder.MaskUsed(), mask);
                const QString file = folder.file(QStringLiteral("s%1.png").arg(index++));
                ASSERT_TRUE(render(encoder, 3).save(file));
                files << file;
                // zbarimg gives kanji as UTF-8.
                expected << (mode == ModeKanji ? vexa::text::fromCp932(content).toUtf8() : content);
            }
        }
    }
    // Mixed segments with the automatic mask.
    for (const QByteArray &content : {QByteArray("ABC123456789012345DEF"), QByteArray("Patient 00012345, 表紙")}) {
        // Only the second text has kanji; after conversion, the automatic mode can give those
        // characters a kanji segment while zbarimg still returns the original UTF-8.
        const QByteArray bytes = vexa::text::toCp932(QString::fromUtf8(content));
        ASSERT_EQ(encoder.Encode(bytesOf(bytes), SymbolOptions{3, LevelM, -1, -1}), EncodeStatus::Ok);
        const QString file = folder.file(QStringLiteral("s%1.png").arg(index++));
        ASSERT_TRUE(render(encoder, 3).save(file));
        files << file;
        expected << content;
    }
    // All files are read in one run, and the answers are matched to the symbols by order.
    const QList<QByteArray> read = covertest::ZbarRead(files);
    ASSERT_EQ(read.size(), expected.size());
    for (int i = 0; i < read.size(); ++i)
        EXPECT_EQ(read[i].toStdString(), expected[i].toStdString()) << files[i].toStdString();
}

// --- Pieces ------------------------------------------------------------------

TEST(QrPiecesTest, BinaryOperationEscapes)
{
    struct Case {
        QByteArray text;
        bool on;
        QByteArray bytes;
        bool binary;
        bool stillOn;
    };
    // When an escape is malformed or the option is off, the text is returned unchanged and
    // binaryOperation comes back false. The binary flag is set for decoded 0x1F and 0x00 but not
    // for a carriage return.
    const Case cases[] = {
        {"~~", true, "~", false, true},
        {"A~41~B", true, "AAB", false, true},
        {"~4142~~~", true, "AB~", false, true},
        {"A~4~", true, "A~4~", false, false},    // odd number of digits
        {"A~41", true, "A~41", false, false},    // no closing "~"
        {"~4G~", true, "~4G~", false, false},    // not hexadecimal
        {"~1F~", true, QByteArray("\x1F", 1), true, true},
        {"~0D~", true, "\r", false, true},
        {"~00~", true, QByteArray("\0", 1), true, true},
        {"~41~", false, "~41~", false, false},  // the option off
    };
    for (const Case &c : cases) {
        const auto text = bytesOf(c.text);
        const ConvertedCode out = ConvertCode(text, c.on);
        EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(out.bytes.data()), qsizetype(out.bytes.size())), c.bytes)
            << c.text.toStdString();
        EXPECT_EQ(out.binary, c.binary) << c.text.toStdString();
        EXPECT_EQ(out.binaryOperation, c.stillOn) << c.text.toStdString();
    }
    // A second byte that happens to be "~" is part of its character, not an escape.
    const QByteArray withTrail = QByteArray("\x83\x7E", 2) + "~41~";
    const ConvertedCode out = ConvertCode(bytesOf(withTrail), true);
    EXPECT_TRUE(out.binaryOperation);
    EXPECT_EQ(out.bytes, (std::vector<std::uint8_t>{0x83, 0x7E, 'A'}));
}

TEST(QrPiecesTest, SplittingIntoPieces)
{
    struct Case {
        QByteArray data;
        int count, mode;
        std::vector<int> offsets;
        int mode2;
    };
    const QByteArray kana = vexa::text::toCp932(QStringLiteral("アイウエ"));  // four double-byte characters
    const Case cases[] = {
        {"0123456789", 3, PiecesConnect, {0, 4, 8, 10}, PiecesConnect},
        {"abc", 5, PiecesPlus, {0, 1, 2, 3}, PiecesPlus},          // more symbols than bytes
        {"abcdef", 2, PiecesSingle, {0, 3, 6}, PiecesConnect},      // single turns into joined
        {"abcdef", 1, PiecesConnect, {0, 6}, PiecesSingle},
        {"", 4, PiecesConnect, {0, 0}, PiecesSingle},
        {QByteArray(20, 'x'), 20, PiecesConnect, {}, PiecesPlus},  // over 16 pieces
        // 8 bytes in 3: n = 3; the boundary at 3 is a second byte and moves back.
        {kana, 3, PiecesConnect, {0, 2, 4, 8}, PiecesConnect},
        // "aアイ" in 5: n = 1; 2 is a second byte and moving back would meet the
        // boundary before, so it moves forward to 3; so does 4, which reaches the
        // end: three pieces.
        {"a" + vexa::text::toCp932(QStringLiteral("アイ")), 5, PiecesPlus, {0, 1, 3, 5}, PiecesPlus},
    };
    for (const Case &c : cases) {
        PieceTable table;
        table.count = c.count;
        table.mode = c.mode;
        const auto data = bytesOf(c.data);
        SplitPieces(data, table);
        // offset holds count + 1 boundaries, from 0 to the data size. The split may lower count,
        // as for "abc" in 5, and change the mode. For 20 pieces only the count and mode are
        // checked: it stays 20, and the mode becomes PiecesPlus.
        std::vector<int> offsets(table.offset.begin(), table.offset.begin() + table.count + 1);
        if (!c.offsets.empty())
            EXPECT_EQ(offsets, c.offsets) << c.data.toStdString();
        else
            EXPECT_EQ(table.count, c.count);
        EXPECT_EQ(table.mode, c.mode2) << c.data.toStdString();
        // Whatever the split produces must then pass the checks with a column of 16.
        EXPECT_NO_THROW(CheckPieces(data, 16, table));
    }
}

TEST(QrPiecesTest, ChecksThrowTheirItemAndValue)
{
    const auto data = bytesOf("0123456789");
    struct Case {
        int count, mode, column;
        std::vector<int> offsets;
        std::string message;
    };
    // The messages name the item and its value. Single takes only one piece, joined at most 16,
    // and plus at most as many pieces as bytes. Offsets must start at 0, end at the data size and
    // strictly increase.
    const Case cases[] = {
        {0, PiecesSingle, 16, {0, 10}, "Illegal Count : 0"},
        {1025, PiecesPlus, 16, {0, 10}, "Illegal Count : 1025"},
        {1, 3, 16, {0, 10}, "Illegal Mode : 3"},
        {1, PiecesSingle, 0, {0, 10}, "Illegal Column : 0"},
        {2, PiecesSingle, 16, {0, 5, 10}, "Illegal Count : 2"},
        {17, PiecesConnect, 16, {0, 10}, "Illegal Count : 17"},
        {11, PiecesPlus, 16, {0, 10}, "Illegal Count : 11"},   // more symbols than bytes
        {1, PiecesSingle, 16, {1, 10}, "Illegal Offset[0] : 1"},
        {2, PiecesConnect, 16, {0, 5, 9}, "Illegal Offset[2] : 9"},
        {3, PiecesConnect, 16, {0, 5, 5, 10}, "Illegal Offset[2] : 5"},
    };
    for (const Case &c : cases) {
        PieceTable table;
        table.count = c.count;
        table.mode = c.mode;
        for (size_t i = 0; i < c.offsets.size(); ++i)
            table.offset[i] = c.offsets[i];
        try {
            CheckPieces(data, c.column, table);
            ADD_FAILURE() << "no exception for " << c.message;
        } catch (const QrIllegalValue &e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
    // Empty data must be one single piece.
    PieceTable empty;
    empty.mode = PiecesConnect;
    try {
        CheckPieces({}, 16, empty);
        ADD_FAILURE() << "joined pieces of nothing";
    } catch (const QrIllegalValue &e) {
        // The reported value is the mode's number, here PiecesConnect.
        EXPECT_EQ(std::string(e.what()), "Illegal Mode : 1");
    }
    // Joined symbols carry the XOR of all bytes.
    PieceTable joined;
    joined.count = 2;
    joined.mode = PiecesConnect;
    joined.offset[1] = 5;
    joined.offset[2] = 10;
    // On success, CheckPieces fills in the parity. For the digits '0' to '9', the ten 0x30 high
    // parts cancel out and 0 ^ 1 ^ … ^ 9 = 1, so the parity is 0x01.
    CheckPieces(data, 16, joined);
    int parity = 0;
    for (std::uint8_t b : data)
        parity ^= b;
    EXPECT_EQ(joined.parity, parity);
}
