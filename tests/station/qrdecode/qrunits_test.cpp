// Known answers for the decoder's units, each run alone: format word
// correction, Reed-Solomon correction, the data bit stream, block
// splitting, codeword placement and the image side: thresholds, finder
// and alignment patterns, the mapping to the image and the sampling.

#include "qrdecode/alignmentpattern.h"
#include "qrdecode/bch15.h"
#include "qrdecode/datablockreader.h"
#include "qrdecode/decorder.h"
#include "qrdecode/finderpattern.h"
#include "qrdecode/frontimage.h"
#include "qrdecode/imagereader.h"
#include "qrdecode/projection.h"
#include "qrdecode/qrtables.h"
#include "qrdecode/reedsolomon.h"
#include "qrdecode/symbol.h"
#include "qrsymbols.h"
#include "support/qtprint.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <random>
#include <utility>

using namespace vexa;

namespace {

constexpr std::int64_t S = std::int64_t(1) << 17;

// Draws concentric squares of `modules` modules (7: a finder pattern, 5:
// an alignment pattern) turned by `degrees` about `centre`, each pixel
// dark or light as its centre falls.
void DrawPattern(TPlaneBoolean &plane, QrPointF centre, int modules, double module, double degrees)
{
    const double a = degrees * M_PI / 180;
    const int half = modules / 2;
    for (int y = 0; y < plane.Height(); ++y)
        for (int x = 0; x < plane.Width(); ++x) {
            const double dx = x + 0.5 - centre.x;
            const double dy = y + 0.5 - centre.y;
            const double u = (dx * std::cos(a) + dy * std::sin(a)) / module;
            const double v = (-dx * std::sin(a) + dy * std::cos(a)) / module;
            const int i = static_cast<int>(std::floor(u + modules / 2.0)) - half;
            const int j = static_cast<int>(std::floor(v + modules / 2.0)) - half;
            if (std::abs(i) > half || std::abs(j) > half)
                continue;
            const int ring = std::max(std::abs(i), std::abs(j));
            plane.Set(x, y, ring == 0 || ring % 2 == half % 2 ? 1 : 0);
        }
}

QrFinder FinderAt(double x, double y, double width) { return QrFinder{{x, y}, width, width, 3}; }

} // namespace

// ---------------------------------------------------------------- BCH(15,5)

TEST(QrFormatCorrection, CorrectsUpToThreeBitErrorsUnlessTheirLocatorsSumToZero)
{
    for (int data = 0; data < 32; ++data) {
        const int word = qrtest::FormatWord(data);
        ASSERT_EQ(TBCH15_5::Correct(word), word) << data;
        for (int i = 0; i < 15; ++i) {
            ASSERT_EQ(TBCH15_5::Correct(word ^ (1 << i)), word) << data << " bit " << i;
            for (int j = i + 1; j < 15; ++j) {
                ASSERT_EQ(TBCH15_5::Correct(word ^ (1 << i) ^ (1 << j)), word) << data << " bits " << i << "," << j;
                for (int k = j + 1; k < 15; ++k) {
                    const int damaged = word ^ (1 << i) ^ (1 << j) ^ (1 << k);
                    // With S1 = 0 nothing can be located and the bits are
                    // used as read.
                    const bool located = (qrtest::Gf16Power(i) ^ qrtest::Gf16Power(j) ^ qrtest::Gf16Power(k)) != 0;
                    ASSERT_EQ(TBCH15_5::Correct(damaged), located ? word : damaged)
                        << data << " bits " << i << "," << j << "," << k;
                }
            }
        }
    }
}

TEST(QrFormatCorrection, ReadsLevelAndMaskFromTheUpperLeftCopy)
{
    // Bit i of the format word sits at these modules next to the upper-left
    // finder; level bits 01 = L, 00 = M, 11 = Q, 10 = H.
    const int positions[15][2] = {{8, 0}, {8, 1}, {8, 2}, {8, 3}, {8, 4}, {8, 5}, {8, 7}, {8, 8},
                                  {7, 8}, {5, 8}, {4, 8}, {3, 8}, {2, 8}, {1, 8}, {0, 8}};
    const int levelBits[4] = {1, 0, 3, 2};
    for (int level = 0; level < 4; ++level) {
        for (int mask = 0; mask < 8; ++mask) {
            for (int damage : {0, (1 << 3) | (1 << 11)}) {
                const int stored = (qrtest::FormatWord(levelBits[level] << 3 | mask) ^ 0x5412) ^ damage;
                TPlaneBoolean matrix(21, 21);
                for (int i = 0; i < 15; ++i)
                    matrix.Set(positions[i][0], positions[i][1], (stored >> i) & 1);
                TSymbol symbol;
                ASSERT_TRUE(symbol.Load(matrix));
                symbol.ReadFormatInformation();
                EXPECT_EQ(symbol.level, level) << level << " " << mask << " " << damage;
                EXPECT_EQ(symbol.mask, mask) << level << " " << mask << " " << damage;
                EXPECT_EQ(symbol.formatData, levelBits[level] << 3 | mask);
            }
        }
    }
}

// ------------------------------------------------------------ Reed-Solomon

