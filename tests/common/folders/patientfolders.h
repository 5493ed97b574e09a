#pragma once
// The patient folders, written out by hand: base folder, level texts and
// patient number give exactly this path. The folder tests check the folder
// code against this table, and the save tests take their expected chart
// folders from it, so that neither trusts the code it checks.
#include <QString>

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

namespace vexa::test {

struct PatientFolder {
    std::uint32_t number;
    QString base;
    std::array<QString, 4> front, back;
    QString relative; // the levels below the base
    QString folder;   // the whole path
};

inline const std::vector<PatientFolder> &patientFolders()
{
    static const std::vector<PatientFolder> table = {
        {1234567, "/charts/", {}, {}, "/01/23/45/67", "/charts/01/23/45/67"},
        {1234567, "/charts", {}, {}, "/01/23/45/67", "/charts/01/23/45/67"},
        {1234567, "/charts/", {"P", "", "", ""}, {"", "", "", "z"}, "/P01/23/45/67z", "/charts/P01/23/45/67z"},
        {1, "/", {}, {}, "/00/00/00/01", "/00/00/00/01"},
        {99999999, "/c", {}, {}, "/99/99/99/99", "/c/99/99/99/99"},
        // Level texts with separators add levels; leading or trailing ones
        // collapse instead of giving empty folder names.
        {12345678, "/c", {"a/b", "", "/", ""}, {"", "/", "", "x/"}, "/a/b12/34///56/78x/", "/c/a/b12/34/56/78x/"},
        // A network path keeps its leading double separator.
        {1, "//server/share/", {}, {}, "/00/00/00/01", "//server/share/00/00/00/01"},
        {1, "///odd", {}, {}, "/00/00/00/01", "/odd/00/00/00/01"},
        // Without a base the folder is the levels alone; the save tests put
        // these under their own temporary base.
        {1, "", {}, {}, "/00/00/00/01", "/00/00/00/01"},
        {52, "", {}, {}, "/00/00/00/52", "/00/00/00/52"},
        {77, "", {}, {}, "/00/00/00/77", "/00/00/00/77"},
        {99, "", {}, {}, "/00/00/00/99", "/00/00/00/99"},
        {12345, "", {}, {}, "/00/01/23/45", "/00/01/23/45"},
        {12346, "", {}, {}, "/00/01/23/46", "/00/01/23/46"},
    };
    return table;
}

// The chart folder of the patient under base (a folder without a trailing
// separator) with no level texts, from the table; a number missing from the
// table fails the test.
inline QString expectedChartFolder(const QString &base, std::uint32_t number)
{
    for (const PatientFolder &f : patientFolders())
        if (f.number == number && f.base.isEmpty() && f.front == std::array<QString, 4>{}
            && f.back == std::array<QString, 4>{})
            return base + f.folder;
    ADD_FAILURE() << "patient " << number << " is not in the table of patient folders";
    return {};
}

} // namespace vexa::test
