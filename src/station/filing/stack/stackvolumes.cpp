/*
 * Finds chart paths and free volume numbers for stack filing, and checks a stack's cover numbers
 * against a printed patient list. stackChartPath loads the caller's TDirFile with the patient
 * number, base folder and level texts before asking it for a path. chooseVolume calls it once for
 * each candidate volume and asks the caller's taken predicate about every path. reconcile is plain
 * set arithmetic over two number lists.
 */
#include "filing/stack/stackvolumes.h"

#include "filing/savepipeline.h"
#include "folders/dirfile.h"
#include "settings/registory.h"

#include <algorithm>
#include <map>
#include <set>

namespace vexa {

QString stackChartPath(const TRegistory &settings, TDirFile &folder, int patient, int volume, const QDate &date)
{
    // With WriteDate off the name has no date, so the same patient and volume on two days give one
    // path.
    const QString fileName =
        chartFileName(settings.HPCode, patient, volume, settings.WriteDate ? std::optional<QDate>(date) : std::nullopt);
    // The shared folder object is rewritten on every call and keeps this patient's settings
    // afterwards.
    folder.SetNumber(std::uint32_t(patient));
    folder.base = settings.Target;
    folder.front = settings.folderLevelTexts(LevelSide::Front);
    folder.back = settings.folderLevelTexts(LevelSide::Back);
    return folder.FilePathIn(fileName);
}

VolumeChoice chooseVolume(const TRegistory &settings, TDirFile &folder, int patient, int wanted, const QDate &date,
                          const std::function<bool(const QString &path)> &taken)
{
    VolumeChoice choice;
    choice.wanted = wanted;
    // A negative wanted starts at 0 but is kept as asked. With wanted 2 and volumes 2 and 3 taken,
    // the choice is 4 and renumbered. With every volume up to kMaxChartVolume taken, volume and
    // chartPath stay empty.
    for (int volume = std::max(wanted, 0); volume <= kMaxChartVolume; ++volume) {
        const QString path = stackChartPath(settings, folder, patient, volume, date);
        if (!taken(path)) {
            choice.volume = volume;
            choice.chartPath = path;
            break;
        }
    }
    return choice;
}

QString renumberedText(int wanted, int volume)
{
    return QStringLiteral("連番%1は使用済みのため、連番%2で保存しました。").arg(wanted).arg(volume);
}

QString noFreeVolumeText(int wanted)
{
    return QStringLiteral("連番%1から%2まですべて使用済みのため、保存できません。").arg(wanted).arg(kMaxChartVolume);
}

Reconciliation reconcile(const std::vector<int> &listed, const std::vector<int> &inStack)
{
    // The set drops repeats, so a number printed twice is neither flagged nor missed; the set and
    // map also yield every list in ascending order. With listed {5,5,7} and inStack {7,7,9},
    // notInStack is {5}, twice is {7} and notListed is {9}.
    const std::set<int> onList(listed.begin(), listed.end());
    std::map<int, int> covers;
    for (const int number : inStack)
        ++covers[number];
    Reconciliation result;
    for (const int number : onList) {
        if (!covers.count(number))
            result.notInStack.push_back(number);
    }
    for (const auto &[number, count] : covers) {
        if (count > 1)
            result.twice.push_back(number);
        if (!onList.count(number))
            result.notListed.push_back(number);
    }
    return result;
}

} // namespace vexa
