#pragma once
// Volume numbers for stack filing, which never replaces a chart: a chart
// whose file name is taken goes to the next free volume number; and the
// check of a stack against the patient list its cover sheets were printed
// from.

#include <QDate>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace vexa {

class TDirFile;
class TRegistory;

// The chart's full path as the save makes it: the patient's folder under
// the settings' base folder and level texts, and the chart file name with
// the date when WriteDate is on.
QString stackChartPath(const TRegistory &settings, TDirFile &folder, int patient, int volume, const QDate &date);

struct VolumeChoice {
    int wanted = 0;              // the volume asked for
    std::optional<int> volume;   // the first free one from `wanted`; none past the highest
    QString chartPath;           // the chart's path with that volume

    bool renumbered() const { return volume && *volume != wanted; }
};

// The first volume from `wanted` up to kMaxChartVolume whose chart path is
// not taken.
VolumeChoice chooseVolume(const TRegistory &settings, TDirFile &folder, int patient, int wanted, const QDate &date,
                          const std::function<bool(const QString &path)> &taken);

// "volume n was taken, filed as m" as the log and the command say it.
QString renumberedText(int wanted, int volume);
// A chart that found every volume from `wanted` taken.
QString noFreeVolumeText(int wanted);

// The stack against the printed list; each number once, ascending.
struct Reconciliation {
    std::vector<int> notInStack;  // printed, but no cover in the stack
    std::vector<int> twice;       // two covers or more in the stack
    std::vector<int> notListed;   // in the stack, not on the list
};

Reconciliation reconcile(const std::vector<int> &listed, const std::vector<int> &inStack);

} // namespace vexa
