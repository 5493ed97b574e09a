/*
 * Builds the cover layout editor: a white page inside a scroll area that holds ten labels and a QR
 * code, which the operator drags and sets up, plus menu commands for the page size, test data, a
 * test page and the print run. FormShow copies each item's position, print flag, charset, colour
 * and font from its settings record, found through the member-pointer table in printing order.
 * done() writes them back through FormClose whenever the dialog closes. Settings, dependent
 * dialogs, the patient list and prompts all come from the attached context, and each command
 * returns quietly when a piece it needs is null. Printing builds a CoverSheet from the live
 * widgets, so the print run refills the value labels and the symbol for each patient before
 * drawing that patient's page.
 */
#include "cover/printformatform.h"

#include "cover/faceform.h"
#include "cover/printexecform.h"
#include "cover/printedlist.h"
#include "cover/printpanelsetform.h"
#include "cover/qrcode.h"
#include "cover/qrimgatrform.h"
#include "cover/testdataform.h"
#include "cover/txtatrform.h"
#include "settings/registory.h"
#include "ui/operatorprompts.h"
#include "ui/platformerrors.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPrinter>
#include <QScrollArea>
#include <QSpinBox>
#include <QStatusBar>
#include <QVBoxLayout>
#include <algorithm>

namespace vexa {

namespace {

// Tooltip shared by every draggable item on the page: a left drag moves the item and a right click
// opens its properties.
const QString kItemHint = QStringLiteral("左：移動，右：プロパティ　");

// The settings record of each text item, in printing order.
constexpr CoverTextRecord TRegistory::*kRecords[TPrintFormatForm::kTextItems] = {
    &TRegistory::lblIdno,   &TRegistory::lblName,   &TRegistory::lblSex,   &TRegistory::lblBirth,
    &TRegistory::lblAddress, &TRegistory::labelIdno, &TRegistory::labelName, &TRegistory::labelSex,
    &TRegistory::labelBirth, &TRegistory::labelAddress};

// A value whose top byte is 0xFF is not turned into a colour by SetItemColour; the label takes the
// page's own text colour instead. For example, the constructor's fill of 0xFF000008 has top byte
// FF, so it takes this path.
bool isSystemColour(qint32 value)
{
    // The cast to unsigned lets the mask compare bit patterns directly, because such values are
    // negative as a signed qint32.
    return (static_cast<quint32>(value) & 0xFF000000u) == 0xFF000000u;
}

} // namespace

TPrintFormatForm::TPrintFormatForm(QWidget *parent)
    : StationDialog(QStringLiteral("TPrintFormatForm"), QStringLiteral("表紙印刷"), parent)
{
    resize(720, 760);
    MainMenu = new QMenuBar(this);
    MainMenu->setObjectName(QStringLiteral("MainMenu"));
    // Gives each menu action the object name passed in and connects its triggered signal to the
    // member handler. The action is returned so the caller can keep the pointer in its public
    // field.
    auto item = [this](QMenu *menu, const QString &name, const QString &caption, void (TPrintFormatForm::*handler)()) {
        QAction *action = menu->addAction(caption);
        action->setObjectName(name);
        connect(action, &QAction::triggered, this, handler);
        return action;
    };
    QMenu *file = MainMenu->addMenu(QStringLiteral("ファイル"));
    file->setObjectName(QStringLiteral("FileMenu"));
    PrintExecMenu = item(file, QStringLiteral("PrintExecMenu"), QStringLiteral("印刷"), &TPrintFormatForm::PrintExecMenuClick);
    QMenu *format = MainMenu->addMenu(QStringLiteral("フォーマット"));
    format->setObjectName(QStringLiteral("FormatMenu"));
    PanelSet = item(format, QStringLiteral("PanelSet"), QStringLiteral("表示パネル設定"), &TPrintFormatForm::PanelSetClick);
    format->addSeparator();
    TestDataInput = item(format, QStringLiteral("TestDataInput"), QStringLiteral("テストデータ入力"),
                         &TPrintFormatForm::TestDataInputClick);
    TestPrint = item(format, QStringLiteral("TestPrint"), QStringLiteral("テスト印字"), &TPrintFormatForm::TestPrintClick);

    ScrollBox1 = new QScrollArea(this);
    ScrollBox1->setObjectName(QStringLiteral("ScrollBox1"));
    // Not resizable, so the page keeps its fixed size and the scroll area scrolls it rather than
    // stretching it to the viewport.
    ScrollBox1->setWidgetResizable(false);
    ScrollBox1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Around the page: the desktop's colour.
    ScrollBox1->setBackgroundRole(QPalette::Dark);
    PagePanel = new QWidget;
    PagePanel->setObjectName(QStringLiteral("PagePanel"));
    PagePanel->setAutoFillBackground(true);
    // Its own role, not the desktop colour it would inherit from the scroll box.
    PagePanel->setBackgroundRole(QPalette::Window);
    QPalette paper = PagePanel->palette();
    paper.setColor(QPalette::Window, Qt::white);
    PagePanel->setPalette(paper);
    // This matches the paper table's first entry, 610 wide by 891 high. It holds until FormShow
    // sets the size from the settings.
    PagePanel->setFixedSize(610, 891);
    ScrollBox1->setWidget(PagePanel);

    // Each item label is a child of the page, so its position is in page coordinates. The dialog
    // filters its events, which is how dragging and right clicks reach eventFilter. adjustSize
    // fits the label box to its text.
    auto label = [this](QLabel *&target, const QString &name, const QString &text, int left, int top) {
        target = new QLabel(text, PagePanel);
        target->setObjectName(name);
        target->setCursor(Qt::PointingHandCursor);
        target->setToolTip(kItemHint);
        target->move(left, top);
        target->adjustSize();
        target->installEventFilter(this);
    };
    label(LabelIDNo, QStringLiteral("LabelIDNo"), QStringLiteral("患者番号"), 144, 72);
    label(LabelName, QStringLiteral("LabelName"), QStringLiteral("氏名"), 144, 104);
    label(LabelSex, QStringLiteral("LabelSex"), QStringLiteral("性別"), 144, 144);
    label(LabelBirth, QStringLiteral("LabelBirth"), QStringLiteral("生年月日"), 144, 176);
    label(LabelAddress, QStringLiteral("LabelAddress"), QStringLiteral("住所"), 144, 205);
    label(IDNoLabel, QStringLiteral("IDNoLabel"), QStringLiteral("99999999"), 232, 72);
    label(NameLabel, QStringLiteral("NameLabel"), QStringLiteral("カルテ　太郎"), 232, 104);
    label(SexLabel, QStringLiteral("SexLabel"), QStringLiteral("男性"), 232, 144);
    label(BirthLabel, QStringLiteral("BirthLabel"), QStringLiteral("2000.1.1"), 232, 176);
    label(AddressLabel, QStringLiteral("AddressLabel"), QStringLiteral("日本県美国市山手　"), 232, 205);
    // This order must match kRecords, because FormShow and FormClose pair the widget and the
    // settings record of item i by index.
    textItems_ = {LabelIDNo, LabelName, LabelSex, LabelBirth, LabelAddress,
                  IDNoLabel, NameLabel, SexLabel, BirthLabel, AddressLabel};
    // Defaults that apply until FormShow loads the records: each item is printed, its colour value
    // has top byte 0xFF so it shows in the page's text colour, and its charset is 128.
    print_.fill(true);
    colour_.fill(qint32(0xFF000008u));
    charset_.fill(128);

    // The QR code: one version 1-L symbol in 8-bit bytes, the control exactly
    // the symbol with its quiet zone.
    QRImage = new TQRCode(PagePanel);
    QRImage->setObjectName(QStringLiteral("QRImage"));
    // While the symbol is disabled, PaintSymbol returns at once, so none of the setters below
    // encodes or paints. The SetSymbolEnabled(true) call after them paints once with all
    // properties in place.
    QRImage->SetSymbolEnabled(false);
    QRImage->SetMatch(true);
    QRImage->SetCommentUp(QString());
    QRImage->SetCommentDown(QString());
    QRImage->SetCommentUpLoc(locLeft);
    QRImage->SetCommentDownLoc(locLeft);
    QRImage->SetTransparent(false);
    QRImage->SetMatch(true);
    QRImage->SetSymbolDebug(false);
    QRImage->SetVersion(1);
    QRImage->SetEclevel(0);
    QRImage->SetEmode(2);
    QRImage->SetMasktype(-1);
    // Two pixels per module. SetPxmag ignores any value outside 1..10.
    QRImage->SetPxmag(2);
    QRImage->SetSymbolEnabled(true);
    QRImage->move(64, 72);
    QRImage->setCursor(Qt::PointingHandCursor);
    QRImage->setToolTip(kItemHint);
    QRImage->installEventFilter(this);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));

    // The menu bar goes into the layout's menu-bar slot, so the scroll area and status bar fill
    // the rest of the dialog with no margins.
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setMenuBar(MainMenu);
    layout->addWidget(ScrollBox1);
    layout->addWidget(StatusBar1);
}

