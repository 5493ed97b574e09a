/*
 * Checks the database failure window. It must have its object name and title, and a title bar with
 * no close button or system menu. Its background must be red, with three bold white 16-pixel lines
 * and a 確認 button. It must be fixed in size and centred on the primary screen, the button must
 * accept and hide it, and SetFailure must put a text in place of the third line, with an empty
 * text restoring the default line.
 */
#include "database/dberrormes.h"
#include "support/qtprint.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <gtest/gtest.h>

using vexa::TDBErrorMes;

namespace {
QString u(const char *utf8) { return QString::fromUtf8(utf8); }
}

TEST(TDBErrorMes, ShowsTheThreeRedLinesAndClosesOnConfirm)
{
    TDBErrorMes window;
    EXPECT_EQ(window.objectName(), u("TDBErrorMes"));
    EXPECT_EQ(window.windowTitle(), u("データベース障害"));
    // CustomizeWindowHint turns off the default decorations, so only the hints added back, here
    // the title, are shown.
    const Qt::WindowFlags flags = window.windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::CustomizeWindowHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowTitleHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowCloseButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowSystemMenuHint));
    EXPECT_EQ(window.palette().color(QPalette::Window), QColor(Qt::red));

    const struct {
        const char *name;
        const char *text;
    } lines[] = {
        {"Label1", "データベースの接続に失敗しました。"},
        {"Label2", "システムは停止します。"},
        {"Label3", "回復の後、軌道してください。"},
    };
    for (const auto &line : lines) {
        auto *label = window.findChild<QLabel *>(u(line.name));
        ASSERT_NE(label, nullptr) << line.name;
        EXPECT_EQ(label->text(), u(line.text));
        EXPECT_TRUE(label->font().bold());
        EXPECT_EQ(label->font().pixelSize(), 16);
        EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(Qt::white));
    }
    auto *button = window.findChild<QPushButton *>(u("Button1"));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), u("確認"));

    window.show();
    EXPECT_EQ(window.minimumSize(), window.maximumSize()); // fixed size
    // Without a primary screen, the centring check is skipped.
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        const QPoint offset = window.frameGeometry().center() - screen->availableGeometry().center();
        // An offset of up to 2 pixels in x plus y allows for rounding when an odd size is halved.
        EXPECT_LE(offset.manhattanLength(), 2);
    }
    button->click();
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(window.result(), QDialog::Accepted);

    // What failed takes the third line; nothing named gives the line back.
    window.SetFailure(u("サーバーに接続できません：postgresql://vexa@db:5432/clinic"));
    EXPECT_EQ(window.Label3->text(), u("サーバーに接続できません：postgresql://vexa@db:5432/clinic"));
    window.SetFailure(QString());
    EXPECT_EQ(window.Label3->text(), u("回復の後、軌道してください。"));
}
