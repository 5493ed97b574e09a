#pragma once
// The page editor "ページ編集": one page of the page list shown for marking
// up by hand, turning, and giving it a bookmark and an annotation. The
// picture work is PageEditor's; this window reads its controls, forwards
// the pointer and shows the result. It also holds the remembered bookmark
// and comment lists, which the main window loads and saves.
#include "intake/pageeditor.h"
#include "ui/stationdialog.h"

#include <QStringList>

class QAction;
class QColorDialog;
class QComboBox;
class QLabel;
class QMainWindow;
class QMenu;
class QPlainTextEdit;
class QScrollArea;
class QSplitter;
class QStatusBar;
class QToolBar;
class QToolButton;
class QWidget;

namespace vexa {

class OperatorPrompts;
class TextFontDialog;

class TImageShow : public StationDialog {
    Q_OBJECT
public:
    // The bookmark handed back never exceeds this many code page bytes.
    static constexpr int kBookmarkBytes = 16;

    explicit TImageShow(OperatorPrompts &prompts, QWidget *parent = nullptr);
    ~TImageShow() override;

    // ---- what the page list exchanges with the editor ----
    // The page: page pageInFile (0-based) of the file.
    void setPageFile(const QString &path, int pageInFile = 0);
    const QString &pageFile() const { return pageFile_; }
    int pageInFile() const { return pageInFile_; }
    // Limited to the zoom table (0 to 10).
    void setZoomStep(int step);
    void setBookmarkText(const QString &text);
    void setNoteLines(const QStringList &lines);
    // Opens the page, shows the editor modally through the operator prompts
    // and closes it again; returns the window's result.
    int ShowModal();
    // The bookmark box's text cut to 16 bytes when the editor closed.
    QString bookmarkText() const { return bookmarkText_; }
    // The annotation's lines; none when the annotation is empty.
    QStringList noteLines() const;
    int zoomStep() const { return editor_.zoomStep(); }
    // True when the page picture was written to the page file during the
    // last showing.
    bool imageSaved() const { return saved_; }
    // The file of its own a page of a multi-page file was written to during
    // the last showing (the page is that file's since); empty when none.
    const QString &writtenApart() const { return writtenApart_; }

    // The opening and closing steps (ShowModal runs them around the window).
    void FormShow();
    void FormClose();

    // Handlers, named after their controls.
    void ZoomInBtnClick();
    void ZoomOutBtnClick();
    void PenBtnClick();
    void EraseBtnClick();
    void LineBtnClick();
    void CurcleBtnClick();
    void SquareBtnClick();
    void SpoitBtnClick();
    void StrSetBtnClick();
    void UndoBtnClick();
    void DotSizeBoxChange(int index);
    void ColorBtnClick();
    void StrPropertyBtnClick();
    void RotLeftBtnClick();
    void RotRieghtBtnClick();
    void UpDownBtnClick();
    void SaveMenuClick();
    void EditMenuClick();
    void ShioriAddMenuClick();
    void ShioriPasteMenuClick();
    void CommentAddMenuClick();
    void CommentPasteMenuClick();

    // Pointer events of the displayed page (positions on the displayed page).
    void Image1MouseDown(const QPoint &at);
    void Image1MouseMove(const QPoint &at);
    void Image1MouseUp(const QPoint &at);

    PageEditor &editor() { return editor_; }
    const PageEditor &editor() const { return editor_; }

    // Controls, named as the station names them.
    QMainWindow *Frame = nullptr;        // holds the toolbars, the page and the status bar
    QToolBar *ToolBar1 = nullptr, *ToolBar2 = nullptr, *ToolBar3 = nullptr, *ToolBar4 = nullptr,
             *ToolBar5 = nullptr, *ToolBar6 = nullptr, *ToolBar7 = nullptr, *ToolBar8 = nullptr;
    QComboBox *ShioriBox = nullptr;      // bookmark text, list of bookmark texts
    QToolButton *ZoomInBtn = nullptr, *ZoomOutBtn = nullptr;
    QToolButton *PenBtn = nullptr, *EraseBtn = nullptr, *LineBtn = nullptr, *CurcleBtn = nullptr,
                *SquareBtn = nullptr, *DispToolBtn = nullptr, *UndoBtn = nullptr;
    QComboBox *DotSizeBox = nullptr;
    QToolButton *ToolButton3 = nullptr;  // "イメージ保存"
    QToolButton *ColorBtn = nullptr, *SpoitBtn = nullptr;
    QLabel *ColorPanel = nullptr;        // swatch of the current colour
    QToolButton *StrSetBtn = nullptr, *StrPropertyBtn = nullptr;
    QComboBox *StrBox = nullptr;         // comment text, list of comment texts
    QToolButton *RotLeftBtn = nullptr, *RotRieghtBtn = nullptr, *UpDownBtn = nullptr;
    QScrollArea *ScrollBox1 = nullptr;
    QWidget *Image1 = nullptr;           // the displayed page
    QLabel *StrLabel = nullptr;          // the text preview
    QSplitter *Splitter1 = nullptr;
    QPlainTextEdit *NoteMemo = nullptr;
    QStatusBar *StatusBar1 = nullptr;
    QLabel *StatusPanel0 = nullptr;      // zoom factor
    QLabel *StatusPanel1 = nullptr;      // messages
    QColorDialog *ColorDialog1 = nullptr;
    TextFontDialog *FontDialog1 = nullptr;

    QMenu *FileMenu = nullptr;
    QAction *SaveMenu = nullptr, *CloseMenu = nullptr;
    QMenu *EditMenu = nullptr;
    QAction *ShioriAddMenu = nullptr, *ShioriPasteMenu = nullptr, *CommentAddMenu = nullptr,
            *CommentPasteMenu = nullptr, *NoteClearMenu = nullptr, *NoteCopyMenu = nullptr,
            *NoteCutMenu = nullptr, *NotePasteMenu = nullptr;
    QMenu *ViewMenu = nullptr;
    QAction *ShioriBarMenu = nullptr, *ZoomBarMenu = nullptr, *ToolBarMenu = nullptr,
            *LineBarMenu = nullptr, *ColorBarMenu = nullptr, *StrBarMenu = nullptr,
            *RotBarMenu = nullptr;

private:
    void buildMenus();
    void buildToolbars();
    void chooseTool(EditTool tool);
    void rebuildDisplay();
    void showPointerResult();
    void showColour();
    void applyPreviewFont();
    void loadPage();

    OperatorPrompts &prompts_;
    PageEditor editor_;
    QString pageFile_;
    int pageInFile_ = 0;
    QString writtenApart_;
    QString bookmarkText_;
    bool saved_ = false;
    // The font dialog starts from the last font chosen in it.
    TextFont lastFontChoice_ = defaultTextFont();
};

} // namespace vexa
