#include "database/listfile.h"
#include "support/qtprint.h"
#include "support/tempfolder.h"
#include "text/cp932.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using vexa::readListFile;
using vexa::text::fromCp932;
using vexa::writeListFile;
using vexa::test::TempFolder;

namespace {
QString u(const char *utf8) { return QString::fromUtf8(utf8); }
} // namespace

TEST(ListFile, ReadsEveryKindOfLineEnd)
{
    struct Case {
        QByteArray bytes;
        QStringList expected;
    };
    const Case cases[] = {
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\nb\n", {"a", "b"}},
        {"a\rb\r", {"a", "b"}},
        {"a\r\nb\nc\rd", {"a", "b", "c", "d"}},
        {"a\r\nb", {"a", "b"}},
        {"", {}},
        {"\r\n", {""}},
        {"\n\n", {"", ""}},
        {"\r\r\n", {"", ""}},
        {"\n\r", {"", ""}},
        {"a\r\n\r\nb\r\n", {"a", "", "b"}},
        {" x \t\r\n", {" x \t"}},
        {"\x82\xA0\x82\xA2\r\n\x83J\x83\x8B\x83" "e\r\n", {u("あい"), u("カルテ")}},
        {"\x81\x60\x87\x40\\\r\n", {u("～①\\")}},
        // A broken character never swallows the line end after it; its
        // bytes read as the code page module reads them.
        {QByteArray("\x82\r\nb\r\n"), {fromCp932("\x82"), "b"}},
        {QByteArray("a\x82\x20z\n\xA0\n"), {fromCp932("a\x82\x20z"), fromCp932("\xA0")}},
        {QByteArray("a\x82"), {fromCp932("a\x82")}},
    };
    TempFolder dir;
    for (const Case &c : cases) {
        dir.write("list.txt", c.bytes);
        bool ok = false;
        EXPECT_EQ(readListFile(dir.file("list.txt"), &ok), c.expected) << c.bytes.toHex(' ').toStdString();
        EXPECT_TRUE(ok);
    }
}

TEST(ListFile, WritesCp932LinesEachEndedByCrLfAndReadsThemBack)
{
    TempFolder dir;
    const QString path = dir.file("Key1.txt");
    const QStringList lines = {u("胃カメラ"), u(""), u("abc"), u("～①\\"), u(""), u(" spaced ")};
    ASSERT_TRUE(writeListFile(path, lines));
    EXPECT_EQ(dir.read("Key1.txt"), QByteArray("\x88\xDD\x83J\x83\x81\x83\x89\r\n"
                                               "\r\n"
                                               "abc\r\n"
                                               "\x81\x60\x87\x40\\\r\n"
                                               "\r\n"
                                               " spaced \r\n"));
    bool ok = false;
    EXPECT_EQ(readListFile(path, &ok), lines);
    EXPECT_TRUE(ok);

    // Replaced whole: a shorter list leaves nothing of the longer one.
    ASSERT_TRUE(writeListFile(path, {u("x")}));
    EXPECT_EQ(dir.read("Key1.txt"), QByteArray("x\r\n"));
    ASSERT_TRUE(writeListFile(path, {}));
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_EQ(dir.read("Key1.txt"), QByteArray());
    EXPECT_EQ(readListFile(path, &ok), QStringList());
    EXPECT_TRUE(ok);
}

TEST(ListFile, WritesWhatTheCodePageCannotHoldAsQuestionMarksAndKeepsEntriesOnOneLine)
{
    TempFolder dir;
    const QString path = dir.file("Comment.txt");
    ASSERT_TRUE(writeListFile(path, {u("a😀b"), u("한"), u("one\r\ntwo\nthree\rfour")}));
    EXPECT_EQ(dir.read("Comment.txt"), QByteArray("a?b\r\n?\r\none two three four\r\n"));
    EXPECT_EQ(readListFile(path).size(), 3);
}

TEST(ListFile, ReportsFilesItCannotReadWithTheReason)
{
    using Status = vexa::ListFileRead::Status;
    TempFolder dir;
    // A regular file whose reading fails, for any user (root included).
    ASSERT_TRUE(QFile::link("/proc/self/mem", dir.file("unreadable.txt")));
    ASSERT_TRUE(QFileInfo(dir.file("unreadable.txt")).isFile());
    // Past the size limit (a sparse file, so the test writes nothing big).
    {
        QFile big(dir.file("big.txt"));
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        ASSERT_TRUE(big.resize(vexa::kListFileMaxBytes + 1));
    }
    struct Case {
        QString path;
        Status status;
    };
    const Case cases[] = {
        {dir.file("missing.txt"), Status::Missing},
        {dir.make("folder.txt"), Status::Unreadable},
        {dir.file("unreadable.txt"), Status::Unreadable},
        {dir.file("big.txt"), Status::TooLarge},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const vexa::ListFileRead read = vexa::loadListFile(c.path);
        EXPECT_EQ(read.status, c.status);
        EXPECT_FALSE(read.ok());
        EXPECT_TRUE(read.lines.isEmpty());
        bool ok = true;
        EXPECT_EQ(readListFile(c.path, &ok), QStringList());
        EXPECT_FALSE(ok);
    }
    // The operator is told which file, and that it could not be read.
    EXPECT_EQ(vexa::listFileNotLoadedText(dir.file("unreadable.txt"), Status::Unreadable),
              u("リストファイル \"") + dir.file("unreadable.txt") + u("\" を読み込めません。"));

    // At the limit the file is read whole.
    {
        QFile atLimit(dir.file("big.txt"));
        ASSERT_TRUE(atLimit.resize(vexa::kListFileMaxBytes));
    }
    bool ok = false;
    const QStringList whole = readListFile(dir.file("big.txt"), &ok);
    EXPECT_TRUE(ok);
    ASSERT_EQ(whole.size(), 1);
    EXPECT_EQ(whole.first().size(), vexa::kListFileMaxBytes);
}

TEST(ListFile, AListOfYearsOfKeywordsLoads)
{
    // Some 400,000 entries of a keyword each: several megabytes, as a list
    // grows when "add" is pressed at every save for years.
    TempFolder dir;
    QByteArray bytes;
    const QByteArray keyword = vexa::text::toCp932(u("内視鏡検査（上部消化管）"));
    for (int i = 0; i < 400000; ++i)
        bytes += keyword + QByteArray::number(i % 1000) + "\r\n";
    ASSERT_GT(bytes.size(), 8 * 1024 * 1024);
    dir.write("Key1.txt", bytes);
    const vexa::ListFileRead read = vexa::loadListFile(dir.file("Key1.txt"));
    ASSERT_TRUE(read.ok());
    EXPECT_EQ(read.lines.size(), 400000);
    EXPECT_EQ(read.lines.last(), u("内視鏡検査（上部消化管）999"));
}

TEST(ListFile, AFailedWriteLeavesTheOldFile)
{
    TempFolder dir;
    EXPECT_FALSE(writeListFile(dir.file("no-folder/Key1.txt"), {u("a")}));
    EXPECT_FALSE(QFile::exists(dir.file("no-folder/Key1.txt")));

    // A folder where the file should be cannot be replaced.
    dir.make("Key2.txt");
    EXPECT_FALSE(writeListFile(dir.file("Key2.txt"), {u("a")}));
}
