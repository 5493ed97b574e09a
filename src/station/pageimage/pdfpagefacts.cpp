/*
 * Reads one PDF page through qpdf and decides whether the page is nothing but one plain JPEG drawn
 * upright over the whole crop box; only then are the stream's stored bytes returned. Either way it
 * reports the crop box width and the widest image width, which the page reader uses to pick a
 * resolution. OneDrawing follows the content stream as parser callbacks, tracking the
 * transformation matrix through q, Q and cm and recording the single Do, and isPlainJpegImage
 * judges the image dictionary. readPdfPageFacts runs these checks in order and returns at the
 * first that fails, with whatever facts were set by then.
 */
#include "pageimage/pdfpagefacts.h"

#include "pageimage/jpegcodec.h"
#include "pageimage/pagelimits.h"

#include <QFile>

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <algorithm>
#include <cmath>
#include <exception>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vexa {

namespace {

// A PDF matrix [a b c d e f].
struct Matrix {
    // Defaults to the identity, so the walk starts untransformed.
    double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;

    // This matrix applied first, then other (the way cm concatenates).
    Matrix then(const Matrix &o) const
    {
        // Row-vector composition as in PDF: with this a=d=2 and o having e=10, the result has
        // a=d=2, e=10, so x maps to 2x+10, scaled first and then moved.
        return {a * o.a + b * o.c, a * o.b + b * o.d, c * o.a + d * o.c,
                c * o.b + d * o.d, e * o.a + f * o.c + o.e, e * o.b + f * o.d + o.f};
    }
};

// Walks a page's content and notes whether it does nothing but draw one
// XObject (q, Q and cm around a single Do), and where.
class OneDrawing : public QPDFObjectHandle::ParserCallbacks {
public:
    // Operands pile up until their operator arrives and are consumed by it.
    void handleObject(QPDFObjectHandle object) override
    {
        if (!object.isOperator()) {
            // No operator of the allowed ones takes more than six operands.
            if (operands_.size() < 8)
                operands_.push_back(object);
            else
                other = true;
            return;
        }
        const std::string op = object.getOperatorValue();
        if (op == "q") {
            // Nesting deeper than 64 counts as other, which bounds the saved stack.
            if (saved_.size() >= 64)
                other = true;
            else
                saved_.push_back(ctm_);
        } else if (op == "Q") {
            // A Q without a matching q is not the simple form.
            if (saved_.empty()) {
                other = true;
            } else {
                ctm_ = saved_.back();
                saved_.pop_back();
            }
        } else if (op == "cm") {
            // The operand matrix is applied before the current one, giving new CTM = m × CTM.
            std::optional<Matrix> m = matrixOf(operands_);
            if (m)
                ctm_ = m->then(ctm_);
            else
                other = true;
        } else if (op == "Do" && operands_.size() == 1 && operands_[0].isName()) {
            // A second Do overwrites name and placed, but draws then exceeds one and the page is
            // refused.
            ++draws;
            name = operands_[0].getName();
            placed = ctm_;
        } else {
            // Anything else paints, or changes what is painted.
            other = true;
        }
        // Cleared after every operator so operands never carry over to the next one.
        operands_.clear();
    }
    void handleEOF() override {}

    bool other = false;
    int draws = 0;
    std::string name;
    Matrix placed;

private:
    // Exactly six finite numbers; NaN or infinity fails so the placement tests never compare
    // against nonsense.
    static std::optional<Matrix> matrixOf(std::vector<QPDFObjectHandle> &operands)
    {
        if (operands.size() != 6)
            return std::nullopt;
        double v[6];
        for (size_t i = 0; i < 6; ++i) {
            if (!operands[i].isNumber())
                return std::nullopt;
            v[i] = operands[i].getNumericValue();
            if (!std::isfinite(v[i]))
                return std::nullopt;
        }
        return Matrix{v[0], v[1], v[2], v[3], v[4], v[5]};
    }

    Matrix ctm_;
    std::vector<Matrix> saved_;
    std::vector<QPDFObjectHandle> operands_;
};

bool isName(QPDFObjectHandle object, const char *name)
{
    return object.isName() && object.getName() == name;
}

// An image stream the chart can hold as it is: a plain 8-bit grey or RGB
// JPEG, without masks, decode ranges or other filters.
bool isPlainJpegImage(QPDFObjectHandle image)
{
    QPDFObjectHandle dict = image.getDict();
    QPDFObjectHandle filter = dict.getKey("/Filter");
    // A filter array is accepted only with DCTDecode alone, so the stored bytes are the JPEG and
    // nothing else.
    const bool dct = isName(filter, "/DCTDecode")
                     || (filter.isArray() && filter.getArrayNItems() == 1 && isName(filter.getArrayItem(0), "/DCTDecode"));
    if (!dct)
        return false;
    // Any of these keys changes how the bytes become pixels.
    for (const char *key : {"/DecodeParms", "/Mask", "/SMask", "/Decode", "/SMaskInData"}) {
        if (!dict.getKey(key).isNull())
            return false;
    }
    QPDFObjectHandle mask = dict.getKey("/ImageMask");
    if (mask.isBool() && mask.getBoolValue())
        return false;
    QPDFObjectHandle bits = dict.getKey("/BitsPerComponent");
    if (!bits.isInteger() || bits.getIntValue() != 8)
        return false;
    QPDFObjectHandle space = dict.getKey("/ColorSpace");
    // Other colour spaces, such as indexed, ICC-based or CMYK, are refused.
    return isName(space, "/DeviceGray") || isName(space, "/DeviceRGB");
}

} // namespace