TEST(QrReedSolomon, TestEncoderMatchesAKnownBlock)
{
    // "HELLO WORLD" as a version 1-M symbol: 16 data and 10 error correction
    // codewords.
    const TIntegers data{32, 91, 11, 120, 209, 114, 220, 77, 67, 64, 236, 17, 236, 17, 236, 17};
    const TIntegers ec{196, 35, 39, 119, 235, 215, 231, 226, 93, 23};
    TIntegers expected = data;
    expected.insert(expected.end(), ec.begin(), ec.end());
    EXPECT_EQ(qrtest::RsEncode(data, 10), expected);
    TReedSolomon rs;
    EXPECT_TRUE(rs.Consistent(expected, 10));
    TIntegers changed = expected;
    changed[3] ^= 1;
    EXPECT_FALSE(rs.Consistent(changed, 10));
}

TEST(QrReedSolomon, UndamagedBlocksStayAsTheyAre)
{
    std::mt19937 random(7);
    TReedSolomon rs;
    // Blocks of 7 error correction codewords have nonzero S7 and S8 even
    // when undamaged; the first four syndromes locate nothing.
    for (auto [length, ec] : std::vector<std::pair<int, int>>{{26, 7}, {26, 10}, {44, 28}, {33, 18}, {43, 24}}) {
        TIntegers data(length - ec);
        for (int &d : data)
            d = static_cast<int>(random() % 256);
        const TIntegers block = qrtest::RsEncode(data, ec);
        TIntegers copy = block;
        const TReedSolomon::Outcome outcome = rs.Correct(copy);
        EXPECT_EQ(copy, block) << length << "/" << ec;
        EXPECT_EQ(outcome, ec > 8 ? TReedSolomon::Outcome::Clean : TReedSolomon::Outcome::Uncorrectable);
    }
}

TEST(QrReedSolomon, MendsOneOrTwoDamagedCodewords)
{
    std::mt19937 random(11);
    TReedSolomon rs;
    for (auto [length, ec] : std::vector<std::pair<int, int>>{{26, 7}, {26, 17}, {44, 28}, {34, 22}, {86, 18}}) {
        TIntegers data(length - ec);
        for (int &d : data)
            d = static_cast<int>(random() % 256);
        const TIntegers block = qrtest::RsEncode(data, ec);
        for (int first = 0; first < length; ++first) {
            for (int second = first; second < length; ++second) {
                TIntegers damaged = block;
                damaged[first] ^= 1 + static_cast<int>(random() % 255);
                if (second != first)
                    damaged[second] ^= 1 + static_cast<int>(random() % 255);
                ASSERT_EQ(rs.Correct(damaged), TReedSolomon::Outcome::Corrected);
                ASSERT_EQ(damaged, block) << length << "/" << ec << " at " << first << "," << second;
            }
        }
    }
}

TEST(QrReedSolomon, MoreDamageIsLeftAsReadOrMendedWrongly)
{
    std::mt19937 random(13);
    TReedSolomon rs;
    int leftAsRead = 0;
    for (auto [length, ec] : std::vector<std::pair<int, int>>{{26, 7}, {26, 10}, {44, 16}, {34, 22}}) {
        TIntegers data(length - ec);
        for (int &d : data)
            d = static_cast<int>(random() % 256);
        const TIntegers block = qrtest::RsEncode(data, ec);
        for (int trial = 0; trial < 300; ++trial) {
            TIntegers damaged = block;
            std::vector<int> where(length);
            std::iota(where.begin(), where.end(), 0);
            std::shuffle(where.begin(), where.end(), random);
            const int errors = 3 + trial % 3;
            for (int e = 0; e < errors; ++e)
                damaged[where[e]] ^= 1 + static_cast<int>(random() % 255);
            TIntegers corrected = damaged;
            const TReedSolomon::Outcome outcome = rs.Correct(corrected);
            ASSERT_NE(outcome, TReedSolomon::Outcome::Clean);
            if (outcome == TReedSolomon::Outcome::Uncorrectable) {
                ++leftAsRead;
                ASSERT_EQ(corrected, damaged);
            }
            // Four syndromes cannot mend three or more errors; whatever the
            // result, the full check tells that the block is still damaged.
            ASSERT_NE(corrected, block);
            ASSERT_FALSE(rs.Consistent(corrected, ec));
        }
    }
    EXPECT_GT(leftAsRead, 0);
}

// ---------------------------------------------------------- data bit stream

TEST(QrDataStream, ReadStopsAtTheEndWithoutMoving)
{
    TDataBlockReader reader({0xA5, 0x3C}, 1);
    EXPECT_EQ(reader.Read(4), 0xA);
    EXPECT_EQ(reader.Read(13), 0); // only 12 bits are left
    EXPECT_EQ(reader.Read(12), 0x53C);
    EXPECT_EQ(reader.Read(1), 0);
}

