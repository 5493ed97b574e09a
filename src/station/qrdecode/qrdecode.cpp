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

bool TQRDecode::Finish(QrCode code, const QByteArray &bytes, const QString &message)
{
    result_.code = code;
    result_.bytes = bytes;
    result_.message = message;
    if (code == QrCode::Success)
        decodedBytes_ = bytes;
    return code == QrCode::Success;
}

bool TQRDecode::Decode(const QrPixelView &frame)
{
    binary_.Resize(0, 0);
    if (!TFrontImage::Greyscale(frame, grey_))
        return Finish(QrCode::InternalFault, {}, {});
    const bool binarised = front_.Binarise(grey_, binary_);
    grey_.Resize(0, 0);
    if (!binarised)
        return Finish(QrCode::NoFinderPatterns, {}, TDecorder::MessageOf(int(QrCode::NoFinderPatterns)));
    QByteArray text;
    const QrCode code = decorder_.Decode(binary_, text);
    return Finish(code, code == QrCode::Success ? text : QByteArray(), decorder_.Message());
}

} // namespace vexa
