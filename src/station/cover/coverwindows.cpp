#include "cover/coverwindows.h"

namespace vexa {

TFaceForm::TFaceForm(QWidget *parent) : StationDialog(QStringLiteral("TFaceForm"), QStringLiteral("表紙の作成"), parent) {}

TPrintFormatForm::TPrintFormatForm(QWidget *parent) : StationDialog(QStringLiteral("TPrintFormatForm"), QStringLiteral("表紙印刷"), parent) {}

TTxtAtrForm::TTxtAtrForm(QWidget *parent) : StationDialog(QStringLiteral("TTxtAtrForm"), QStringLiteral("文字のプロパティ"), parent) {}

TQRimgAtrForm::TQRimgAtrForm(QWidget *parent) : StationDialog(QStringLiteral("TQRimgAtrForm"), QStringLiteral("ＱＲコードプロパティ"), parent) {}

TPrintSetForm::TPrintSetForm(QWidget *parent) : StationDialog(QStringLiteral("TPrintSetForm"), QStringLiteral("プリンタ印字密度設定"), parent) {}

TPrintPanelSetForm::TPrintPanelSetForm(QWidget *parent) : StationDialog(QStringLiteral("TPrintPanelSetForm"), QStringLiteral("表示パネル設定"), parent) {}

TPrintExecForm::TPrintExecForm(QWidget *parent) : StationDialog(QStringLiteral("TPrintExecForm"), QStringLiteral("プリントの実行"), parent) {}

TTestDataForm::TTestDataForm(QWidget *parent) : StationDialog(QStringLiteral("TTestDataForm"), QStringLiteral("テストデータの入力"), parent) {}

} // namespace vexa