PdfPageFacts readPdfPageFacts(const QString &path, int index)
{
    PdfPageFacts facts;
    try {
        QPDF pdf;
        // Warnings about a damaged file are not printed; failures still arrive as exceptions.
        pdf.setSuppressWarnings(true);
        pdf.processFile(QFile::encodeName(path).constData());
        if (pdf.isEncrypted())
            return facts;
        std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(pdf).getAllPages();
        if (index < 0 || size_t(index) >= pages.size())
            return facts;
        QPDFPageObjectHelper &page = pages[size_t(index)];
        // The width comes from the unrotated crop box, the visible page.
        const QPDFObjectHandle::Rectangle box = page.getCropBox().getArrayAsRectangle();
        facts.boxWidth = box.urx - box.llx;

        std::map<std::string, QPDFObjectHandle> images = page.getImages();
        for (auto &[name, image] : images) {
            QPDFObjectHandle width = image.getDict().getKey("/Width");
            if (width.isInteger())
                facts.widestImage = std::max<qint64>(facts.widestImage, std::clamp<long long>(width.getIntValue(), 0, 1 << 30));
        }
        // widestImage is already set here, so a refused page still reports it.
        if (images.size() != 1 || !isPlainJpegImage(images.begin()->second))
            return facts;
        QPDFObjectHandle rotate = page.getAttribute("/Rotate", false);
        // A multiple of 360 counts as no rotation: 0, 360 and -720 pass, 90 does not.
        if (rotate.isInteger() && rotate.getIntValue() % 360 != 0)
            return facts;
        QPDFObjectHandle annotations = page.getObjectHandle().getKey("/Annots");
        // Annotations would be drawn over the image, so the stored JPEG alone would not be the
        // page.
        if (annotations.isArray() && annotations.getArrayNItems() > 0)
            return facts;

        OneDrawing walk;
        page.parseContents(&walk);
        // The drawn name must be the resource key of the one image, not some other XObject.
        if (walk.other || walk.draws != 1 || walk.name != images.begin()->first)
            return facts;
        // The image's unit square must cover the visible page, upright.
        const Matrix &m = walk.placed;
        // For a 612 × 792 point box the tolerance is 0.005 × 792 = 3.96 points; a small box still
        // gets one point.
        const double tolerance = std::max(1.0, 0.005 * std::max(box.urx - box.llx, box.ury - box.lly));
        const auto near = [tolerance](double x, double y) { return std::abs(x - y) <= tolerance; };
        // b and c near zero exclude rotation and skew, positive a and d exclude mirroring, and the
        // unit square's image, from (e, f) to (e+a, f+d), must match the box corners.
        if (std::abs(m.b) > 1e-6 || std::abs(m.c) > 1e-6 || m.a <= 0 || m.d <= 0 || !near(m.e, box.llx)
            || !near(m.e + m.a, box.urx) || !near(m.f, box.lly) || !near(m.f + m.d, box.ury))
            return facts;

        QPDFObjectHandle image = images.begin()->second;
        QPDFObjectHandle length = image.getDict().getKey("/Length");
        // The declared length is checked first, so an oversized stream is refused before it is
        // read.
        if (!length.isInteger() || length.getIntValue() <= 0 || length.getIntValue() > kMaxJpegFileBytes)
            return facts;
        const std::shared_ptr<Buffer> raw = image.getRawStreamData();
        if (!raw || raw->getSize() == 0 || qint64(raw->getSize()) > kMaxJpegFileBytes)
            return facts;
        QByteArray jpeg(reinterpret_cast<const char *>(raw->getBuffer()), qsizetype(raw->getSize()));
        // The stream must be the JPEG the dictionary says it is.
        const std::optional<pageimage::JpegHeader> header = pageimage::readJpegHeader(jpeg);
        QPDFObjectHandle dict = image.getDict();
        // The header must agree with the dictionary: not CMYK, the same size, and grey exactly
        // when the colour space is DeviceGray.
        if (!header || header->cmyk || !dict.getKey("/Width").isInteger() || !dict.getKey("/Height").isInteger()
            || header->size != QSize(int(dict.getKey("/Width").getIntValue()), int(dict.getKey("/Height").getIntValue()))
            || header->grey != isName(dict.getKey("/ColorSpace"), "/DeviceGray"))
            return facts;
        // The only place jpeg is set, after every check has passed.
        facts.jpeg = std::move(jpeg);
    } catch (const std::exception &) {
        // A file qpdf cannot make sense of has no page taken as it is;
        // poppler decides whether it can be drawn.
    }
    return facts;
}

} // namespace vexa
