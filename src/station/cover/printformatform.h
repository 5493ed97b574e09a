#pragma once
// "表紙印刷": the cover layout. One sheet shown as a page of panel dots with
// eleven items the operator drags with the left button and sets up with the
// right one: five captions, five patient values and the QR code. The layout
// comes from the settings each time the window is shown and goes back into
// them when it closes. From here the test page and the print run start.
#include "cover/covercontext.h"
#include "cover/coverprint.h"
#include "ui/stationdialog.h"

#include <array>

class QAction;
class QLabel;
class QMenuBar;
class QScrollArea;
class QStatusBar;

namespace vexa {

class TQRCode;

class TPrintFormatForm : public StationDialog {
    Q_OBJECT
public:
    static constexpr int kTextItems = 10;

    explicit TPrintFormatForm(QWidget *parent = nullptr);
    void Attach(const CoverContext &context) { context_ = context; }

    // Shows the window modally (the caller has set PrintExecMenu).
    int ShowModal();
    // Loads the layout from the settings.
    void FormShow();
    // Writes the layout into the settings.
    void FormClose();

    void PrintExecMenuClick();
    void PanelSetClick();
    void TestDataInputClick();
    void TestPrintClick();

    // The property dialogs of an item (opened by a right click).
    void OpenTextProperty(int item);
    void OpenQrProperty();

    // The ten text items in printing order: five captions, five values.
    const std::array<QLabel *, kTextItems> &TextItems() const { return textItems_; }
    bool PrintFlag(int item) const { return print_[item]; }
    qint32 ItemColour(int item) const { return colour_[item]; }
    void SetPrintFlag(int item, bool on) { print_[item] = on; }
    // The sheet as it stands, for the printer.
    CoverSheet CurrentSheet() const;

    QMenuBar *MainMenu = nullptr;
    QAction *PrintExecMenu = nullptr, *PanelSet = nullptr, *TestDataInput = nullptr, *TestPrint = nullptr;
    QScrollArea *ScrollBox1 = nullptr;
    QWidget *PagePanel = nullptr;
    QLabel *LabelIDNo = nullptr, *LabelName = nullptr, *LabelSex = nullptr, *LabelBirth = nullptr,
           *LabelAddress = nullptr;
    QLabel *IDNoLabel = nullptr, *NameLabel = nullptr, *SexLabel = nullptr, *BirthLabel = nullptr,
           *AddressLabel = nullptr;
    TQRCode *QRImage = nullptr;
    QStatusBar *StatusBar1 = nullptr;

public slots:
    void done(int result) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The text item's record in the settings.
    CoverTextRecord &Record(int item) const;
    void SetValueTexts(const QString &idNo, const QString &name, const QString &sex, const QString &birth,
                       const QString &address);
    void SetItemFont(int item, const QFont &font);
    void SetItemColour(int item, qint32 colour);
    // Starts a print job; shows the failure and returns false when the
    // printer cannot be started.
    bool BeginJob(CoverPrintJob &job, const QPrinter &printer);

    struct Drag {
        bool on = false;
        QPoint press;
    };
    CoverContext context_;
    std::array<QLabel *, kTextItems> textItems_{};
    std::array<bool, kTextItems> print_{};
    std::array<qint32, kTextItems> colour_{};
    std::array<std::uint8_t, kTextItems> charset_{};
    std::array<Drag, kTextItems + 1> drags_{};  // the QR code last
};

} // namespace vexa
