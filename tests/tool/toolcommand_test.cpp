// The command table: the usage overview printed from it, for no command and
// for an unknown one, is the text vexatool has always printed.
#include "support/qtprint.h"
#include "support/tempfolder.h"
#include "support/toolrun.h"
#include "tool/toolcommand.h"

#include <QBuffer>
#include <gtest/gtest.h>

namespace {

// The exact overview text, with every line and its indentation; writeOverview must produce it byte
// for byte.
const QByteArray kOverview =
    "usage: vexatool COMMAND [ARGS]\n"
    "commands:\n"
    "  init-db [--database URL] [DIR]\n"
    "  use-database --station-dir DIR (URL | sqlite)\n"
    "  migrate-db --from DIR --to URL\n"
    "  search [--database URL | --station-dir DIR] [--pidno N|FROM-TO]\n"
    "      [--key1 TEXT] ... [--key8 TEXT]\n"
    "  folder [--base DIR] [--front1 T] [--back1 T] ... [--front4 T] [--back4 T] NUMBER\n"
    "  settings [--file PATH] [--set NAME=VALUE]...\n"
    "  dicom [--png OUT.png] FILE\n"
    "  qr-decode [--page] [--raw] IMAGE\n"
    "  qr-encode [--version V] [--level L|M|Q|H] [--mode auto|numeric|alnum|byte|kanji]\n"
    "      [--mask auto|0..7] [--module N] [--pbm] TEXT [OUTPUT.png]\n"
    "  pdf --output OUT.pdf [--width W] [--height H] [--quality Q] [--stretch]\n"
    "      (--page FILE [--page-in-file N] [--bookmark TEXT] [--note LINE]...)...\n"
    "  viewerfile dump [--show-passwords] [--key-file KEYFILE] FILE\n"
    "  viewerfile write FILE --base PATH [--user NUMBER:PASSWORD]... [--front1 T] ... [--back4 T]\n"
    "      [--key-file KEYFILE]\n"
    "  viewerfile new-key KEYFILE\n"
    "  file-stack [--station-dir DIR] [--database URL] [--scanner-dir DIR] [--review-dir DIR]\n"
    "      [--patient-list FILE] [--leave-out-blank] [--dry-run] [--watch [--interval SECONDS]]\n";

} // namespace

TEST(ToolCommandTable, TheOverviewIsPrintedFromTheTable)
{
    // The overview is written to an in-memory buffer, so it can be compared without running the
    // program.
    QBuffer err;
    err.open(QIODevice::WriteOnly);
    vexa::tool::writeOverview(err);
    EXPECT_EQ(err.data(), kOverview);

    vexa::test::TempFolder home;
    // Running the tool with no command and with an unknown one must both exit 2, leave the output
    // empty and print the same overview on the error output. The same table therefore drives both
    // paths as well as the direct call.
    for (const QStringList &args : {QStringList{}, QStringList{"no-such-command", "x"}}) {
        const vexa::test::ToolRun run = vexa::test::runVexatool(args, home.path());
        EXPECT_EQ(run.exitCode, 2) << run.command.toStdString();
        EXPECT_TRUE(run.out.isEmpty());
        EXPECT_EQ(run.err, kOverview) << run.command.toStdString();
    }
}
