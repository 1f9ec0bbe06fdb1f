/*
 * Picks, by the decoded picture's format, how to read a raw pixel and turn it into a colour, then
 * hands the picture to the passes of CompactPixels. It first tries two colours at one bit per
 * pixel, then, for 32-bit pictures, counts up to 256 colours and makes an 8-bit indexed copy. When
 * a step fails, the decoded picture comes back unchanged.
 */
#include "CompactImage.h"

#include "CompactPixels.h"

namespace CompactImage {

namespace {

using namespace CompactPixels;

// Copies the resolution, device pixel ratio and offset so the compact picture scales and lays out
// like the decoded one. A null picture, whose allocation failed, is returned before any of these
// are set.
QImage sameFrame(const QImage &from, QImage::Format format)
{
    QImage to(from.size(), format);
    if (to.isNull())
        return to;
    to.setDotsPerMeterX(from.dotsPerMeterX());
    to.setDotsPerMeterY(from.dotsPerMeterY());
    to.setDevicePixelRatio(from.devicePixelRatio());
    to.setOffset(from.offset());
    return to;
}

template<typename Reader, typename ColourOf>
QImage compacted(const QImage &decoded, ColourOf colourOf)
{
    const auto rowAt = [&decoded](int y) {
        return decoded.constScanLine(y);
    };
    QImage mono = sameFrame(decoded, QImage::Format_Mono);
    if (!mono.isNull() && packTwoColours<Reader>(mono, rowAt, colourOf))
        return mono;
    // An 8-bit picture that is not two colours is already as small as these passes can make it.
    if (decoded.format() == QImage::Format_Indexed8) // kept as it is
        return decoded;
    Palette palette;
    if (!learnColours<Reader>(decoded.size(), rowAt, colourOf, palette))
        return decoded;
    QImage indexed = sameFrame(decoded, QImage::Format_Indexed8);
    if (indexed.isNull())
        return decoded;
    packIndices<Reader>(indexed, rowAt, colourOf, palette);
    return indexed;
}

} // namespace

QImage compact(const QImage &decoded)
{
    if (decoded.isNull())
        return decoded;
    switch (decoded.format()) {
    case QImage::Format_RGB32:
        // The top byte of an RGB32 pixel is not alpha, so it is forced opaque before colours are
        // compared.
        return compacted<Native32>(decoded, [](QRgb raw) { return raw | 0xFF000000; });
    case QImage::Format_ARGB32:
        return compacted<Native32>(decoded, [](QRgb raw) { return raw; });
    case QImage::Format_Indexed8: {
        const std::array<QRgb, 256> colours = indexColours(decoded.colorTable());
        return compacted<Index8>(decoded, [&colours](uint index) { return colours[index]; });
    }
    default: // already one bit per pixel, or a form no ticket comes in
        return decoded;
    }
}

} // namespace CompactImage
