// Where a page lands on a PDF page, and at what scale its JPEG is decoded.
#include "pageimage/jpegcodec.h"
#include "pageimage/pagebitmap.h"

#include <gtest/gtest.h>

using namespace vexa::pageimage;

namespace {

const QSize kDefaultContent(634, 934); // the 700 x 1000 page less 33 on every side

} // namespace

TEST(PdfPlacement, StretchAndFitSizes)
{
    struct Case {
        QSize source;
        QSize content;
        bool stretch;
        QSize placed;
    } cases[] = {
        // The float factor leaves the width one pixel short of 634.
        {{2480, 3508}, kDefaultContent, true, {633, 896}},
        // Smaller images are enlarged.
        {{200, 100}, kDefaultContent, true, {634, 317}},
        // A tall image fits the height.
        {{100, 1000}, kDefaultContent, true, {93, 934}},
        // Equal ratios take the height branch.
        {{1268, 1868}, kDefaultContent, true, {634, 934}},
        // A one-pixel line still gets one row.
        {{10000, 1}, kDefaultContent, true, {634, 1}},
        // Without stretch a page that fits keeps its size, and one that does
        // not is scaled down whole by the same factor as a stretched one,
        // never cut and never enlarged.
        {{200, 100}, kDefaultContent, false, {200, 100}},
        {{634, 934}, kDefaultContent, false, {634, 934}},
        {{2480, 3508}, kDefaultContent, false, {633, 896}},
        {{7016, 9921}, kDefaultContent, false, {634, 896}},
        {{700, 50}, kDefaultContent, false, {633, 45}},
        {{600, 1000}, kDefaultContent, false, {560, 934}},
        {{1, 10000}, kDefaultContent, false, {1, 934}},
        // A wide page.
        {{2480, 3508}, {834, 934}, true, {660, 934}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.source.width() << "x" << c.source.height()
                                        << (c.stretch ? " stretched" : " fitted"));
        EXPECT_EQ(placedSize(c.source, c.content, c.stretch), c.placed);
    }
}

TEST(PdfPlacement, JpegDecodeSizeIsTheSmallestScaleThatCoversThePlacedSize)
{
    // 1/4 would give 620 x 877, short of 633 x 896; 3/8 covers it.
    EXPECT_EQ(jpegDecodeSize({2480, 3508}, {633, 896}), QSize(930, 1316));
    EXPECT_EQ(jpegDecodeSize({8000, 8000}, {634, 634}), QSize(1000, 1000));
    // Nothing smaller covers a placed size at or above the full size.
    EXPECT_EQ(jpegDecodeSize({200, 100}, {634, 317}), QSize(200, 100));
    EXPECT_EQ(jpegDecodeSize({1000, 1000}, {900, 900}), QSize(1000, 1000));
}
