#include "qrdecode/decorder.h"

#include "qrdecode/datablockreader.h"
#include "qrdecode/qrtables.h"

namespace vexa {

QString TDecorder::MessageOf(int code)
{
    switch (code) {
    case 1:
        return QStringLiteral("位置検出パターンがみつかりません。");
    case 2:
        return QStringLiteral("サポートしていない型番です。");
    case 3:
        return QStringLiteral("セルの読み込みでエラーが発生しました。");
    case 4:
        return QStringLiteral("位置検出パターンが見つかりません。");
    case 5:
        // The cells were sampled but do not read as a consistent symbol.
        return QStringLiteral("セルの読み込みでエラーが発生しました。");
    default:
        return QString();
    }
}

void TDecorder::SetErrorCode(int code)
{
    if (code >= 0 && code <= 10)
        errorCode_ = code;
}

void TDecorder::Fail(QrDecodeStatus code)
{
    SetErrorCode(static_cast<int>(code));
    message_ = MessageOf(static_cast<int>(code));
}

std::vector<TIntegers> TDecorder::SplitBlocks(const TIntegers &codewords, int blockCount, int ecPerBlock)
{
    std::vector<TIntegers> result;
    const int total = static_cast<int>(codewords.size());
    if (blockCount <= 0)
        return result;
    if (blockCount == 1) {
        result.push_back(codewords);
        return result;
    }
    const int shortLength = total / blockCount;
    const int longBlocks = total % blockCount;
    const int shortBlocks = blockCount - longBlocks;
    const int dataInShort = shortLength - ecPerBlock;
    for (int i = 0; i < blockCount; ++i) {
        const bool isLong = i >= shortBlocks;
        const int length = shortLength + (isLong ? 1 : 0);
        TIntegers block;
        block.reserve(length);
        for (int j = 0; j < length; ++j) {
            int index = j * blockCount + i;
            if (longBlocks > 0 && j >= dataInShort)
                index += isLong ? -shortBlocks : longBlocks;
            block.push_back(index >= 0 && index < total ? codewords[index] : 0);
        }
        result.push_back(block);
    }
    return result;
}

QrDecodeStatus TDecorder::DecodeMatrix(const TPlaneBoolean &matrix, QByteArray &text)
{
    text.clear();
    codewords.clear();
    dataCodewords.clear();
    dataCodewordCount = 0;
    blocks.clear();
    if (!symbol.Load(matrix)) {
        Fail(QrDecodeStatus::UnsupportedVersion);
        return QrDecodeStatus::UnsupportedVersion;
    }
    symbol.ReadFormatInformation();
    symbol.Unmask();
    codewords = symbol.ReadCodewords();

    const qrtables::ErrorCorrection ec = qrtables::ErrorCorrectionOf(symbol.version, symbol.level);
    const int total = static_cast<int>(codewords.size());
    const int ecPerBlock = ec.codewords / ec.blocks;
    dataCodewordCount = total - ec.codewords;
    blocks = SplitBlocks(codewords, ec.blocks, ecPerBlock);
    bool consistent = true;
    for (TIntegers &block : blocks) {
        reedSolomon_.Correct(block);
        // Correction works from four syndromes only; a block it could not
        // mend (or mended wrongly) would otherwise yield wrong text, such as
        // a wrong patient number, reported as a success.
        consistent = consistent && reedSolomon_.Consistent(block, ecPerBlock);
    }
    if (!consistent) {
        Fail(QrDecodeStatus::UncorrectableData);
        return QrDecodeStatus::UncorrectableData;
    }
    // Only the data codewords go to the parser, so a stream that fills the
    // data capacity without a terminator ends there instead of running on
    // into the error correction codewords.
    for (const TIntegers &block : blocks) {
        const int data = static_cast<int>(block.size()) - ecPerBlock;
        for (int j = 0; j < data; ++j)
            dataCodewords.push_back(block[j]);
    }
    TDataBlockReader parser(dataCodewords, symbol.version);
    text = parser.Parse();
    return QrDecodeStatus::Success;
}

QrDecodeStatus TDecorder::Decode(const TPlaneBoolean &plane, QByteArray &text)
{
    text.clear();
    message_.clear();
    errorCode_ = 0;
    const QrDecodeStatus located = reader_.Locate(plane);
    if (located == QrDecodeStatus::InternalFault)
        return located;
    if (located != QrDecodeStatus::Success) {
        Fail(located);
        return located;
    }
    // The version follows from the finders' distance in modules, which a
    // blurred or noisy scan can put one version off: the neighbours are
    // tried after it. A wrong version cannot pass the error correction, so
    // the failure reported is the one at the version located.
    const int locatedVersion = reader_.version;
    QrDecodeStatus first = QrDecodeStatus::Success;
    for (const int v : {locatedVersion, locatedVersion - 1, locatedVersion + 1}) {
        if (v < 1 || v > 6)
            continue;
        QrDecodeStatus code = reader_.Sample(plane, v);
        if (code == QrDecodeStatus::Success)
            code = DecodeMatrix(reader_.matrix, text);
        if (code == QrDecodeStatus::Success) {
            message_.clear();
            errorCode_ = 0;
            return code;
        }
        if (first == QrDecodeStatus::Success)
            first = code;
    }
    text.clear();
    Fail(first);
    return first;
}

} // namespace vexa