// Applies the member pointer for item to the settings object. item must be 0..9 and
// context_.settings must be non-null; FormShow and FormClose check the settings before calling.
CoverTextRecord &TPrintFormatForm::Record(int item) const
{
    return context_.settings->*kRecords[item];
}

// Loads the layout first. Without a prompts object the dialog is never run and the result is
// Rejected, so done() and FormClose do not run either.
int TPrintFormatForm::ShowModal()
{
    FormShow();
    return context_.prompts ? context_.prompts->runModal(*this) : QDialog::Rejected;
}

// adjustSize grows or shrinks the label to fit the new font. Its top-left position stays where it
// was.
void TPrintFormatForm::SetItemFont(int item, const QFont &font)
{
    QLabel *label = textItems_[item];
    label->setFont(font);
    label->adjustSize();
}

// The raw value is kept so that FormClose writes back exactly what was loaded or chosen; only the
// palette uses the converted colour.
void TPrintFormatForm::SetItemColour(int item, qint32 colour)
{
    colour_[item] = colour;
    QLabel *label = textItems_[item];
    QPalette palette = label->palette();
    if (isSystemColour(colour))
        palette.setColor(QPalette::WindowText, PagePanel->palette().color(QPalette::WindowText));
    else
        palette.setColor(QPalette::WindowText, colourOfValue(colour));
    label->setPalette(palette);
}

