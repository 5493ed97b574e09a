#pragma once
// The fixed data of QR Code Model 2 that the encoder needs: per version the
// module count, codeword counts, block structure, character capacities and
// alignment pattern positions; the GF(256) arithmetic of its Reed-Solomon
// code with the generator polynomials; the BCH codes of the format and
// version information. Built once by the constructor; never changes after.

#include <array>
#include <cstdint>

namespace vexa::qrencode {

constexpr int kMinVersion = 1;
constexpr int kMaxVersion = 40;
constexpr int kMaxModules = 4 * kMaxVersion + 17;  // 177
constexpr int kMaxCodewords = 3706;                // version 40
constexpr int kMaxGeneratorLength = 68;
// The most bytes one symbol can carry (numeric capacity of 40-L): a longer
// piece is never encoded.
constexpr int kMaxPieceBytes = 7089;

// Error-correction levels in the order of the component's Eclevel.
enum Level { LevelL = 0, LevelM = 1, LevelQ = 2, LevelH = 3 };

// Data modes in the order of the component's Emode (and the byte classes of
// the automatic segmentation).
enum DataMode { ModeNumeric = 0, ModeAlphanumeric = 1, ModeByte = 2, ModeKanji = 3 };

struct BlockGroup {
    int blocks = 0;
    int total = 0;  // codewords per block
    int data = 0;   // data codewords per block
};

struct LevelLayout {
    int dataCodewords = 0;
    int ecPerBlock = 0;
    std::array<int, 4> capacity{};  // characters, by DataMode
    std::array<BlockGroup, 2> groups{};
    int groupCount = 0;
};

struct VersionLayout {
    int modules = 0;  // per side, 4V + 17
    int totalCodewords = 0;
    int remainderBits = 0;
    std::array<int, 4> countBits{};  // character-count indicator length, by DataMode
    std::array<LevelLayout, 4> levels{};
    int alignCount = 0;
    std::array<int, 7> align{};  // alignment pattern coordinates, ascending
};

class QrTables {
public:
    QrTables();

    // version 1..40 (callers check the range).
    const VersionLayout &Version(int version) const { return versions_[version - 1]; }

    // GF(256) with x^8 + x^4 + x^3 + x^2 + 1.
    std::uint8_t Exp(int power) const { return exp_[power % 255]; }
    int Log(std::uint8_t value) const { return log_[value]; }  // value > 0
    // The generator polynomial of an error-correction length (1..68) as the
    // exponents of its coefficients, highest power first; the first is 0
    // (the leading coefficient 1).
    const std::uint8_t *Generator(int length) const { return generators_[length - 1].data(); }

    // The 15 format bits of a level and mask, BCH coded and masked.
    static int FormatBits(int level, int mask);
    // The 18 version bits of a version 7..40, BCH coded.
    static int VersionBits(int version);

private:
    std::array<VersionLayout, kMaxVersion> versions_{};
    std::array<std::uint8_t, 256> exp_{};
    std::array<int, 256> log_{};
    std::array<std::array<std::uint8_t, kMaxGeneratorLength + 1>, kMaxGeneratorLength> generators_{};
};

} // namespace vexa::qrencode