TEST(QrDataStream, ParsesHandMadeSegments)
{
    using Fields = std::vector<std::pair<int, int>>; // value, bits
    struct Case {
        const char *name;
        int version;
        Fields fields;
        QByteArray expected;
    };
    const int ac = 10 * 45 + 12;  // "AC"
    const int dash4 = 41 * 45 + 4; // "-4"
    const Case cases[] = {
        {"numeric keeps leading zeros", 1, {{1, 4}, {5, 10}, {1, 10}, {23, 7}, {0, 4}}, "00123"},
        {"numeric single digit", 1, {{1, 4}, {1, 10}, {7, 4}, {0, 4}}, "7"},
        {"numeric groups wider than their digits", 1, {{1, 4}, {5, 10}, {1000, 10}, {120, 7}, {0, 4}}, "1000120"},
        {"alphanumeric pairs and a single", 1, {{2, 4}, {5, 9}, {ac, 11}, {dash4, 11}, {2, 6}, {0, 4}}, "AC-42"},
        {"alphanumeric values beyond the table", 1, {{2, 4}, {3, 9}, {2025, 11}, {45, 6}, {0, 4}}, "???"},
        {"byte mode passes bytes through", 1, {{4, 4}, {3, 8}, {0xE3, 8}, {0x81, 8}, {0x82, 8}, {0, 4}},
         "\xE3\x81\x82"},
        {"kanji from both code ranges", 1, {{8, 4}, {2, 8}, {0xD9F, 13}, {0x1AAA, 13}, {0, 4}}, "\x93\x5F\xE4\xAA"},
        {"indicator 3 reads as alphanumeric", 1, {{3, 4}, {2, 9}, {ac, 11}, {0, 4}}, "AC"},
        {"indicators 5 and 6 read as byte", 1, {{5, 4}, {1, 8}, {'x', 8}, {6, 4}, {1, 8}, {'y', 8}, {0, 4}}, "xy"},
        {"indicators 7, 9 and 15 read as kanji", 1, {{7, 4}, {1, 8}, {0xD9F, 13}, {9, 4}, {1, 8}, {0xD9F, 13},
         {15, 4}, {1, 8}, {0xD9F, 13}, {0, 4}}, "\x93\x5F\x93\x5F\x93\x5F"},
        {"segments concatenate", 1, {{1, 4}, {3, 10}, {42, 10}, {4, 4}, {2, 8}, {'-', 8}, {'Z', 8}, {0, 4}},
         "042-Z"},
        {"a count of zero appends nothing", 1, {{4, 4}, {0, 8}, {1, 4}, {1, 10}, {5, 4}, {0, 4}}, "5"},
        {"the terminator ends the data", 1, {{4, 4}, {1, 8}, {'A', 8}, {0, 4}, {4, 4}, {1, 8}, {'B', 8}}, "A"},
        // 32 bits exactly: the numeric count runs past the end and reads 0,
        // then the next mode indicator does too.
        {"a stream without terminator ends at the data's end", 1, {{4, 4}, {2, 8}, {'A', 8}, {'B', 8}, {1, 4}}, "AB"},
        {"versions 10 to 26 read longer counts", 10, {{1, 4}, {3, 12}, {123, 10}, {4, 4}, {1, 16}, {'q', 8}, {0, 4}},
         "123q"},
    };
    for (const Case &c : cases) {
        qrtest::BitWriter writer;
        for (auto [value, bits] : c.fields)
            writer.Put(value, bits);
        TDataBlockReader reader(writer.Codewords(), c.version);
        EXPECT_EQ(reader.Parse(), c.expected) << c.name;
    }
}

// ------------------------------------------------------ blocks and placement

TEST(QrBlocks, SplitUndoesTheInterleavingOfEveryMultiBlockLayout)
{
    for (int version = 1; version <= qrtables::MaxVersion; ++version) {
        for (int level = 0; level < 4; ++level) {
            const qrtables::ErrorCorrection ec = qrtables::ErrorCorrectionOf(version, level);
            const int total = qrtables::TotalCodewords(version);
            const int e = ec.codewords / ec.blocks;
            const int longBlocks = total % ec.blocks;
            // Blocks with distinct values, short ones first.
            std::vector<TIntegers> blocks(ec.blocks);
            int value = 0;
            for (int b = 0; b < ec.blocks; ++b) {
                const int length = total / ec.blocks + (b >= ec.blocks - longBlocks ? 1 : 0);
                for (int j = 0; j < length; ++j)
                    blocks[b].push_back(value++);
            }
            // Interleaved as the standard places them: data codewords column
            // by column, then the error correction codewords.
            TIntegers stream;
            for (int j = 0; j < total; ++j)
                for (const TIntegers &block : blocks)
                    if (j < static_cast<int>(block.size()) - e)
                        stream.push_back(block[j]);
            for (int j = 0; j < e; ++j)
                for (const TIntegers &block : blocks)
                    stream.push_back(block[block.size() - e + j]);
            ASSERT_EQ(static_cast<int>(stream.size()), total);
            EXPECT_EQ(TDecorder::SplitBlocks(stream, ec.blocks, e), blocks) << version << "-" << "LMQH"[level];
        }
    }
}

TEST(QrSymbolLayout, DataModulesHoldEveryCodewordPlusTheRemainderBits)
{
    const int remainderBits[7] = {0, 0, 7, 7, 7, 7, 7};
    for (int version = 1; version <= 6; ++version) {
        const int n = 4 * version + 17;
        TSymbol symbol;
        ASSERT_TRUE(symbol.Load(TPlaneBoolean(n, n)));
        int dataModules = 0;
        for (int x = 0; x < n; ++x)
            for (int y = 0; y < n; ++y)
                dataModules += symbol.IsFunctionModule(x, y) ? 0 : 1;
        EXPECT_EQ(dataModules, qrtables::TotalCodewords(version) * 8 + remainderBits[version]) << version;
        EXPECT_EQ(static_cast<int>(symbol.ReadCodewords().size()), qrtables::TotalCodewords(version));
        // The formula for the total agrees with the table.
        const int f = version == 1 ? 202 : 8 * version + 219;
        EXPECT_EQ((n * n - f - 31) / 8, qrtables::TotalCodewords(version));
    }
}