void TPrintFormatForm::FormShow()
{
    // Without settings nothing is loaded, and the widgets keep whatever they last showed.
    if (!context_.settings)
        return;
    const TRegistory &settings = *context_.settings;
    // A drag left half done when the window last closed must not go on.
    drags_.fill(Drag{});
    // The page is shown at the size the settings give it, in pixels.
    PagePanel->setFixedSize(settings.PageWidth, settings.PageHeight);
    // Each text item where and how its stored record says.
    for (int i = 0; i < kTextItems; ++i) {
        const CoverTextRecord &record = Record(i);
        QLabel *label = textItems_[i];
        label->move(record.x(), record.y());
        print_[i] = record.print();
        charset_[i] = record.charset();
        SetItemColour(i, record.colour());
        // The font comes last, so the label's size is fitted to the font the record gives.
        SetItemFont(i, fontOfRecord(record));
    }
    // The sample symbol as the cover sheets print it: version 1, level L,
    // 8-bit bytes, the mask chosen by the encoder, at its stored place and size.
    QRImage->SetVersion(1);
    QRImage->SetEclevel(0);
    QRImage->SetEmode(2);
    QRImage->SetMasktype(-1);
    // The symbol's position and module size are the only QR values stored in the settings; the
    // other properties are fixed by the lines above. A stored module size outside 1..10 is ignored
    // by SetPxmag, which keeps the previous one.
    QRImage->move(settings.QRCodeImage.left(), settings.QRCodeImage.top());
    QRImage->SetPxmag(settings.QRCodeImage.moduleSize());
}

