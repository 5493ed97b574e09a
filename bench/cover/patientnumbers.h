#pragma once
// The 1,000 patient numbers both sides of the comparison encode: spread over
// 1 to 99,999,999, written in decimal without leading zeros.
#include <string>
#include <vector>

inline std::vector<std::string> patientNumbers()
{
    std::vector<std::string> numbers;
    numbers.reserve(1000);
    for (long long i = 0; i < 1000; ++i)
        numbers.push_back(std::to_string(1 + (i * 99991 + i * i * 7) % 99999999));
    return numbers;
}
