/*
 * A font and colour chooser. It embeds the toolkit's font picker as a plain widget and adds a box
 * of named colours. setChoice() loads a TextFont, converting pixel sizes to points at 96 dpi.
 * choice() converts back, and returns the given font unchanged when the picker was not touched.
 */
#include "intake/textfontdialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontDialog>
#include <QFontInfo>
#include <QFormLayout>
#include <QPixmap>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace vexa {

namespace {

// A point is 1/72 inch, so at this density 12 px is 9 pt.
constexpr double kDotsPerInch = 96.0;

struct NamedColour {
    const char16_t *name;
    QRgb rgb;
};

const NamedColour kColours[] = {
    {u"黒", 0x000000},   {u"栗色", 0x800000}, {u"緑", 0x008000},   {u"オリーブ", 0x808000},
    {u"紺", 0x000080},   {u"紫", 0x800080},   {u"緑青", 0x008080}, {u"灰色", 0x808080},
    {u"銀色", 0xC0C0C0}, {u"赤", 0xFF0000},   {u"ライム", 0x00FF00}, {u"黄", 0xFFFF00},
    {u"青", 0x0000FF},   {u"赤紫", 0xFF00FF}, {u"水色", 0x00FFFF}, {u"白", 0xFFFFFF},
};

QIcon swatch(const QColor &colour)
{
    QPixmap pixmap(16, 12);
    pixmap.fill(colour);
    return QIcon(pixmap);
}

} // namespace

TextFontDialog::TextFontDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FontDialog1"));
    setWindowTitle(QStringLiteral("フォント"));
    auto *layout = new QVBoxLayout(this);
    FontPicker = new QFontDialog(this);
    FontPicker->setObjectName(QStringLiteral("FontPicker"));
    // These flags embed the picker inside this window without its own buttons, so the OK and
    // Cancel below are the only buttons.
    FontPicker->setWindowFlags(Qt::Widget);
    FontPicker->setOptions(QFontDialog::NoButtons | QFontDialog::DontUseNativeDialog);
    layout->addWidget(FontPicker);
    auto *form = new QFormLayout;
    ColorBox = new QComboBox(this);
    ColorBox->setObjectName(QStringLiteral("ColorBox"));
    for (const NamedColour &c : kColours)
        ColorBox->addItem(swatch(QColor(c.rgb)), QString::fromUtf16(c.name), QColor(c.rgb));
    form->addRow(QStringLiteral("色"), ColorBox);
    layout->addLayout(form);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

void TextFontDialog::setChoice(const TextFont &font)
{
    QFont shown = font.font;
    // A face name that fontconfig only maps onto an installed face is shown
    // as that face, so the picker can select it.
    shown.setFamily(QFontInfo(font.font).family());
    if (font.font.pixelSize() > 0)
        shown.setPointSizeF(font.font.pixelSize() * 72.0 / kDotsPerInch);
    FontPicker->setCurrentFont(shown);
    given_ = font.font;
    // The font is read back from the picker because the picker may adjust it. choice() compares
    // against this font to tell whether the operator changed anything.
    shown_ = FontPicker->currentFont();
    int index = ColorBox->findData(font.colour.toRgb());
    // A colour not in the table is appended, labelled by its hex name, so it stays selected. A
    // later call with the same colour finds that entry.
    if (index < 0) {
        ColorBox->addItem(swatch(font.colour), font.colour.name(), font.colour.toRgb());
        index = ColorBox->count() - 1;
    }
    ColorBox->setCurrentIndex(index);
}

TextFont TextFontDialog::choice() const
{
    TextFont chosen;
    chosen.font = FontPicker->currentFont();
    const double points = chosen.font.pointSizeF();
    // An untouched picker returns the given pixel font as it was, so the pixel-to-point round trip
    // cannot change it. Otherwise, for example, 10.5 pt becomes 10.5 × 96 / 72 = 14 px, with a
    // floor of 1 px.
    if (chosen.font == shown_ && given_.pixelSize() > 0)
        chosen.font = given_;
    else if (points > 0)
        chosen.font.setPixelSize(std::max(1, static_cast<int>(std::lround(points * kDotsPerInch / 72.0))));
    chosen.colour = ColorBox->currentData().value<QColor>();
    return chosen;
}

} // namespace vexa
