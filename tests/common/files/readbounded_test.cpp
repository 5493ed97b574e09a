// Reading a whole file of bounded size: exactly the bytes, or nothing for a
// file too large, missing, or not a regular file (a FIFO must not block).

#include "files/readbounded.h"
#include "support/tempfolder.h"

#include <QDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

using vexa::readFileBounded;

TEST(ReadFileBounded, TheWholeFileUpToTheLimit)
{
    vexa::test::TempFolder folder;
    folder.write("empty", {});
    folder.write("ten", "0123456789");
    const QByteArray large(200 * 1024 + 7, 'z'); // several read pieces
    folder.write("large", large);
    EXPECT_EQ(readFileBounded(folder.file("empty"), 0), QByteArray());
    EXPECT_EQ(readFileBounded(folder.file("ten"), 10), QByteArray("0123456789"));
    EXPECT_EQ(readFileBounded(folder.file("ten"), 9), std::nullopt);
    EXPECT_EQ(readFileBounded(folder.file("large"), large.size()), large);
    EXPECT_EQ(readFileBounded(folder.file("large"), large.size() - 1), std::nullopt);
}

TEST(ReadFileBounded, NothingButRegularFiles)
{
    vexa::test::TempFolder folder;
    folder.make("sub");
    ASSERT_EQ(::mkfifo(QFile::encodeName(folder.file("fifo")).constData(), 0600), 0);
    for (const char *name : {"missing", "sub", "fifo"})
        EXPECT_EQ(readFileBounded(folder.file(name), 1024), std::nullopt) << name;
    EXPECT_EQ(readFileBounded(QStringLiteral("/dev/zero"), 1024), std::nullopt);
}
