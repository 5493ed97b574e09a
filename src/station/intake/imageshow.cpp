/*
 * Runs the page editor window: an inner QMainWindow holds the toolbars, a splitter with the
 * scrollable page canvas above the annotation memo, and a status bar. PageCanvas paints
 * PageEditor's picture and rubber band and passes pointer events back to TImageShow. ShowModal
 * runs FormShow, which clears the per-showing results, loads the page and resets the tools, then
 * the modal loop, then FormClose, which captures the bookmark. Each handler changes editor_ and
 * then refreshes the view, either through rebuildDisplay for size and zoom or through
 * showPointerResult for the preview, the undo button, the colour swatch and a repaint.
 */
#include "intake/imageshow.h"

#include "dicom/dicompage.h"
#include "intake/editoricons.h"
#include "intake/textfontdialog.h"
#include "pageimage/pageimage.h"
#include "text/cp932.h"
#include "ui/comboitems.h"
#include "ui/operatorprompts.h"
#include "ui/platformerrors.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QColorDialog>
#include <QComboBox>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QSplitter>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace vexa {

namespace {

// Shown in the status panel when either save path reports write protection.
const QString kWriteProtected = QStringLiteral("書き込み禁止です。");
// Shown when savePagePicture reports that the page file is a DICOM page.
const QString kDicomNotWritten = QStringLiteral("DicomFileへの変更書き込みはできません。");

// The displayed page: the page picture stretched by the zoom factor, with
// the rubber band of a line, ellipse or rectangle drawn over it inverted.
class PageCanvas : public QWidget {
public:
    explicit PageCanvas(TImageShow &owner, QWidget *parent) : QWidget(parent), owner_(owner)
    {
        setObjectName(QStringLiteral("Image1"));
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        const PageEditor &editor = owner_.editor();
        // With no picture nothing is painted; rebuildDisplay has already shrunk the canvas to 0 by
        // 0.
        if (!editor.hasPicture())
            return;
        QPainter painter(this);
        // Only the exposed part is repainted.
        painter.setClipRect(event->rect());
        // Smoothing helps reading a shrunken page; enlarged pages show their
        // pixels as they are, for exact drawing.
        painter.setRenderHint(QPainter::SmoothPixmapTransform, editor.factor() < 1.0);
        // The picture is stretched to the zoomed display size.
        painter.drawImage(QRect(QPoint(0, 0), editor.displaySize()), editor.picture());
        const RubberBand &band = editor.rubberBand();
        if (band.shape == RubberBand::None)
            return;
        // Inverting what lies beneath keeps the band visible on any colour.
        painter.setCompositionMode(QPainter::CompositionMode_Difference);
        // Band points are scaled by the zoom factor, so they are held in unscaled picture units;
        // the pen width scales with them, so the band shows the line at its zoomed width.
        painter.scale(editor.factor(), editor.factor());
        painter.setPen(QPen(Qt::white, editor.lineWidth(), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        switch (band.shape) {
        case RubberBand::Line:
            painter.drawLine(band.from, band.to);
            break;
        case RubberBand::Ellipse:
            painter.drawEllipse(spannedRect(band.from, band.to));
            break;
        case RubberBand::Rectangle:
            painter.drawRect(spannedRect(band.from, band.to));
            break;
        case RubberBand::None:
            break;
        }
    }
    // Positions arrive in canvas coordinates, that is, on the displayed, zoomed page.
    void mousePressEvent(QMouseEvent *event) override { owner_.Image1MouseDown(event->position().toPoint()); }
    void mouseMoveEvent(QMouseEvent *event) override { owner_.Image1MouseMove(event->position().toPoint()); }
    void mouseReleaseEvent(QMouseEvent *event) override { owner_.Image1MouseUp(event->position().toPoint()); }

private:
    TImageShow &owner_;
};

// The icon shown on DispToolBtn and the cursor the canvas takes for one tool.
struct ToolLook {
    EditorIcon icon;
    Qt::CursorShape cursor;
};

ToolLook lookOf(EditTool tool)
{
    switch (tool) {
    case EditTool::Pen:
        return {EditorIcon::Pen, Qt::CrossCursor};
    case EditTool::Eraser:
        return {EditorIcon::Eraser, Qt::PointingHandCursor};
    case EditTool::Line:
        return {EditorIcon::Line, Qt::SizeHorCursor};
    case EditTool::Ellipse:
        return {EditorIcon::Ellipse, Qt::ForbiddenCursor};
    case EditTool::Rectangle:
        return {EditorIcon::Rectangle, Qt::DragMoveCursor};
    case EditTool::ColourPicker:
        return {EditorIcon::ColourPicker, Qt::ArrowCursor};
    case EditTool::Text:
        return {EditorIcon::Text, Qt::SizeAllCursor};
    }
    // Reached only by a value outside the listed tools; the pen's look is used then.
    return {EditorIcon::Pen, Qt::CrossCursor};
}

bool clipboardHasText()
{
    const QMimeData *data = QApplication::clipboard()->mimeData();
    // Null mime data counts as no text.
    return data && data->hasText();
}

} // namespace

TImageShow::TImageShow(OperatorPrompts &prompts, QWidget *parent)
    : StationDialog(QStringLiteral("TImageShow"), QStringLiteral("ページ編集"), parent), prompts_(prompts)
{
    setSizeGripEnabled(true);
    resize(820, 720);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // An inner main window gives the toolbars their movable bar.
    Frame = new QMainWindow(this);
    Frame->setObjectName(QStringLiteral("Frame"));
    // Embeds the main window as an ordinary child widget instead of a separate top-level window.
    Frame->setWindowFlags(Qt::Widget);
    layout->addWidget(Frame);

    ScrollBox1 = new QScrollArea(Frame);
    ScrollBox1->setObjectName(QStringLiteral("ScrollBox1"));
    ScrollBox1->setBackgroundRole(QPalette::Dark);
    auto *canvas = new PageCanvas(*this, ScrollBox1);
    Image1 = canvas;
    ScrollBox1->setWidget(Image1);
    // The text preview is a child of the canvas, so it is positioned in canvas coordinates and
    // scrolls with the page; it lets clicks through to the canvas and stays hidden until a pointer
    // step asks for it.
    StrLabel = new QLabel(Image1);
    StrLabel->setObjectName(QStringLiteral("StrLabel"));
    StrLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    StrLabel->setAutoFillBackground(false);
    StrLabel->hide();

    NoteMemo = new QPlainTextEdit(Frame);
    NoteMemo->setObjectName(QStringLiteral("NoteMemo"));
    NoteMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
    NoteMemo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    NoteMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    Splitter1 = new QSplitter(Qt::Vertical, Frame);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    Splitter1->addWidget(ScrollBox1);
    Splitter1->addWidget(NoteMemo);
    // When resized, the page gets four parts of the extra height and the memo one.
    Splitter1->setStretchFactor(0, 4);
    Splitter1->setStretchFactor(1, 1);
    Splitter1->setSizes({520, 110});
    Frame->setCentralWidget(Splitter1);

    StatusBar1 = new QStatusBar(Frame);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusPanel0 = new QLabel(StatusBar1);
    StatusPanel0->setObjectName(QStringLiteral("StatusPanel0"));
    StatusPanel0->setMinimumWidth(50);
    StatusPanel1 = new QLabel(StatusBar1);
    StatusPanel1->setObjectName(QStringLiteral("StatusPanel1"));
    StatusBar1->addWidget(StatusPanel0);
    StatusBar1->addWidget(StatusPanel1, 1);
    Frame->setStatusBar(StatusBar1);

    ColorDialog1 = new QColorDialog(this);
    ColorDialog1->setObjectName(QStringLiteral("ColorDialog1"));
    ColorDialog1->setOption(QColorDialog::DontUseNativeDialog);
    ColorDialog1->setWindowTitle(QStringLiteral("色の設定"));
    FontDialog1 = new TextFontDialog(this);

    // Menus are built after the toolbars because the view menu's toggles connect to the toolbar
    // pointers; showColour needs ColorPanel from the toolbars and runs after resetTools, so the
    // swatch shows the reset colour.
    buildToolbars();
    buildMenus();
    editor_.resetTools();
    showColour();
}

TImageShow::~TImageShow() = default;

void TImageShow::buildToolbars()
{
    // Stores the new bar through the reference into its field, then docks it in the top area.
    auto toolbar = [this](QToolBar *&bar, const QString &name) {
        bar = new QToolBar(Frame);
        bar->setObjectName(name);
        bar->setMovable(true);
        bar->setFloatable(false);
        // Bars can only be moved within the top area and cannot float.
        bar->setAllowedAreas(Qt::TopToolBarArea);
        bar->setIconSize(QSize(24, 24));
        // The view menu alone shows and hides the toolbars.
        bar->setContextMenuPolicy(Qt::PreventContextMenu);
        Frame->addToolBar(Qt::TopToolBarArea, bar);
    };
    auto button = [](QToolBar *bar, QToolButton *&b, const QString &name, EditorIcon icon, const QString &hint) {
        b = new QToolButton(bar);
        b->setObjectName(name);
        b->setIcon(editorIcon(icon));
        b->setToolTip(hint);
        b->setAutoRaise(true);
        bar->addWidget(b);
    };

    toolbar(ToolBar7, QStringLiteral("ToolBar7"));
    ShioriBox = new QComboBox(ToolBar7);
    makeListCombo(*ShioriBox, QStringLiteral("ShioriBox"));
    ShioriBox->setMaxVisibleItems(20);
    ShioriBox->setToolTip(QStringLiteral("しおり"));
    ShioriBox->setMinimumWidth(160);
    ToolBar7->addWidget(ShioriBox);

    toolbar(ToolBar1, QStringLiteral("ToolBar1"));
    button(ToolBar1, ZoomInBtn, QStringLiteral("ZoomInBtn"), EditorIcon::ZoomIn, QStringLiteral("拡大"));
    button(ToolBar1, ZoomOutBtn, QStringLiteral("ZoomOutBtn"), EditorIcon::ZoomOut, QStringLiteral("縮小"));

    toolbar(ToolBar2, QStringLiteral("ToolBar2"));
    button(ToolBar2, PenBtn, QStringLiteral("PenBtn"), EditorIcon::Pen, QStringLiteral("ペン"));
    button(ToolBar2, EraseBtn, QStringLiteral("EraseBtn"), EditorIcon::Eraser, QStringLiteral("消しゴム"));
    button(ToolBar2, LineBtn, QStringLiteral("LineBtn"), EditorIcon::Line, QStringLiteral("直線"));
    button(ToolBar2, CurcleBtn, QStringLiteral("CurcleBtn"), EditorIcon::Ellipse, QStringLiteral("円"));
    button(ToolBar2, SquareBtn, QStringLiteral("SquareBtn"), EditorIcon::Rectangle, QStringLiteral("四角"));
    button(ToolBar2, DispToolBtn, QStringLiteral("DispToolBtn"), EditorIcon::Pen, QStringLiteral("現在の道具"));
    button(ToolBar2, UndoBtn, QStringLiteral("UndoBtn"), EditorIcon::Undo, QStringLiteral("戻す"));
    // This button only shows the current tool's icon, which chooseTool sets; without auto-raise
    // its frame stays visible.
    DispToolBtn->setAutoRaise(false);

    toolbar(ToolBar3, QStringLiteral("ToolBar3"));
    DotSizeBox = new QComboBox(ToolBar3);
    DotSizeBox->setObjectName(QStringLiteral("DotSizeBox"));
    DotSizeBox->setToolTip(QStringLiteral("線幅"));
    DotSizeBox->addItems(lineWidthNames());
    // Box indices run one below line widths; DotSizeBoxChange maps them back with index + 1, so
    // width 3 sits at index 2.
    DotSizeBox->setCurrentIndex(kDefaultLineWidth - 1);
    ToolBar3->addWidget(DotSizeBox);

    toolbar(ToolBar8, QStringLiteral("ToolBar8"));
    button(ToolBar8, ToolButton3, QStringLiteral("ToolButton3"), EditorIcon::Save, QStringLiteral("イメージ保存"));

    // The colour, text and turning bars start on a second row.
    Frame->addToolBarBreak(Qt::TopToolBarArea);
    toolbar(ToolBar4, QStringLiteral("ToolBar4"));
    button(ToolBar4, ColorBtn, QStringLiteral("ColorBtn"), EditorIcon::Colour, QStringLiteral("色"));
    button(ToolBar4, SpoitBtn, QStringLiteral("SpoitBtn"), EditorIcon::ColourPicker, QStringLiteral("スポイト"));
    ColorPanel = new QLabel(ToolBar4);
    ColorPanel->setObjectName(QStringLiteral("ColorPanel"));
    ColorPanel->setToolTip(QStringLiteral("現在の色"));
    // showColour fills a pixmap 2 px smaller than this, 20 by 20, inside the box frame.
    ColorPanel->setFixedSize(22, 22);
    ColorPanel->setFrameShape(QFrame::Box);
    ColorPanel->setAlignment(Qt::AlignCenter);
    ToolBar4->addWidget(ColorPanel);

    toolbar(ToolBar5, QStringLiteral("ToolBar5"));
    button(ToolBar5, StrSetBtn, QStringLiteral("StrSetBtn"), EditorIcon::Text, QStringLiteral("文字"));
    button(ToolBar5, StrPropertyBtn, QStringLiteral("StrPropertyBtn"), EditorIcon::TextFont,
           QStringLiteral("文字のプロパティ"));
    StrBox = new QComboBox(ToolBar5);
    makeListCombo(*StrBox, QStringLiteral("StrBox"));
    StrBox->setToolTip(QStringLiteral("コメント"));
    StrBox->setMinimumWidth(160);
    ToolBar5->addWidget(StrBox);

    toolbar(ToolBar6, QStringLiteral("ToolBar6"));
    button(ToolBar6, RotLeftBtn, QStringLiteral("RotLeftBtn"), EditorIcon::TurnLeft, QStringLiteral("左へ９０°回転"));
    button(ToolBar6, RotRieghtBtn, QStringLiteral("RotRieghtBtn"), EditorIcon::TurnRight,
           QStringLiteral("右へ９０°回転"));
    button(ToolBar6, UpDownBtn, QStringLiteral("UpDownBtn"), EditorIcon::TurnHalf, QStringLiteral("１８０°回転"));

    connect(ZoomInBtn, &QToolButton::clicked, this, &TImageShow::ZoomInBtnClick);
    connect(ZoomOutBtn, &QToolButton::clicked, this, &TImageShow::ZoomOutBtnClick);
    connect(PenBtn, &QToolButton::clicked, this, &TImageShow::PenBtnClick);
    connect(EraseBtn, &QToolButton::clicked, this, &TImageShow::EraseBtnClick);
    connect(LineBtn, &QToolButton::clicked, this, &TImageShow::LineBtnClick);
    connect(CurcleBtn, &QToolButton::clicked, this, &TImageShow::CurcleBtnClick);
    connect(SquareBtn, &QToolButton::clicked, this, &TImageShow::SquareBtnClick);
    connect(UndoBtn, &QToolButton::clicked, this, &TImageShow::UndoBtnClick);
    connect(DotSizeBox, &QComboBox::currentIndexChanged, this, &TImageShow::DotSizeBoxChange);
    // The toolbar save button and the File menu's save item run the same handler.
    connect(ToolButton3, &QToolButton::clicked, this, &TImageShow::SaveMenuClick);
    connect(ColorBtn, &QToolButton::clicked, this, &TImageShow::ColorBtnClick);
    connect(SpoitBtn, &QToolButton::clicked, this, &TImageShow::SpoitBtnClick);
    connect(StrSetBtn, &QToolButton::clicked, this, &TImageShow::StrSetBtnClick);
    connect(StrPropertyBtn, &QToolButton::clicked, this, &TImageShow::StrPropertyBtnClick);
    connect(RotLeftBtn, &QToolButton::clicked, this, &TImageShow::RotLeftBtnClick);
    connect(RotRieghtBtn, &QToolButton::clicked, this, &TImageShow::RotRieghtBtnClick);
    connect(UpDownBtn, &QToolButton::clicked, this, &TImageShow::UpDownBtnClick);
}

void TImageShow::buildMenus()
{
    QMenuBar *bar = Frame->menuBar();
    auto menu = [bar](QMenu *&m, const QString &name, const QString &caption) {
        m = bar->addMenu(caption);
        m->setObjectName(name);
    };
    auto item = [](QMenu *m, QAction *&a, const QString &name, const QString &caption) {
        a = m->addAction(caption);
        a->setObjectName(name);
    };

    menu(FileMenu, QStringLiteral("FileMenu"), QStringLiteral("ファイル"));
    item(FileMenu, SaveMenu, QStringLiteral("SaveMenu"), QStringLiteral("保存"));
    FileMenu->addSeparator();
    item(FileMenu, CloseMenu, QStringLiteral("CloseMenu"), QStringLiteral("閉じる"));
    connect(SaveMenu, &QAction::triggered, this, &TImageShow::SaveMenuClick);
    // Closing rejects the dialog, so ShowModal returns the rejected result.
    connect(CloseMenu, &QAction::triggered, this, &QDialog::reject);

    menu(EditMenu, QStringLiteral("EditMenu"), QStringLiteral("編集"));
    item(EditMenu, ShioriAddMenu, QStringLiteral("ShioriAddMenu"), QStringLiteral("しおり 登録"));
    item(EditMenu, ShioriPasteMenu, QStringLiteral("ShioriPasteMenu"), QStringLiteral("しおり 貼り付け"));
    item(EditMenu, CommentAddMenu, QStringLiteral("CommentAddMenu"), QStringLiteral("コメント 登録"));
    item(EditMenu, CommentPasteMenu, QStringLiteral("CommentPasteMenu"), QStringLiteral("コメント 貼り付け"));
    item(EditMenu, NoteClearMenu, QStringLiteral("NoteClearMenu"), QStringLiteral("注釈 クリア"));
    item(EditMenu, NoteCopyMenu, QStringLiteral("NoteCopyMenu"), QStringLiteral("注釈 コピー"));
    item(EditMenu, NoteCutMenu, QStringLiteral("NoteCutMenu"), QStringLiteral("注釈 切り取り"));
    item(EditMenu, NotePasteMenu, QStringLiteral("NotePasteMenu"), QStringLiteral("注釈 貼り付け"));
    // The paste items are re-enabled or disabled from the clipboard each time the menu opens.
    connect(EditMenu, &QMenu::aboutToShow, this, &TImageShow::EditMenuClick);
    connect(ShioriAddMenu, &QAction::triggered, this, &TImageShow::ShioriAddMenuClick);
    connect(ShioriPasteMenu, &QAction::triggered, this, &TImageShow::ShioriPasteMenuClick);
    connect(CommentAddMenu, &QAction::triggered, this, &TImageShow::CommentAddMenuClick);
    connect(CommentPasteMenu, &QAction::triggered, this, &TImageShow::CommentPasteMenuClick);
    // The annotation items act on the memo directly.
    connect(NoteClearMenu, &QAction::triggered, NoteMemo, &QPlainTextEdit::clear);
    connect(NoteCopyMenu, &QAction::triggered, NoteMemo, &QPlainTextEdit::copy);
    connect(NoteCutMenu, &QAction::triggered, NoteMemo, &QPlainTextEdit::cut);
    connect(NotePasteMenu, &QAction::triggered, NoteMemo, &QPlainTextEdit::paste);

    menu(ViewMenu, QStringLiteral("ViewMenu"), QStringLiteral("表示"));
    auto toggle = [&](QAction *&a, const QString &name, const QString &caption, QToolBar *toolbar) {
        item(ViewMenu, a, name, caption);
        a->setCheckable(true);
        // Starts checked, because every toolbar is visible when built.
        a->setChecked(true);
        // Triggering the item flips its check mark first.
        connect(a, &QAction::triggered, toolbar, [toolbar](bool checked) { toolbar->setVisible(checked); });
    };
    toggle(ShioriBarMenu, QStringLiteral("ShioriBarMenu"), QStringLiteral("しおり"), ToolBar7);
    toggle(ZoomBarMenu, QStringLiteral("ZoomBarMenu"), QStringLiteral("ズーム表示"), ToolBar1);
    toggle(ToolBarMenu, QStringLiteral("ToolBarMenu"), QStringLiteral("道具"), ToolBar2);
    toggle(LineBarMenu, QStringLiteral("LineBarMenu"), QStringLiteral("線"), ToolBar3);
    toggle(ColorBarMenu, QStringLiteral("ColorBarMenu"), QStringLiteral("色"), ToolBar4);
    toggle(StrBarMenu, QStringLiteral("StrBarMenu"), QStringLiteral("文字"), ToolBar5);
    toggle(RotBarMenu, QStringLiteral("RotBarMenu"), QStringLiteral("回転"), ToolBar6);
}

// ---- exchange with the page list -------------------------------------------

void TImageShow::setPageFile(const QString &path, int pageInFile)
{
    // Only stored; FormShow loads the page.
    pageFile_ = path;
    pageInFile_ = pageInFile;
}

void TImageShow::setZoomStep(int step)
{
    editor_.setZoomStep(step);
}

void TImageShow::setBookmarkText(const QString &text)
{
    ShioriBox->setEditText(text);
    // The box shows the full text, while the stored bookmark is cut to 16 code page bytes, so
    // bookmarkText() is already cut even if the editor is never shown.
    bookmarkText_ = text::cutToCp932Bytes(text, kBookmarkBytes);
}

void TImageShow::setNoteLines(const QStringList &lines)
{
    NoteMemo->setPlainText(lines.join(QLatin1Char('\n')));
}

QStringList TImageShow::noteLines() const
{
    return memoLines(NoteMemo->toPlainText());
}

int TImageShow::ShowModal()
{
    FormShow();
    // FormClose runs whatever the result, so the bookmark is captured after a close as well as
    // after any other end of the modal run.
    const int result = prompts_.runModal(*this);
    FormClose();
    return result;
}

// ---- opening and closing ---------------------------------------------------

void TImageShow::loadPage()
{
    // Left null unless a read succeeds.
    QImage picture;
    if (isDicomFile(pageFile_)) {
        const DicomPage page = readDicomPage(pageFile_);
        // Each message from the DICOM read is shown to the operator before its image, which may be
        // null, is used.
        for (const QString &message : page.messages)
            prompts_.inform(this, QString(), message);
        picture = page.image;
    } else {
        const PageImage page = readPageImage(pageFile_, pageInFile_);
        // A non-DICOM page keeps its image only when the read reports Ok.
        if (page.status == PageReadStatus::Ok)
            picture = page.image;
    }
    // A page that does not load leaves no picture behind, so nothing of an
    // earlier page can be shown, drawn on or saved over this one.
    editor_.setPicture(picture);
    if (picture.isNull())
        StatusPanel1->setText(cannotReadText(pageFile_));
}

void TImageShow::FormShow()
{
    // Both results describe only the current showing, so they are cleared first.
    saved_ = false;
    writtenApart_.clear();
    StatusPanel1->clear();
    loadPage();
    editor_.resetTools();
    // Signals are blocked so this reset only moves the box and does not call DotSizeBoxChange.
    DotSizeBox->blockSignals(true);
    DotSizeBox->setCurrentIndex(kDefaultLineWidth - 1);
    DotSizeBox->blockSignals(false);
    // Runs after resetTools so the pen is selected and its icon and cursor are shown.
    chooseTool(EditTool::Pen);
    showColour();
    StrLabel->hide();
    // Sizes the canvas for the newly loaded picture.
    rebuildDisplay();
    UndoBtn->setEnabled(false);
}

void TImageShow::FormClose()
{
    bookmarkText_ = text::cutToCp932Bytes(ShioriBox->currentText(), kBookmarkBytes);
}

void TImageShow::rebuildDisplay()
{
    // The canvas is fixed to the zoomed page size so the scroll area scrolls over the whole page;
    // with no picture it is 0 by 0.
    Image1->setFixedSize(editor_.hasPicture() ? editor_.displaySize() : QSize(0, 0));
    applyPreviewFont();
    Image1->update();
    StatusPanel0->setText(zoomFactorText(editor_.zoomStep()));
}

void TImageShow::applyPreviewFont()
{
    const TextFont &text = editor_.textFont();
    QFont font = text.font;
    // A font with no pixel size, whose pixelSize() is then -1, falls back to 12 px; the height is
    // scaled by the zoom step so the preview matches the zoomed page.
    font.setPixelSize(scaledPixelHeight(text.font.pixelSize() > 0 ? text.font.pixelSize() : 12, editor_.zoomStep()));
    StrLabel->setFont(font);
    QPalette palette = StrLabel->palette();
    palette.setColor(QPalette::WindowText, text.colour);
    StrLabel->setPalette(palette);
    // The label is resized to fit the new font and text.
    StrLabel->adjustSize();
}

void TImageShow::showColour()
{
    // For the 22 by 22 panel the swatch is 20 by 20, leaving room for the box frame.
    QPixmap swatch(ColorPanel->size() - QSize(2, 2));
    swatch.fill(editor_.colour());
    ColorPanel->setPixmap(swatch);
}

// ---- tools -------------------------------------------------------------------

void TImageShow::chooseTool(EditTool tool)
{
    // The editor's tool changes first; the icon and cursor only mirror it.
    editor_.setTool(tool);
    const ToolLook look = lookOf(tool);
    DispToolBtn->setIcon(editorIcon(look.icon));
    Image1->setCursor(look.cursor);
}

void TImageShow::PenBtnClick() { chooseTool(EditTool::Pen); }
void TImageShow::EraseBtnClick() { chooseTool(EditTool::Eraser); }
void TImageShow::LineBtnClick() { chooseTool(EditTool::Line); }
void TImageShow::CurcleBtnClick() { chooseTool(EditTool::Ellipse); }
void TImageShow::SquareBtnClick() { chooseTool(EditTool::Rectangle); }
void TImageShow::SpoitBtnClick() { chooseTool(EditTool::ColourPicker); }

void TImageShow::StrSetBtnClick()
{
    chooseTool(EditTool::Text);
    StrLabel->setText(StrBox->currentText());
    applyPreviewFont();
    // The preview stays hidden until a pointer step reports a position for it.
    StrLabel->hide();
}

void TImageShow::DotSizeBoxChange(int index)
{
    // An index of -1, meaning the box has no current item, leaves the line width unchanged.
    if (index >= 0)
        editor_.setLineWidth(index + 1);
}

void TImageShow::ColorBtnClick()
{
    // The dialog starts at the current colour; cancelling leaves the colour unchanged.
    ColorDialog1->setCurrentColor(editor_.colour());
    if (prompts_.runModal(*ColorDialog1) != QDialog::Accepted)
        return;
    editor_.setColour(ColorDialog1->currentColor());
    showColour();
}

void TImageShow::StrPropertyBtnClick()
{
    FontDialog1->setChoice(lastFontChoice_);
    if (prompts_.runModal(*FontDialog1) != QDialog::Accepted)
        return;
    // The choice is remembered only when the dialog is accepted, so the next opening starts from
    // the last accepted font.
    lastFontChoice_ = FontDialog1->choice();
    editor_.setTextFont(lastFontChoice_);
    applyPreviewFont();
}

void TImageShow::ZoomInBtnClick()
{
    editor_.zoomIn();
    // Resizes the canvas and rescales the preview font for the new zoom step.
    rebuildDisplay();
}

void TImageShow::ZoomOutBtnClick()
{
    editor_.zoomOut();
    rebuildDisplay();
}

void TImageShow::UndoBtnClick()
{
    editor_.undo();
    rebuildDisplay();
    // The button is disabled once the editor reports nothing left to undo.
    UndoBtn->setEnabled(editor_.canUndo());
}

void TImageShow::RotLeftBtnClick()
{
    // After a turn the picture's shape may change, so the canvas is rebuilt and the undo button is
    // re-queried.
    editor_.turn(Turn::Left90);
    rebuildDisplay();
    UndoBtn->setEnabled(editor_.canUndo());
}

void TImageShow::RotRieghtBtnClick()
{
    editor_.turn(Turn::Right90);
    rebuildDisplay();
    UndoBtn->setEnabled(editor_.canUndo());
}

void TImageShow::UpDownBtnClick()
{
    editor_.turn(Turn::Half);
    rebuildDisplay();
    UndoBtn->setEnabled(editor_.canUndo());
}

// ---- the pointer on the page -------------------------------------------------

void TImageShow::Image1MouseDown(const QPoint &at)
{
    // The comment text is read from the box on press and on release, so text edited between the
    // two is used when the stamp is placed.
    editor_.setStampText(StrBox->currentText());
    if (editor_.tool() == EditTool::Text)
        StrLabel->setText(StrBox->currentText());
    editor_.press(at);
    showPointerResult();
}

void TImageShow::Image1MouseMove(const QPoint &at)
{
    // Unlike press and release, a move does not refresh the stamp text.
    editor_.move(at);
    showPointerResult();
}

void TImageShow::Image1MouseUp(const QPoint &at)
{
    editor_.setStampText(StrBox->currentText());
    editor_.release(at);
    showPointerResult();
}

void TImageShow::showPointerResult()
{
    if (const std::optional<QPoint> at = editor_.textPreviewAt()) {
        // The label is sized before it is moved to the canvas position the editor reports.
        StrLabel->adjustSize();
        StrLabel->move(*at);
        StrLabel->show();
    } else {
        StrLabel->hide();
    }
    UndoBtn->setEnabled(editor_.canUndo());
    // The swatch is redrawn after every pointer step, since a step may change the editor's colour.
    showColour();
    Image1->update();
}

// ---- saving and the edit menu ---------------------------------------------------

void TImageShow::SaveMenuClick()
{
    StatusPanel1->clear();
    // A non-DICOM file that writesPageApart accepts has its page written to a file of its own
    // instead of into the shared file.
    if (!isDicomFile(pageFile_) && writesPageApart(pageFile_)) {
        const PageApartSave apart = savePageApart(pageFile_, pageInFile_, editor_.picture());
        if (apart.result == PageSaveResult::Saved) {
            // Saving again writes into the page's own file.
            pageFile_ = writtenApart_ = apart.path;
            pageInFile_ = 0;
            saved_ = true;
        } else if (apart.result == PageSaveResult::WriteProtected) {
            StatusPanel1->setText(kWriteProtected);
        } else {
            prompts_.error(this, QString(), cannotWriteText(apart.path));
        }
        // The separate-file path ends here and never falls through to savePagePicture.
        return;
    }
    // A DICOM file reaches this switch and is reported by savePagePicture's DicomPage result.
    switch (savePagePicture(pageFile_, editor_.picture())) {
    case PageSaveResult::Saved:
        saved_ = true;
        break;
    case PageSaveResult::WriteProtected:
        StatusPanel1->setText(kWriteProtected);
        break;
    case PageSaveResult::DicomPage:
        StatusPanel1->setText(kDicomNotWritten);
        break;
    case PageSaveResult::WriteFailed:
        prompts_.error(this, QString(), cannotWriteText(pageFile_));
        break;
    }
}

void TImageShow::EditMenuClick()
{
    const bool text = clipboardHasText();
    ShioriPasteMenu->setEnabled(text);
    CommentPasteMenu->setEnabled(text);
}

void TImageShow::ShioriAddMenuClick()
{
    const QString text = ShioriBox->currentText();
    // The current text is added to the list as it stands; setting the edit text again keeps the
    // box showing it.
    ShioriBox->addItem(text);
    ShioriBox->setEditText(text);
}

void TImageShow::ShioriPasteMenuClick()
{
    // Replaces the bookmark text with the clipboard's; the cut to 16 bytes happens only when the
    // editor closes.
    ShioriBox->setEditText(QApplication::clipboard()->text());
}

void TImageShow::CommentAddMenuClick()
{
    const QString text = StrBox->currentText();
    StrBox->addItem(text);
    StrBox->setEditText(text);
}

void TImageShow::CommentPasteMenuClick()
{
    // Replaces the comment text with the clipboard's; it is used as the stamp text on the next
    // press.
    StrBox->setEditText(QApplication::clipboard()->text());
}

} // namespace vexa