TEST(QrSymbolLayout, CodewordsAreReadFromTheLowerRightUpwards)
{
    struct Case {
        int x, y, codeword, value;
    };
    // Codeword 0 fills rows 20 to 17 of columns 20 and 19, right module
    // first; codeword 3 starts the downward walk in columns 18 and 17 at
    // row 9; the walk skips column 6 and ends in columns 1 and 0.
    const Case cases[] = {{20, 20, 0, 0x80}, {19, 20, 0, 0x40}, {20, 19, 0, 0x20}, {19, 17, 0, 0x01},
                          {20, 16, 1, 0x80}, {18, 9, 3, 0x80},  {17, 9, 3, 0x40},  {5, 9, 23, 0x80},
                          {0, 12, 25, 0x01}};
    for (const Case &c : cases) {
        TPlaneBoolean matrix(21, 21);
        matrix.Set(c.x, c.y, 1);
        TSymbol symbol;
        ASSERT_TRUE(symbol.Load(matrix));
        const TIntegers codewords = symbol.ReadCodewords();
        for (int i = 0; i < static_cast<int>(codewords.size()); ++i)
            EXPECT_EQ(codewords[i], i == c.codeword ? c.value : 0) << c.x << "," << c.y << " codeword " << i;
    }
}

TEST(QrSymbolLayout, RefusesMatricesThatAreNoSymbolOfVersionsOneToSix)
{
    TDecorder decorder;
    QByteArray text;
    for (auto [w, h] : std::vector<std::pair<int, int>>{{0, 0}, {17, 17}, {20, 20}, {21, 25}, {22, 22}, {45, 45}}) {
        EXPECT_EQ(decorder.DecodeMatrix(TPlaneBoolean(w, h), text), QrDecodeStatus::UnsupportedVersion)
            << w << "x" << h;
        EXPECT_EQ(decorder.Message(), QStringLiteral("サポートしていない型番です。"));
    }
    // A symbol-sized matrix of garbage decodes or fails, but never crashes.
    std::mt19937 random(5);
    for (int trial = 0; trial < 200; ++trial) {
        const int n = 21 + 4 * (trial % 6);
        TPlaneBoolean matrix(n, n);
        for (int x = 0; x < n; ++x)
            for (int y = 0; y < n; ++y)
                matrix.Set(x, y, random() & 1);
        const QrDecodeStatus code = decorder.DecodeMatrix(matrix, text);
        EXPECT_TRUE(code == QrDecodeStatus::Success || code == QrDecodeStatus::UncorrectableData);
    }
}

// ---------------------------------------------------------- image geometry

TEST(QrGeometry, ScaleFollowsTheFramesLargerSide)
{
    const std::pair<int, int> cases[] = {{4, 17},    {255, 17},  {256, 16},  {767, 16},  {768, 15},
                                         {1791, 15}, {1792, 14}, {3327, 14}, {3328, 13}};
    for (auto [side, exponent] : cases) {
        EXPECT_EQ(TImageReader::ScaleExponent(side, 10, 0), exponent) << side;
        EXPECT_EQ(TImageReader::ScaleExponent(10, side, 3), exponent + 3) << side;
    }
}

