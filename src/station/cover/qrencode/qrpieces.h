#pragma once
// From the component's text to the pieces its symbols carry: the "~" escapes
// of the binary operation, the split of the data bytes into one piece per
// symbol (never inside a double-byte character), and the checks of the
// piece table, whose failures are the encoder's only exceptions.

#include <array>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace vexa::qrencode {

constexpr int kMaxSymbols = 1024;
constexpr int kMaxJoinedSymbols = 16;

// How the pieces relate, in the order of the component's Mode.
enum PieceMode { PiecesSingle = 0, PiecesConnect = 1, PiecesPlus = 2 };

// A piece table that does not hold together. The message is
// "Illegal <item> : <value>", e.g. "Illegal Count : 0" or
// "Illegal Offset[2] : 5".
class QrIllegalValue : public std::runtime_error {
public:
    QrIllegalValue(const std::string &item, int value);
    const std::string &Item() const { return item_; }
    int Value() const { return value_; }

private:
    std::string item_;
    int value_;
};

struct ConvertedCode {
    std::vector<std::uint8_t> bytes;
    bool binary = false;           // an escape produced a control byte
    bool binaryOperation = false;  // false again after a malformed escape
};

// The data bytes of a text given in the system code page. With the binary
// operation, "~~" stands for "~" and "~4142~" for the bytes 0x41 0x42; a
// malformed escape (no closing "~", an odd number of characters, anything
// but hexadecimal digit pairs) switches the operation off and the text is
// taken as it stands.
ConvertedCode ConvertCode(std::span<const std::uint8_t> text, bool binaryOperation);

// The pieces of the data: piece s (1..count) is offset[s-1] up to offset[s].
struct PieceTable {
    int count = 1;
    int mode = PiecesSingle;
    int parity = 0;
    std::array<int, kMaxSymbols + 1> offset{};
};

// Cuts the data into table.count pieces of nearly equal length (count is
// first lowered to the data length and kept within 1..1024), moving a
// boundary that would fall on the second byte of a double-byte character
// back (or forward) by one. count becomes the number of pieces made and
// mode follows it: one piece is single, more than 16 are independent
// symbols, 2 to 16 make a single table joined.
void SplitPieces(std::span<const std::uint8_t> data, PieceTable &table);

// Checks a piece table against the data length and the grid's column count
// and throws QrIllegalValue at the first rule broken. For joined symbols it
// then sets the parity, the XOR of all data bytes.
void CheckPieces(std::span<const std::uint8_t> data, int column, PieceTable &table);

} // namespace vexa::qrencode
