// Volume numbers of stack filing (a taken chart name goes to the next free
// volume, with and without the date in the name) and the stack checked
// against the printed patient list.

#include "filing/stack/stackvolumes.h"

#include "folders/dirfile.h"
#include "settings/registory.h"

#include <gtest/gtest.h>

#include <set>

using namespace vexa;

namespace {

// Patient 12345 under a target without the date: a volume counts as taken when its full chart path
// is in the case's set, and the choice walks up from the wanted volume to the first free one, so
// wanted 0 with 0, 1 and 3 taken gives 2. With 998 and 999 both taken no volume is given, so 999
// is the last volume tried.
TEST(ChooseVolume, TheFirstFreeVolumeFromTheWantedOne)
{
    TRegistory settings;
    settings.Target = QStringLiteral("/charts");
    settings.HPCode = QStringLiteral("77");
    settings.WriteDate = false;
    TDirFile folder;
    const QDate day(2026, 12, 13);
    // The patient number padded to eight digits and cut into pairs: 12345 is 00012345, so
    // 00/01/23/45; patient 12346 falls in the folder beside it.
    const QString p = QStringLiteral("/charts/00/01/23/45/");
    struct Case {
        std::set<QString> taken;
        int wanted;
        std::optional<int> volume;
    } cases[] = {
        {{}, 0, 0},
        {{p + "HP77_12345_0.pdf"}, 0, 1},
        {{p + "HP77_12345_0.pdf", p + "HP77_12345_1.pdf", p + "HP77_12345_3.pdf"}, 0, 2},
        {{p + "HP77_12345_0.pdf"}, 5, 5},
        // Another patient's chart of the same volume takes nothing.
        {{QStringLiteral("/charts/00/01/23/46/HP77_12346_0.pdf")}, 0, 0},
        {{p + "HP77_12345_998.pdf"}, 998, 999},
        {{p + "HP77_12345_998.pdf", p + "HP77_12345_999.pdf"}, 998, std::nullopt},
    };
    for (const Case &c : cases) {
        // The lambda takes the place of a look at the disk and answers from the case's set alone.
        const VolumeChoice choice = chooseVolume(settings, folder, 12345, c.wanted, day,
                                                 [&](const QString &path) { return c.taken.count(path) > 0; });
        EXPECT_EQ(choice.volume, c.volume) << "wanted " << c.wanted << ", " << c.taken.size() << " taken";
        EXPECT_EQ(choice.wanted, c.wanted);
        if (c.volume) {
            EXPECT_EQ(choice.chartPath, p + QStringLiteral("HP77_12345_%1.pdf").arg(*c.volume));
            // Renumbered is checked only where a volume was found; it is true exactly when the
            // volume moved off the wanted one.
            EXPECT_EQ(choice.renumbered(), *c.volume != c.wanted);
        }
    }
}

TEST(ChooseVolume, WithTheDateOnlyThatDaysChartsAreTaken)
{
    TRegistory settings;
    settings.Target = QStringLiteral("/charts");
    settings.HPCode = QString();
    settings.WriteDate = true;
    settings.L1Front = QStringLiteral("K");
    TDirFile folder;
    // With an empty hospital code the name starts HP_, and K goes before the first folder. Only
    // names of the same date count as taken, so volume 0 is free on the 14th though it was used on
    // the 12th and the 13th.
    const QString p = QStringLiteral("/charts/K00/00/00/07/");
    const std::set<QString> taken = {p + "HP_7_0_2026_12_12.pdf", p + "HP_7_0_2026_12_13.pdf",
                                     p + "HP_7_1_2026_12_13.pdf"};
    const auto isTaken = [&](const QString &path) { return taken.count(path) > 0; };
    const VolumeChoice today = chooseVolume(settings, folder, 7, 0, QDate(2026, 12, 13), isTaken);
    EXPECT_EQ(today.volume, 2);
    EXPECT_EQ(today.chartPath, p + "HP_7_2_2026_12_13.pdf");
    const VolumeChoice nextDay = chooseVolume(settings, folder, 7, 0, QDate(2026, 12, 14), isTaken);
    EXPECT_EQ(nextDay.volume, 0);
    EXPECT_EQ(nextDay.chartPath, p + "HP_7_0_2026_12_14.pdf");
}

TEST(ChooseVolume, TheNotesInTheSystemsWords)
{
    EXPECT_EQ(renumberedText(0, 2), QStringLiteral("連番0は使用済みのため、連番2で保存しました。"));
    EXPECT_EQ(noFreeVolumeText(5), QStringLiteral("連番5から999まですべて使用済みのため、保存できません。"));
}

// Each result list names a number once, in ascending order: 9 seen twice in the stack is reported
// once as twice and once as not listed, and 5 sorts before it.
TEST(Reconcile, MissingTwiceAndUnlistedEachOnceInOrder)
{
    struct Case {
        std::vector<int> listed, inStack;
        std::vector<int> notInStack, twice, notListed;
    } cases[] = {
        {{}, {}, {}, {}, {}},
        {{3, 1, 2}, {1, 2, 3}, {}, {}, {}},
        {{3, 1, 2}, {2}, {1, 3}, {}, {}},
        {{1, 2}, {2, 1, 2, 2}, {}, {2}, {}},
        {{1}, {9, 1, 9, 5}, {}, {9}, {5, 9}},
        // A patient printed twice is still one patient.
        {{4, 4}, {}, {4}, {}, {}},
        {{}, {8, 8}, {}, {8}, {8}},
    };
    for (const Case &c : cases) {
        const Reconciliation r = reconcile(c.listed, c.inStack);
        EXPECT_EQ(r.notInStack, c.notInStack);
        EXPECT_EQ(r.twice, c.twice);
        EXPECT_EQ(r.notListed, c.notListed);
    }
}

} // namespace
