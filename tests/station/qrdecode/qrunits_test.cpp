// Known answers for the decoder's units, each run alone: format word
// correction, Reed-Solomon correction, the data bit stream, block
// splitting, codeword placement and the image-side geometry.

#include "qrdecode/alignmentpattern.h"
#include "qrdecode/bch15.h"
#include "qrdecode/datablockreader.h"
#include "qrdecode/decorder.h"
#include "qrdecode/finderpattern.h"
#include "qrdecode/frontimage.h"
#include "qrdecode/imagereader.h"
#include "qrdecode/qrtables.h"
#include "qrdecode/reedsolomon.h"
#include "qrdecode/symbol.h"
#include "qrsymbols.h"
#include "support/qtprint.h"

#include <gtest/gtest.h>

#include <numeric>
#include <random>
#include <utility>

using namespace vexa;

namespace {

constexpr std::int64_t S = std::int64_t(1) << 17;

TPlaneBoolean PlaneFromRows(const std::vector<std::string> &rows)
{
    TPlaneBoolean plane(static_cast<int>(rows.front().size()), static_cast<int>(rows.size()));
    for (int y = 0; y < plane.Height(); ++y)
        for (int x = 0; x < plane.Width(); ++x)
            plane.Set(x, y, rows[y][x] == '#' ? 1 : 0);
    return plane;
}

// Draws the concentric squares of a finder (7 modules) or alignment (5
// modules) pattern with its centre module at (cx, cy), in pixels.
void DrawRings(TPlaneBoolean &plane, int cx, int cy, int modules, int moduleSize)
{
    const int half = modules / 2;
    for (int my = -half; my <= half; ++my) {
        for (int mx = -half; mx <= half; ++mx) {
            const int ring = std::max(std::abs(mx), std::abs(my));
            const bool dark = ring == 0 || ring % 2 == half % 2;
            for (int py = 0; py < moduleSize; ++py)
                for (int px = 0; px < moduleSize; ++px) {
                    const int x = cx + mx * moduleSize + px - moduleSize / 2;
                    const int y = cy + my * moduleSize + py - moduleSize / 2;
                    if (plane.Contains(x, y))
                        plane.Set(x, y, dark ? 1 : 0);
                }
        }
    }
}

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
        EXPECT_EQ(decorder.DecodeMatrix(TPlaneBoolean(w, h), text), QrCode::UnsupportedVersion) << w << "x" << h;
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
        const QrCode code = decorder.DecodeMatrix(matrix, text);
        EXPECT_TRUE(code == QrCode::Success || code == QrCode::UncorrectableData);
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

TEST(QrGeometry, LineScanRecordsRunsThatEndInsideTheLine)
{
    // The first row's pattern ends with a light pixel; the second ends at
    // the border, where a run is never tested.
    const TPlaneBoolean plane = PlaneFromRows({"..#.###.#..", "....#.###.#"});
    const TLines found = TFinderPattern::ScanLines(plane, S);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0], (QrSegment{2, 0, 8, 0}));
}

TEST(QrGeometry, SegmentsCrossOnlyStrictlyInsideEachOther)
{
    const QrSegment h{10, 20, 30, 20};
    EXPECT_TRUE(Crosses(h, QrSegment{15, 10, 15, 30}));
    EXPECT_TRUE(Crosses(QrSegment{15, 10, 15, 30}, h));
    EXPECT_FALSE(Crosses(h, QrSegment{10, 10, 10, 30})); // on the end
    EXPECT_FALSE(Crosses(h, QrSegment{15, 20, 15, 30})); // touching
    EXPECT_FALSE(Crosses(h, QrSegment{12, 20, 28, 20})); // same orientation
}

TEST(QrGeometry, DirectionAndRolesFollowTheQuadrant)
{
    struct Case {
        const char *name;
        TPoints points;
        QrPoint ul, ur, dl;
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
    };
    for (const Case &c : cases) {
        std::int64_t sin = 0, cos = 0;
        ASSERT_TRUE(TFinderPattern::Direction(c.points, S, sin, cos)) << c.name;
        const TFinderPattern::Roles roles = TFinderPattern::AssignRoles(c.points, sin, cos);
        ASSERT_GE(roles.ul, 0) << c.name;
        EXPECT_EQ(c.points[roles.ul], c.ul) << c.name;
        EXPECT_EQ(c.points[roles.ur], c.ur) << c.name;
        EXPECT_EQ(c.points[roles.dl], c.dl) << c.name;
    }
    std::int64_t sin = 0, cos = 0;
    EXPECT_FALSE(TFinderPattern::Direction({{5, 5}, {5, 5}, {5, 5}}, S, sin, cos));
}

