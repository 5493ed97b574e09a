#pragma once
// Smooth scaling of a page image, for the thumbnails and the PDF's stretched
// pages alike. Qt scales a 1-bit picture back into 1 bit, dithering the greys
// it averaged into dots: thin strokes of a black-and-white scan break up and
// a page of one colour turns into noise. Such a page is scaled through full
// colour instead; every other picture goes to Qt as it is.
#include <QImage>
#include <QSize>

namespace vexa {

QImage scaledPage(const QImage &source, QSize size);

} // namespace vexa