// Reads position and font back from the widgets themselves, so moves made by dragging and by the
// property dialogs both land in the record. Returns without writing anything when there are no
// settings.
void TPrintFormatForm::FormClose()
{
    if (!context_.settings)
        return;
    TRegistory &settings = *context_.settings;
    for (int i = 0; i < kTextItems; ++i) {
        CoverTextRecord &record = Record(i);
        const QLabel *label = textItems_[i];
        const QFont font = label->font();
        record.setX(label->x());
        record.setY(label->y());
        record.setPrint(print_[i]);
        record.setCharset(charset_[i]);
        record.setColour(colour_[i]);
        record.setFontName(font.family());  // cut to 30 bytes by the record
        // When pointSize gives no positive value, the fractional point size is rounded instead.
        record.setFontSize(font.pointSize() > 0 ? font.pointSize() : qRound(font.pointSizeF()));
        record.setStyle(styleOfFont(font));
    }
    // Only the symbol's position and module size go back, matching what FormShow reads.
    settings.QRCodeImage.setLeft(QRImage->x());
    settings.QRCodeImage.setTop(QRImage->y());
    settings.QRCodeImage.setModuleSize(QRImage->Pxmag());
}

void TPrintFormatForm::done(int result)
{
    // Closing, however it happens, is the one moment the layout is saved.
    FormClose();
    StationDialog::done(result);
}

// Finds which item the event belongs to: 0..9 for the labels, 10 for the QR code, whose drag state
// is last in drags_. Presses, moves and releases on an item are all consumed by returning true,
// whatever the button, so the item widget never receives them. Other events, and all events on
// other widgets, go to the base filter.
bool TPrintFormatForm::eventFilter(QObject *watched, QEvent *event)
{
    int index = -1;
    for (int i = 0; i < kTextItems; ++i)
        if (watched == textItems_[i])
            index = i;
    if (watched == QRImage)
        index = kTextItems;
    if (index < 0)
        return StationDialog::eventFilter(watched, event);
    auto *item = static_cast<QWidget *>(watched);
    Drag &drag = drags_[index];
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton) {
            drag.on = true;
            // The press point is in the item's own coordinates, and only a left press starts a
            // drag.
            drag.press = mouse->position().toPoint();
        }
        return true;
    }
    case QEvent::MouseMove: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (drag.on)
            item->move(item->pos() + (mouse->position().toPoint() - drag.press));
        return true;
    }
    case QEvent::MouseButtonRelease: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton) {
            drag.on = false;
        } else if (mouse->button() == Qt::RightButton) {
            if (index == kTextItems)
                OpenQrProperty();
            else
                OpenTextProperty(index);
        }
        return true;
    }
    default:
        return StationDialog::eventFilter(watched, event);
    }
}

void TPrintFormatForm::OpenTextProperty(int item)
{
    // A call from outside with an index outside 0..9 does nothing.
    if (!context_.prompts || !context_.textProperty || item < 0 || item >= kTextItems)
        return;
    TTxtAtrForm &dialog = *context_.textProperty;
    QLabel *label = textItems_[item];
    dialog.FormShow(label->y(), label->x(), print_[item], label->font(), colour_[item]);
    context_.prompts->runModal(dialog);
    // The dialog's result is not checked: its spin edits, font, colour and check box are read back
    // however it closed. SpinEdit1 holds the top and SpinEdit2 the left, in the order FormShow
    // received them.
    label->move(dialog.SpinEdit2->value(), dialog.SpinEdit1->value());
    SetItemFont(item, dialog.Font());
    SetItemColour(item, dialog.Colour());
    print_[item] = dialog.CheckBox1->isChecked();
}

