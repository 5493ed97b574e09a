#pragma once
// The patient folder scheme: every patient has one folder in a four-level
// tree under a base folder. The patient number is written with eight digits
// and cut into four pairs, one per level; each level name may carry a fixed
// text before and after its pair.

#include <QString>
#include <array>
#include <cstdint>

namespace vexa {

class TPathString {
public:
    TPathString();
    virtual ~TPathString() = default;

    // Stores n modulo 100,000,000 and returns n / 100,000,000.
    // Callers check beforehand that n lies in 1..99,999,999.
    std::uint32_t SetNumber(std::uint32_t n);
    std::uint32_t number() const { return number_; }

    // The folder below the base: "/" + front1 + d1d2 + back1 + "/" + ... .
    QString RelativePath() const;

    // Base folder + RelativePath(), every run of separators collapsed to one,
    // except that a network path keeps its leading double separator.
    QString FolderPath() const;

    // Public members, filled by the caller before each use.
    QString base;                  // root of the tree (the setting Target)
    std::array<QString, 4> front;  // text before each level's digit pair
    std::array<QString, 4> back;   // text after each level's digit pair

private:
    std::uint32_t number_ = 0;
};

} // namespace vexa