TEST(QrGeometry, RatioTestAcceptsOneOneThreeOneOneWithinHalfAModule)
{
    struct Case {
        int runs[5];
        bool pass;
    };
    const Case cases[] = {
        {{1, 1, 3, 1, 1}, true},  {{4, 4, 12, 4, 4}, true}, {{3, 5, 12, 4, 4}, true},  {{4, 4, 14, 4, 4}, true},
        {{1, 4, 12, 4, 4}, false}, {{4, 4, 8, 4, 4}, false}, {{1, 1, 2, 1, 1}, false}, {{0, 1, 3, 1, 1}, false},
        {{4, 4, 12, 4, 7}, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TFinderPattern::PassesRatio(c.runs, S), c.pass)
            << c.runs[0] << ":" << c.runs[1] << ":" << c.runs[2] << ":" << c.runs[3] << ":" << c.runs[4];
}

TEST(QrGeometry, BinarisationThresholdsFourByFourAreas)
{
    // A uniform area has its level as threshold and stays light.
    TPlaneGrey grey(8, 8, 128);
    TPlaneBoolean binary;
    TFrontImage front;
    ASSERT_TRUE(front.Binarise(grey, binary));
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(binary.Get(x, y), 0);

    // Width 10: areas of 2 pixels, columns 8 and 9 use the last area's
    // threshold (middle of 0 and 200) without adding to it.
    TPlaneGrey wide(10, 4, 200);
    wide.Set(6, 0, 0);
    wide.Set(8, 0, 95); // 95 + 10 >= 100: light
    wide.Set(9, 0, 80); // 80 + 10 < 100: dark
    ASSERT_TRUE(front.Binarise(wide, binary));
    EXPECT_EQ(binary.Get(6, 0), 1);
    EXPECT_EQ(binary.Get(8, 0), 0);
    EXPECT_EQ(binary.Get(9, 0), 1);
    EXPECT_EQ(binary.Get(2, 0), 0);

    TFrontImage noOffset;
    noOffset.SetOffset(0);
    ASSERT_TRUE(noOffset.Binarise(wide, binary));
    EXPECT_EQ(binary.Get(8, 0), 1);

    for (auto [w, h] : std::vector<std::pair<int, int>>{{0, 0}, {3, 10}, {10, 3}, {1, 1}}) {
        EXPECT_FALSE(front.Binarise(TPlaneGrey(w, h, 0), binary)) << w << "x" << h;
        EXPECT_EQ(binary.Width(), 0);
    }
}

TEST(QrGeometry, GreyscaleWeighsTheChannels)
{
    const std::uint8_t rgb[] = {255, 0, 0, 0, 255, 0, 0, 0, 255, 10, 20, 30};
    TPlaneGrey grey;
    ASSERT_TRUE(TFrontImage::Greyscale({rgb, 4, 1, 12, QrPixelFormat::Rgb24}, grey));
    EXPECT_EQ(grey.Get(0, 0), 76);  // 30 * 255 / 100
    EXPECT_EQ(grey.Get(1, 0), 150); // 59 * 255 / 100
    EXPECT_EQ(grey.Get(2, 0), 28);  // 11 * 255 / 100
    EXPECT_EQ(grey.Get(3, 0), 18);  // (300 + 1180 + 330) / 100
    const std::uint8_t bgr[] = {30, 20, 10};
    ASSERT_TRUE(TFrontImage::Greyscale({bgr, 1, 1, 3, QrPixelFormat::Bgr24}, grey));
    EXPECT_EQ(grey.Get(0, 0), 18);
    EXPECT_FALSE(TFrontImage::Greyscale({rgb, 4, 1, 11, QrPixelFormat::Rgb24}, grey)); // rows overlap
    EXPECT_FALSE(TFrontImage::Greyscale({nullptr, 4, 1, 12, QrPixelFormat::Rgb24}, grey));

    // At half the resolution each level is the rounded mean of 2 x 2
    // pixels; the odd last row and column are left out.
    const std::uint8_t levels[] = {0, 10, 100, 101, 7,  //
                                   20, 31, 102, 104, 7, //
                                   9, 9, 9, 9, 9};
    ASSERT_TRUE(TFrontImage::GreyscaleHalf({levels, 5, 3, 5, QrPixelFormat::Grey8}, grey));
    ASSERT_EQ(grey.Width(), 2);
    ASSERT_EQ(grey.Height(), 1);
    EXPECT_EQ(grey.Get(0, 0), 15);  // 61 / 4 = 15.25
    EXPECT_EQ(grey.Get(1, 0), 102); // 407 / 4 = 101.75
    const std::uint8_t colour[] = {255, 0, 0, 0, 255, 0, 0, 0, 255, 10, 20, 30};
    ASSERT_TRUE(TFrontImage::GreyscaleHalf({colour, 2, 2, 6, QrPixelFormat::Rgb24}, grey));
    EXPECT_EQ(grey.Get(0, 0), 68); // (76 + 150 + 28 + 18) / 4
    EXPECT_FALSE(TFrontImage::GreyscaleHalf({levels, 1, 3, 5, QrPixelFormat::Grey8}, grey));
    EXPECT_EQ(grey.Width(), 0);
}


TEST(QrGeometry, LocalThresholdsKeepEdgesUnderBlurAndUnevenLight)
{
    // Stripes five pixels wide under light that falls from 250 to 120
    // across the sheet, ink at 15 % of the light, blurred with 1-2-1.
    const int w = 320, h = 48;
    auto level = [&](int x) {
        const int c = std::clamp(x, 0, w - 1);
        const double light = 250 - 130.0 * c / w;
        return (c / 5) % 2 == 0 ? 0.15 * light : light;
    };
    TPlaneGrey grey(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            grey.Set(x, y, static_cast<std::uint8_t>(std::lround((level(x - 1) + 2 * level(x) + level(x + 1)) / 4)));
    TFrontImage front;
    TPlaneBoolean binary;
    ASSERT_TRUE(front.BinariseLocal(grey, binary));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            ASSERT_EQ(binary.Get(x, y), (x / 5) % 2 == 0 ? 1 : 0) << x << "," << y;
    // Paper alone, or ink alone, has no edge: nothing is dark. A large
    // field of ink is dark where paper lies within reach.
    ASSERT_TRUE(front.BinariseLocal(TPlaneGrey(64, 64, 128), binary));
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            ASSERT_EQ(binary.Get(x, y), 0);
    TPlaneGrey field(200, 200, 235);
    for (int y = 50; y < 150; ++y)
        for (int x = 50; x < 150; ++x)
            field.Set(x, y, 30);
    ASSERT_TRUE(front.BinariseLocal(field, binary));
    EXPECT_EQ(binary.Get(100, 100), 1);
    EXPECT_EQ(binary.Get(50, 50), 1);
    EXPECT_EQ(binary.Get(49, 100), 0);
    EXPECT_EQ(binary.Get(10, 10), 0);
    EXPECT_FALSE(front.BinariseLocal(TPlaneGrey(), binary));
}

TEST(QrGeometry, FindsAFinderPatternOnceAtAnyTurn)
{
    // A pattern of 3-pixel modules, off the pixel grid, at angles the old
    // grouping of neighbouring row hits gave up on.
    const QrPointF centre{60.3, 57.8};
    for (double degrees : {0.0, 4.0, 17.0, 30.0, 45.0, 62.0, 87.0, 135.0, 210.0}) {
        SCOPED_TRACE("turned " + std::to_string(degrees));
        TPlaneBoolean plane(120, 120);
        DrawPattern(plane, centre, 7, 3.0, degrees);
        const std::vector<QrFinder> found = TFinderPattern::FindAll(plane, S);
        ASSERT_EQ(found.size(), 1u);
        EXPECT_NEAR(found[0].centre.x, centre.x, 0.75);
        EXPECT_NEAR(found[0].centre.y, centre.y, 0.75);
        // Along a row or column the pattern is 7 / cos(t) modules wide.
        double t = std::fmod(degrees, 90.0);
        t = (t > 45 ? 90 - t : t) * M_PI / 180;
        EXPECT_NEAR(found[0].Width(), 21 / std::cos(t), 3.0);
        EXPECT_GE(found[0].hits, 2);
    }
    // Three patterns, one per pool, in the order their rows are met.
    TPlaneBoolean three(200, 200);
    for (QrPointF c : {QrPointF{150.5, 30.5}, QrPointF{30.5, 31.5}, QrPointF{30.5, 150.5}})
        DrawPattern(three, c, 7, 4.0, 0);
    const std::vector<QrFinder> found = TFinderPattern::FindAll(three, S);
    ASSERT_EQ(found.size(), 3u);
    EXPECT_NEAR(found[0].centre.x, 150.5, 0.5);
    EXPECT_NEAR(found[1].centre.x, 30.5, 0.5);
    EXPECT_NEAR(found[2].centre.y, 150.5, 0.5);

    // A pattern that ends at the right border has no light pixel after it
    // on its rows; one whose rows are too short for it is no pattern.
    TPlaneBoolean border(60, 60);
    DrawPattern(border, {49.5, 30.5}, 7, 3.0, 0); // outer ring ends on column 59
    EXPECT_TRUE(TFinderPattern::FindAll(border, S).empty());
    TPlaneBoolean rings(60, 60);
    DrawPattern(rings, {30.5, 30.5}, 5, 3.0, 0);
    EXPECT_TRUE(TFinderPattern::FindAll(rings, S).empty());
}

TEST(QrGeometry, FindsBlurredFinderPatternsTurnedAHalfQuarter)
{
    // Blur rounds the corners of the centre square; a row through a pattern
    // turned 45 degrees crosses them and finds the centre run up to a
    // module short, while the pattern's diagonals cross it square.
    TPlaneBoolean finder(7, 7);
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 7; ++x) {
            const int ring = std::max(std::abs(x - 3), std::abs(y - 3));
            finder.Set(x, y, ring != 2 ? 1 : 0);
        }
    for (double module : {2.5, 3.2, 4.2}) {
        for (double degrees : {45.0, -44.0, 0.0}) {
            SCOPED_TRACE(std::to_string(module) + " px/module, turned " + std::to_string(degrees));
            const QImage image = qrtest::Blurred(qrtest::Drawn(finder, module, degrees, 3), 0.9);
            TPlaneGrey grey;
            ASSERT_TRUE(TFrontImage::Greyscale({image.constBits(), image.width(), image.height(), image.bytesPerLine(),
                                                QrPixelFormat::Grey8},
                                               grey));
            TPlaneBoolean binary;
            ASSERT_TRUE(TFrontImage().BinariseLocal(grey, binary));
            const std::vector<QrFinder> found = TFinderPattern::FindAll(binary, S);
            ASSERT_EQ(found.size(), 1u);
            EXPECT_NEAR(found[0].centre.x, image.width() / 2.0, 1.0);
            EXPECT_NEAR(found[0].centre.y, image.height() / 2.0, 1.0);
        }
    }
}

TEST(QrGeometry, RolesFollowTheTurnOfTheThreeCentres)
{
    struct Case {
        const char *name;
        std::vector<QrPointF> points;
        QrPointF ul, ur, dl;
    };
    const Case cases[] = {
        {"upright", {{10, 10}, {50, 10}, {10, 50}}, {10, 10}, {50, 10}, {10, 50}},
        {"upright, other order", {{10, 50}, {10, 10}, {50, 10}}, {10, 10}, {50, 10}, {10, 50}},
        {"turned 90", {{50, 10}, {50, 50}, {10, 10}}, {50, 10}, {50, 50}, {10, 10}},
        {"turned 180", {{50, 50}, {10, 50}, {50, 10}}, {50, 50}, {10, 50}, {50, 10}},
        {"turned 270", {{10, 50}, {10, 10}, {50, 50}}, {10, 50}, {10, 10}, {50, 50}},
        {"turned a little clockwise", {{10, 10}, {50, 12}, {8, 50}}, {10, 10}, {50, 12}, {8, 50}},
        {"turned a little anticlockwise", {{10, 12}, {50, 10}, {12, 52}}, {10, 12}, {50, 10}, {12, 52}},
        {"turned 180 and a little", {{50, 50}, {10, 48}, {52, 10}}, {50, 50}, {10, 48}, {52, 10}},
        {"turned 45", {{50, 10}, {78.3, 38.3}, {21.7, 38.3}}, {50, 10}, {78.3, 38.3}, {21.7, 38.3}},
        {"turned -30", {{20, 40}, {54.6, 20}, {40, 74.6}}, {20, 40}, {54.6, 20}, {40, 74.6}},
    };
    for (const Case &c : cases) {
        const TFinderPattern::Roles roles = TFinderPattern::AssignRoles(c.points);
        ASSERT_GE(roles.ul, 0) << c.name;
        EXPECT_EQ(c.points[roles.ul], c.ul) << c.name;
        EXPECT_EQ(c.points[roles.ur], c.ur) << c.name;
        EXPECT_EQ(c.points[roles.dl], c.dl) << c.name;
    }
    for (const std::vector<QrPointF> &degenerate :
         {std::vector<QrPointF>{{5, 5}, {5, 5}, {5, 5}}, {{0, 0}, {10, 0}, {20, 1}}, {{0, 0}, {10, 10}}}) {
        EXPECT_EQ(TFinderPattern::AssignRoles(degenerate).ul, -1);
    }
}

TEST(QrGeometry, ThreeFindersMustLieAsASymbolsDo)
{
    struct Case {
        const char *name;
        QrFinder ul, ur, dl;
        bool plausible;
    };
    const Case cases[] = {
        {"version 1 upright", FinderAt(20, 20, 28), FinderAt(76, 20, 28), FinderAt(20, 76, 28), true},
        {"turned 45, wider along rows", FinderAt(60, 10, 39.6), FinderAt(99.6, 49.6, 39.6), FinderAt(20.4, 49.6, 39.6),
         true},
        {"one finder half as wide again", FinderAt(20, 20, 28), FinderAt(76, 20, 42), FinderAt(20, 76, 28), false},
        {"sides of 1 : 1.5", FinderAt(20, 20, 28), FinderAt(104, 20, 28), FinderAt(20, 76, 28), false},
        {"corner of 60 degrees", FinderAt(20, 20, 28), FinderAt(76, 20, 28), FinderAt(48, 68.5, 28), false},
        {"too close for a symbol", FinderAt(20, 20, 28), FinderAt(60, 20, 28), FinderAt(20, 60, 28), false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TFinderPattern::Plausible(c.ul, c.ur, c.dl), c.plausible) << c.name;

    // Of plausible threes, a symbol's own finders look best: a pattern that
    // data modules make is seen from fewer rows and is less square.
    const QrFinder ul = FinderAt(20, 20, 28), ur = FinderAt(76, 20, 28), dl = FinderAt(20, 76, 28);
    EXPECT_DOUBLE_EQ(TFinderPattern::Quality(ul, ur, dl), 1.0);
    QrFinder fromData{{76, 22}, 32, 26, 1};
    EXPECT_TRUE(TFinderPattern::Plausible(ul, fromData, dl));
    EXPECT_LT(2 * TFinderPattern::Quality(ul, fromData, dl), TFinderPattern::Quality(ul, ur, dl));
    EXPECT_LT(TFinderPattern::Quality(ul, ur, FinderAt(24, 76, 28)), 1.0); // no right angle
}

TEST(QrGeometry, VersionFromTheFindersDistanceInModules)
{
    // 4 x version + 10 modules between finder centres; the module size
    // allows for the turn.
    for (int version = 1; version <= 8; ++version) {
        for (double degrees : {0.0, 30.0, 45.0}) {
            const double module = 3.3;
            const double a = degrees * M_PI / 180;
            const double d = (4 * version + 10) * module;
            double t = degrees > 45 ? 90 - degrees : degrees;
            const double width = 7 * module / std::cos(t * M_PI / 180);
            const QrFinder ul = FinderAt(100, 100, width);
            const QrFinder ur = FinderAt(100 + d * std::cos(a), 100 + d * std::sin(a), width);
            const QrFinder dl = FinderAt(100 - d * std::sin(a), 100 + d * std::cos(a), width);
            const double size = TFinderPattern::ModuleSize(ul, ur, dl);
            EXPECT_NEAR(size, module, 1e-9) << version << " " << degrees;
            EXPECT_EQ(TFinderPattern::EstimateVersion(ul, ur, dl, size), version) << version << " " << degrees;
            // A module size 5 % off still gives versions 1 to 6.
            if (version <= 6) {
                EXPECT_EQ(TFinderPattern::EstimateVersion(ul, ur, dl, size * 1.05), version);
                EXPECT_EQ(TFinderPattern::EstimateVersion(ul, ur, dl, size * 0.95), version);
            }
        }
    }
}

TEST(QrGeometry, ProjectionMapsTheFourPointsAndKeepsLinesStraight)
{
    // A symbol of 21 modules turned 30 degrees at 4.2 pixels per module.
    const double a = 30 * M_PI / 180;
    auto turned = [&](double u, double v) {
        return QrPointF{50 + 4.2 * (u * std::cos(a) - v * std::sin(a)), 20 + 4.2 * (u * std::sin(a) + v * std::cos(a))};
    };
    QrProjection map;
    ASSERT_TRUE(map.Fit({QrPointF{3.5, 3.5}, {17.5, 3.5}, {3.5, 17.5}, {17.5, 17.5}},
                        {turned(3.5, 3.5), turned(17.5, 3.5), turned(3.5, 17.5), turned(17.5, 17.5)}));
    for (auto [u, v] : std::vector<std::pair<double, double>>{{0, 0}, {0.5, 0.5}, {10.5, 20.5}, {21, 21}}) {
        EXPECT_NEAR(map.Map(u, v).x, turned(u, v).x, 1e-6);
        EXPECT_NEAR(map.Map(u, v).y, turned(u, v).y, 1e-6);
    }
    // A true projective mapping: a square seen as a trapezoid.
    const std::array<QrPointF, 4> square{QrPointF{0, 0}, {10, 0}, {0, 10}, {10, 10}};
    const std::array<QrPointF, 4> trapezoid{QrPointF{20, 10}, {80, 10}, {0, 90}, {100, 90}};
    ASSERT_TRUE(map.Fit(square, trapezoid));
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(map.Map(square[i].x, square[i].y).x, trapezoid[i].x, 1e-6);
        EXPECT_NEAR(map.Map(square[i].x, square[i].y).y, trapezoid[i].y, 1e-6);
    }
    // The diagonals meet at the image of the centre, nearer the far side.
    const QrPointF middle = map.Map(5, 5);
    EXPECT_NEAR(middle.x, 50, 1e-6);
    EXPECT_LT(middle.y, 50);
    EXPECT_NEAR((middle.y - 10) / (90 - 10), 0.375, 1e-6); // 20 / (20 + ... ) by similar triangles
    // Three points on one line make no mapping.
    EXPECT_FALSE(map.Fit(square, {QrPointF{0, 0}, {10, 0}, {20, 0}, {5, 5}}));
}

TEST(QrGeometry, SamplesEveryModuleAtItsCentre)
{
    // A symbol-sized matrix drawn at 2.5 pixels per module from x = 3.7:
    // module edges fall between pixels and every module is read from the
    // pixel under its centre. Stepping whole pixels from a truncated corner
    // drifts by up to half a module over 21 modules and reads neighbours.
    std::mt19937 random(3);
    TPlaneBoolean matrix(21, 21);
    for (int y = 0; y < 21; ++y)
        for (int x = 0; x < 21; ++x)
            matrix.Set(x, y, random() & 1);
    const double module = 2.5;
    const QrPointF origin{3.7, 4.2};
    TPlaneBoolean plane(62, 62);
    for (int y = 0; y < plane.Height(); ++y)
        for (int x = 0; x < plane.Width(); ++x) {
            const double u = (x + 0.5 - origin.x) / module;
            const double v = (y + 0.5 - origin.y) / module;
            if (u >= 0 && v >= 0 && u < 21 && v < 21)
                plane.Set(x, y, matrix.Get(static_cast<int>(u), static_cast<int>(v)));
        }
    const QrFinder ul = FinderAt(origin.x + 3.5 * module, origin.y + 3.5 * module, 7 * module);
    const QrFinder ur = FinderAt(origin.x + 17.5 * module, origin.y + 3.5 * module, 7 * module);
    const QrFinder dl = FinderAt(origin.x + 3.5 * module, origin.y + 17.5 * module, 7 * module);
    QrProjection map;
    ASSERT_TRUE(TImageReader::Map(ul, ur, dl, nullptr, 1, map));
    TPlaneBoolean read;
    ASSERT_EQ(TImageReader::SampleMatrix(plane, map, 21, read), QrDecodeStatus::Success);
    for (int y = 0; y < 21; ++y)
        for (int x = 0; x < 21; ++x)
            ASSERT_EQ(read.Get(x, y), matrix.Get(x, y)) << x << "," << y;

    // With the alignment centre as the fourth point (version 2: module
    // 18.5), the mapping meets it there.
    const QrPointF alignment{40, 41};
    ASSERT_TRUE(TImageReader::Map(ul, ur, dl, &alignment, 2, map));
    EXPECT_NEAR(map.Map(18.5, 18.5).x, 40, 1e-6);
    EXPECT_NEAR(map.Map(18.5, 18.5).y, 41, 1e-6);

    // A module centre outside the plane: the symbol is cut.
    const QrFinder wide = FinderAt(origin.x + 30 * module, origin.y + 3.5 * module, 7 * module);
    ASSERT_TRUE(TImageReader::Map(ul, wide, dl, nullptr, 1, map));
    EXPECT_EQ(TImageReader::SampleMatrix(plane, map, 21, read), QrDecodeStatus::SamplingFailed);
    EXPECT_EQ(read.Width(), 0);
}

TEST(QrGeometry, AlignmentPatternIsTheNearestLightFramedDarkModule)
{
    // A pattern of 3-pixel modules turned 20 degrees, centred off the grid.
    const QrPointF centre{40.2, 39.6};
    TPlaneBoolean plane(80, 80);
    DrawPattern(plane, centre, 5, 3.0, 20);
    for (QrPointF estimate : {centre, QrPointF{44, 36}, QrPointF{31, 45}}) {
        QrPointF found;
        ASSERT_TRUE(TAlignmentPattern::Find(plane, estimate, 3.0, 12.0, found)) << estimate.x << "," << estimate.y;
        EXPECT_NEAR(found.x, centre.x, 1.0);
        EXPECT_NEAR(found.y, centre.y, 1.0);
    }
    QrPointF found;
    // Beyond reach, no module size, an estimate off the image.
    EXPECT_FALSE(TAlignmentPattern::Find(plane, {10, 10}, 3.0, 12.0, found));
    EXPECT_FALSE(TAlignmentPattern::Find(plane, centre, 0.0, 12.0, found));
    EXPECT_FALSE(TAlignmentPattern::Find(plane, {-100, 40}, 3.0, 12.0, found));
    // The light ring opened to the right: no pattern.
    TPlaneBoolean open(80, 80);
    DrawPattern(open, {40.5, 40.5}, 5, 3.0, 0);
    for (int x = 42; x < 80; ++x)
        for (int y = 39; y < 42; ++y)
            open.Set(x, y, x < 42 ? 1 : 0);
    EXPECT_FALSE(TAlignmentPattern::Find(open, {40.5, 40.5}, 3.0, 12.0, found));
}