TEST(QrGeometry, TranslateStepsInModulesAlongTheSymbolsAxes)
{
    const TAxis upright{0, S, 4 * S, S, {29, 29}};
    EXPECT_EQ(upright.Translate(-3, -3), (QrPoint{17, 17}));
    EXPECT_EQ(upright.Translate(0, 0), (QrPoint{29, 29}));
    const TAxis quarter{S, 0, 4 * S, S, {29, 29}}; // the symbol's x axis points down
    EXPECT_EQ(quarter.Translate(2, 0), (QrPoint{29, 37}));
    EXPECT_EQ(quarter.Translate(0, 2), (QrPoint{21, 29}));
    // Truncation toward zero: -2.5 pixels moves 2.
    const TAxis half{0, S, S * 5 / 6, S, {10, 10}};
    EXPECT_EQ(half.Translate(-3, 0).x, 8);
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
}

TEST(QrGeometry, FinderWidthIsTheOuterWidthAndStopsAtTheBorder)
{
    TPlaneBoolean plane(40, 30);
    DrawRings(plane, 20, 15, 7, 3); // 21 pixels wide, from x = 10
    int width = 0;
    ASSERT_TRUE(TFinderPattern::FinderWidth(plane, {20, 15}, width));
    EXPECT_EQ(width, 21);
    // A pattern cut by the left border counts the border as its edge.
    TPlaneBoolean cut(40, 30);
    DrawRings(cut, 8, 15, 7, 3); // outer ring from x = -2: one pixel of it remains
    ASSERT_TRUE(TFinderPattern::FinderWidth(cut, {8, 15}, width));
    EXPECT_EQ(width, 19);
    // Only one edge between the centre and the border.
    TPlaneBoolean core(40, 30);
    DrawRings(core, 1, 15, 3, 3);
    EXPECT_FALSE(TFinderPattern::FinderWidth(core, {1, 15}, width));
    EXPECT_FALSE(TFinderPattern::FinderWidth(plane, {40, 15}, width));
}

TEST(QrGeometry, AlignmentCentreIsTheMiddleOfTheLightRing)
{
    TPlaneBoolean plane(60, 60);
    DrawRings(plane, 30, 30, 5, 4); // centre module covers pixels 28..31
    QrPoint centre;
    // From the dark centre, or from the light ring through the square
    // search: the light ring spans pixels 24 to 35 each way.
    for (QrPoint estimate : {QrPoint{30, 30}, QrPoint{28, 31}, QrPoint{33, 30}, QrPoint{30, 26}}) {
        ASSERT_TRUE(TAlignmentPattern::Refine(plane, estimate, centre)) << estimate.x << "," << estimate.y;
        EXPECT_EQ(centre, (QrPoint{30, 30})) << estimate.x << "," << estimate.y;
    }

    // Nothing dark before the search square reaches the border, an estimate
    // outside the image, and a walk that runs off the image.
    EXPECT_FALSE(TAlignmentPattern::Refine(TPlaneBoolean(20, 20), {10, 10}, centre));
    EXPECT_FALSE(TAlignmentPattern::Refine(plane, {-1, 30}, centre));
    EXPECT_FALSE(TAlignmentPattern::Refine(plane, {30, 60}, centre));
    TPlaneBoolean open(60, 60);
    DrawRings(open, 30, 30, 5, 4);
    for (int x = 34; x < 60; ++x)
        for (int y = 28; y < 32; ++y)
            open.Set(x, y, 0);
    EXPECT_FALSE(TAlignmentPattern::Refine(open, {30, 30}, centre));
}

TEST(QrGeometry, SamplingNeedsEveryCrossingInsideTheImage)
{
    std::int64_t x = 0, y = 0;
    ASSERT_TRUE(TImageReader::Intersect({5, 0, 5, 10}, {0, 3, 10, 3}, x, y));
    EXPECT_EQ(x, 5);
    EXPECT_EQ(y, 3);
    // Products beyond 64 bits stay exact.
    ASSERT_TRUE(TImageReader::Intersect({9000000, 0, 9000001, 10000000}, {0, 7000000, 10000000, 7000001}, x, y));
    EXPECT_EQ(x, 9000000);
    EXPECT_EQ(y, 7000000);
    EXPECT_FALSE(TImageReader::Intersect({5, 0, 5, 10}, {6, 0, 6, 10}, x, y)); // parallel

    const TPlaneBoolean plane(20, 20, 1);
    TPlaneBoolean matrix;
    TPlaneLine inside;
    inside.columns = {{5, 0, 5, 19}, {6, 0, 6, 19}};
    inside.rows = {{0, 5, 19, 5}, {0, 6, 19, 6}};
    EXPECT_EQ(TImageReader::Sample(plane, inside, matrix), QrCode::Success);
    EXPECT_EQ(matrix.Width(), 2);
    TPlaneLine outside = inside;
    outside.rows[1] = {0, 20, 19, 20};
    EXPECT_EQ(TImageReader::Sample(plane, outside, matrix), QrCode::SamplingFailed);
    TPlaneLine parallel = inside;
    parallel.rows[0] = {5, 0, 5, 19};
    EXPECT_EQ(TImageReader::Sample(plane, parallel, matrix), QrCode::SamplingFailed);
}