void TPrintFormatForm::OpenQrProperty()
{
    if (!context_.prompts || !context_.qrProperty)
        return;
    TQRimgAtrForm &dialog = *context_.qrProperty;
    // As for text items, the position and module size are read back without checking the dialog's
    // result.
    dialog.FormShow(QRImage->y(), QRImage->x(), QRImage->Pxmag());
    context_.prompts->runModal(dialog);
    QRImage->move(dialog.SpinEdit2->value(), dialog.SpinEdit1->value());
    // The component takes 1..10 and ignores the rest.
    QRImage->SetPxmag(dialog.SpinEdit3->value());
}

void TPrintFormatForm::PanelSetClick()
{
    if (!context_.prompts || !context_.settings || !context_.panelSettings)
        return;
    TRegistory &settings = *context_.settings;
    TPrintPanelSetForm &dialog = *context_.panelSettings;
    dialog.FormShow(settings.PageWidth, settings.PageHeight, settings.PanelDensity);
    // Only OK changes anything. The new page size and density go into the settings at once, and
    // the page widget is resized to match; the items keep their positions.
    if (context_.prompts->runModal(dialog) != QDialog::Accepted)
        return;
    settings.PageWidth = dialog.PageWidth();
    settings.PageHeight = dialog.PageHeight();
    settings.PanelDensity = dialog.Density();
    PagePanel->setFixedSize(settings.PageWidth, settings.PageHeight);
}

// Changes only the five value labels, resizing each to its new text. The captions and all
// positions stay as they are.
void TPrintFormatForm::SetValueTexts(const QString &idNo, const QString &name, const QString &sex,
                                     const QString &birth, const QString &address)
{
    const QString texts[] = {idNo, name, sex, birth, address};
    QLabel *labels[] = {IDNoLabel, NameLabel, SexLabel, BirthLabel, AddressLabel};
    for (int i = 0; i < 5; ++i) {
        labels[i]->setText(texts[i]);
        labels[i]->adjustSize();
    }
}

void TPrintFormatForm::TestDataInputClick()
{
    if (!context_.prompts || !context_.testData)
        return;
    TTestDataForm &dialog = *context_.testData;
    dialog.FormShow();
    if (context_.prompts->runModal(dialog) != QDialog::Accepted)
        return;
    SetValueTexts(dialog.Edit1->text(), dialog.Edit2->text(), dialog.Edit3->text(), dialog.Edit4->text(),
                  dialog.Edit5->text());
    // The symbol encodes the patient number that coverPatientNumber derives from the first field,
    // written in decimal. The value labels show the five fields as typed.
    QRImage->SetCode(QString::number(coverPatientNumber(dialog.Edit1->text())));
}

// Captures what is on the page at this moment: the symbol's bitmap, position and widget size, and
// for each text item its text, font, converted colour, position and print flag, in printing order.
// The print run relies on this reading the widgets, because it changes them before each page.
CoverSheet TPrintFormatForm::CurrentSheet() const
{
    CoverSheet sheet;
    sheet.qrBitmap = QRImage->Bitmap();
    sheet.qrPosition = QRImage->pos();
    sheet.qrSize = QRImage->size();
    for (int i = 0; i < kTextItems; ++i) {
        const QLabel *label = textItems_[i];
        sheet.texts.push_back({label->text(), label->font(), colourOfValue(colour_[i]), label->pos(), print_[i]});
    }
    return sheet;
}

// When the job cannot start, the message names the printer's output file if one is set and
// otherwise gives a fixed text. Without a prompts object the failure shows nothing, but false is
// still returned.
bool TPrintFormatForm::BeginJob(CoverPrintJob &job, const QPrinter &printer)
{
    if (job.Begin())
        return true;
    if (context_.prompts) {
        const QString text = printer.outputFileName().isEmpty()
                                 ? QStringLiteral("Printer selected is not valid")
                                 : cannotWriteText(printer.outputFileName());
        context_.prompts->error(this, QString(), text);
    }
    return false;
}

