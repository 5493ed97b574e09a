#include "qrdecode/qrdecode.h"

#include "text/cp932.h"

namespace vexa {

TQRDecode::TQRDecode() = default;

void TQRDecode::SetFuzzy(int fuzzy)
{
    if (fuzzy < 0 || fuzzy > 3)
        return;
    fuzzy_ = fuzzy;
    decorder_.ImageReader().FinderPattern().SetGroupingFactor(TFinderPattern::DefaultGroupingFactor + fuzzy);
}

QString TQRDecode::DecodedText() const { return text::fromCp932(decodedBytes_); }

bool TQRDecode::Finish(QrDecodeStatus code, const QByteArray &bytes, const QString &message)
{
    result_.code = code;
    result_.bytes = bytes;
    result_.message = message;
    result_.corners = {};
    if (code == QrDecodeStatus::Success) {
        decodedBytes_ = bytes;
        const TImageReader &reader = decorder_.ImageReader();
        const double n = reader.moduleCount;
        result_.corners = {reader.mapping.Map(0, 0), reader.mapping.Map(n, 0), reader.mapping.Map(n, n),
                           reader.mapping.Map(0, n)};
    }
    return code == QrDecodeStatus::Success;
}

bool TQRDecode::Decode(const QrPixelView &frame)
{
    binary_.Resize(0, 0);
    if (!TFrontImage::Greyscale(frame, grey_))
        return Finish(QrDecodeStatus::InternalFault, {}, {});
    if (grey_.Width() < 4 || grey_.Height() < 4) {
        grey_.Resize(0, 0);
        return Finish(QrDecodeStatus::NoFinderPatterns, {},
                      TDecorder::MessageOf(int(QrDecodeStatus::NoFinderPatterns)));
    }
    // First with thresholds from each pixel's neighbourhood; what that
    // cannot read is tried again with one threshold per area of the frame,
    // which holds up where the neighbourhood has too little to go by. The
    // first pass's reason is reported.
    QByteArray text;
    front_.BinariseLocal(grey_, binary_);
    QrDecodeStatus code = decorder_.Decode(binary_, text);
    QString message = decorder_.Message();
    if (code != QrDecodeStatus::Success) {
        TPlaneBoolean second;
        front_.Binarise(grey_, second);
        QByteArray secondText;
        if (decorder_.Decode(second, secondText) == QrDecodeStatus::Success) {
            binary_ = std::move(second);
            code = QrDecodeStatus::Success;
            text = secondText;
            message.clear();
        }
    }
    grey_.Resize(0, 0);
    return Finish(code, code == QrDecodeStatus::Success ? text : QByteArray(), message);
}

} // namespace vexa
