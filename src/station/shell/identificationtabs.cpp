// The main window's two identification tabs: the patient-check tab, which
// shows the first two pages and takes the patient number from the QR code in
// the QR frame (or anywhere on the first page) or from the first page's file
// name, and the QR-frame tab, where the operator drags the frame over the
// first page at full size and sees where a page search found the code.
#include "shell/mainform.h"

#include "dicom/dicomimage.h"
#include "pageimage/pageimage.h"
#include "qrdecode/qrdecode.h"
#include "qrdecode/qrdecodeimage.h"
#include "qrdecode/qrreader.h"
#include "settings/registory.h"
#include "shell/identification.h"
#include "shell/qrframeview.h"
#include "text/cp932.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QTabWidget>

namespace vexa {

namespace {
// Shows the frame's outline as it stands now over the page picture.
void showOutline(QLabel *image3, const QRFrame &frame)
{
    if (auto *view = dynamic_cast<QRFrameView *>(image3))
        view->setOutline(frame.Outline());
}

// The decoded text into the number box when it reads as a whole number;
// whichever engine read the code, the number is checked the same way.
void takePatientNumber(TMainForm &form, const QByteArray &decoded)
{
    if (const auto number = patientNumberFromDecodedText(text::fromCp932(decoded)))
        form.IdEdit->setText(*number);
    else
        form.showMessage(identificationText(IdMessage::QRCodeNotNumber));
}
} // namespace

void TMainForm::setUpIdentificationTabs()
{
    qrFrame_ = std::make_unique<QRFrame>();
    qrDecode_ = std::make_unique<TQRDecode>();
    // The two pages are stretched over their halves of the tab.
    Image1->setScaledContents(true);
    Image2->setScaledContents(true);
    new ResizeHook(TabSheet1, [this] { TabSheet1Resize(); });
    if (auto *view = dynamic_cast<QRFrameView *>(Image3)) {
        view->onMouseDown = [this](int x, int y) { Image3MouseDown(x, y); };
        view->onMouseMove = [this](int x, int y) { Image3MouseMove(x, y); };
        view->onMouseUp = [this](int x, int y) { Image3MouseUp(x, y); };
    }
}

void TMainForm::ApplyQRFrameTabRule()
{
    const int frameTab = PageControl1->indexOf(TabSheet3);
    if (settings_->IdNoGet != 0) {
        QRCodeUse->setEnabled(false);
        PageControl1->setTabVisible(frameTab, false);
    } else {
        QRCodeUse->setEnabled(true);
        PageControl1->setTabVisible(frameTab, QRCodeUse->isChecked());
    }
}

bool TMainForm::readCheckPage(const APageList &page, QImage &into)
{
    const QString path = resolvePageFile(page, settings_->ScannerDir);
    if (isDicomFile(path)) {
        // The DICOM reader shows its own messages.
        if (!ReadDicomPage(path))
            return false;
        into = dicom_->Bitmap();
        dicom_->ReleaseBitmap();
        // A file the reader could not render has been reported by the reader;
        // there is no page to show or to read a number from.
        return !into.isNull();
    }
    PageImage read = readPageImage(path, page.pageInFile);
    if (read.status != PageReadStatus::Ok) {
        showMessage(identificationText(pageReadMessage(read.status)));
        return false;
    }
    into = std::move(read.image);
    return true;
}

void TMainForm::ShowPatientCheck()
{
    clearMessage();
    if (pages().empty())
        return;
    if (!readCheckPage(pages()[0], firstPageBitmap_))
        return;
    Image1->setPixmap(QPixmap::fromImage(firstPageBitmap_));
    qrFrame_->SetPageShown();
    if (pages().size() > 1) {
        QImage second;
        if (!readCheckPage(pages()[1], second))
            return;
        Image2->setVisible(true);
        Image2->setPixmap(QPixmap::fromImage(second));
    } else {
        Image2->setVisible(false);
    }
    switch (settings_->IdNoGet) {
    case 0: ReadPatientNumberFromQR(); break;
    case 1: ReadPatientNumberFromFileName(); break;
    default: break; // typed by the operator
    }
}

void TMainForm::ShowQRFrameTab()
{
    if (pages().empty())
        return;
    // The frame is drawn on the page as the general image reader reads it; a
    // DICOM first page cannot be framed: that reader refuses it.
    const QString file = resolvePageFile(pages()[0], settings_->ScannerDir);
    PageImage read = readPageImage(file, pages()[0].pageInFile);
    if (read.status != PageReadStatus::Ok) {
        showMessage(identificationText(pageReadMessage(read.status)));
        return;
    }
    firstPageBitmap_ = std::move(read.image);
    qrFrame_->SetPageShown();
    if (auto *view = dynamic_cast<QRFrameView *>(Image3))
        view->setPage(firstPageBitmap_);
    qrFrame_->PictureReplaced();
    showOutline(Image3, *qrFrame_);
    // Where a search of this page found the code, or else the stored frame,
    // which applies to every first page of the same layout.
    if (const std::optional<QRFrameRect> found = qrFrame_->FoundOn(file)) {
        qrFrame_->DrawFoundOutline(*found);
        showOutline(Image3, *qrFrame_);
    } else if (qrFrame_->Valid()) {
        DrawQRFrame();
    }
}

void TMainForm::DrawQRFrame()
{
    qrFrame_->DrawOutline();
    showOutline(Image3, *qrFrame_);
}

void TMainForm::Image3MouseDown(int x, int y)
{
    clearMessage();
    const IdMessage message = qrFrame_->MouseDown(x, y);
    if (message != IdMessage::None)
        showMessage(identificationText(message));
    showOutline(Image3, *qrFrame_);
}

void TMainForm::Image3MouseMove(int x, int y)
{
    qrFrame_->MouseMove(x, y);
    showOutline(Image3, *qrFrame_);
}

void TMainForm::Image3MouseUp(int x, int y)
{
    const IdMessage message = qrFrame_->MouseUp(x, y);
    if (message != IdMessage::None)
        showMessage(identificationText(message));
    showOutline(Image3, *qrFrame_);
}

bool TMainForm::CutQRFrame()
{
    return cutQRFrame(firstPageBitmap_, qrFrame_->Rect(), frameBitmap_);
}

void TMainForm::ReadPatientNumberFromQR()
{
    QrSymbolReader reader(*qrDecode_);
    const QString page = pages().empty() ? QString() : resolvePageFile(pages()[0], settings_->ScannerDir);
    qrFrame_->SetFound(page, std::nullopt);
    // The operator's frame first: it picks one code where a page holds
    // several. What it cannot give is said only when the page holds no
    // readable code either.
    QString failure;
    if (!qrFrame_->Valid()) {
        failure = identificationText(IdMessage::NoFrame);
    } else if (!CutQRFrame()) {
        failure = identificationText(IdMessage::FrameOutsidePage);
    } else {
        QImage holder;
        const QrReading inFrame = reader.ReadFrame(PixelViewOf(frameBitmap_, holder));
        if (inFrame.Ok()) {
            takePatientNumber(*this, inFrame.bytes);
            return;
        }
        // Empty when the decoder stopped on an internal fault.
        failure = inFrame.ours.message;
    }
    QImage holder;
    const QrReading onPage = reader.SearchPage(PixelViewOf(firstPageBitmap_, holder));
    if (!onPage.Ok()) {
        showMessage(failure);
        return;
    }
    qrFrame_->SetFound(page, foundSymbolRect(onPage.corners, firstPageBitmap_.width(), firstPageBitmap_.height()));
    takePatientNumber(*this, onPage.bytes);
}

void TMainForm::ReadPatientNumberFromFileName()
{
    if (pages().empty())
        return;
    if (const auto number = patientNumberFromFileName(pages()[0].file, settings_->IdNoPosition))
        IdEdit->setText(*number);
    else
        showMessage(identificationText(IdMessage::FileNameNotNumber));
}

void TMainForm::TabSheet1Resize()
{
    const CheckTabGeometry geometry = checkTabLayout(TabSheet1->width(), TabSheet1->height());
    Image1->setGeometry(geometry.image1);
    Image2->setGeometry(geometry.image2);
}

} // namespace vexa