// Prints one page of the sheet exactly as shown, with whatever test data the labels hold. The
// printer comes from the face form; the density and scale come from the settings.
void TPrintFormatForm::TestPrintClick()
{
    if (!context_.settings || !context_.face)
        return;
    const std::unique_ptr<QPrinter> printer = makePrinter(context_.face->Printer());
    CoverPrintJob job(*printer, context_.settings->PrintDensity, coverScale(*context_.settings));
    if (!BeginJob(job, *printer))
        return;
    job.DrawSheet(CurrentSheet());
    job.End();
}

void TPrintFormatForm::PrintExecMenuClick()
{
    if (!context_.settings || !context_.face || !context_.printRange || !context_.prompts)
        return;
    // A message of the last run would read as this one's.
    StatusBar1->clearMessage();
    TFaceForm &face = *context_.face;
    const int lines = int(face.PatientList().size());
    // An empty patient list asks nothing and prints nothing.
    if (lines == 0)
        return;
    // The operator picks the lines: all of them, a range, or one.
    TPrintExecForm &range = *context_.printRange;
    // Prepare resets the choice to all lines and limits every spin edit to 1..lines.
    range.Prepare(lines);
    if (context_.prompts->runModal(range) != QDialog::Accepted)
        return;
    int first = 1;
    int last = lines;
    // The all-lines choice, and any index not handled below, keeps the range 1..lines.
    switch (range.ItemIndex()) {
    case TPrintExecForm::FromTo:
        // A range that ends before it starts prints nothing.
        if (range.EndSpin->value() < range.StartSpin->value()) {
            StatusBar1->showMessage(QStringLiteral("範囲指定に誤りがあります。"));
            return;
        }
        first = range.StartSpin->value();
        last = range.EndSpin->value();
        break;
    case TPrintExecForm::OneLine:
        first = last = range.SelectSpin->value();
        break;
    default:
        break;
    }
    first = std::clamp(first, 1, lines);
    last = std::clamp(last, 1, lines);
    // One job, one page per line in file order, so that a run is one
    // print job on the printer's queue.
    const std::unique_ptr<QPrinter> printer = makePrinter(face.Printer());
    CoverPrintJob job(*printer, context_.settings->PrintDensity, coverScale(*context_.settings));
    if (!BeginJob(job, *printer))
        return;
    // A page break is added only between sheets, so none comes before the first one. A line that
    // fails to parse adds no page.
    bool firstPage = true;
    std::vector<int> printed;
    for (int n = first; n <= last; ++n) {
        // The face form's CSV parser is shared, and each line is parsed again here.
        TCsvLine &line = face.CsvLine();
        // Every line passed the check when the list was loaded; one that does
        // not parse now is not printed with another patient's fields.
        if (line.Parse(face.PatientList()[n - 1]) != 0)
            continue;
        // The labels and symbol are overwritten with this patient's data before CurrentSheet reads
        // them. After the run the page still shows the last patient printed.
        SetValueTexts(line.IdNo(), line.Name(), line.Sex(), line.Birth(), line.Address());
        QRImage->SetCode(QString::number(coverPatientNumber(line.IdNo())));
        if (!firstPage)
            job.NewPage();
        firstPage = false;
        job.DrawSheet(CurrentSheet());
        // A patient number of 0 is left out of the printed list, although that patient's page was
        // printed.
        if (const int patient = coverPatientNumber(line.IdNo()))
            printed.push_back(patient);
    }
    job.End();
    // The stack scanned from these covers is checked against them later,
    // in 一括保存 or by the command, whether or not this session lasts.
    if (!context_.stationDir.isEmpty() && !writePrintedList(context_.stationDir, printed))
        StatusBar1->showMessage(QStringLiteral("印刷した表紙の患者一覧を保存できません：") + printedListPath(context_.stationDir));
}

} // namespace vexa
