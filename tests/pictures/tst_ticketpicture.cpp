/*
 * Tests that BMP bytes built in memory load into the expected picture, and that faulty ones are
 * reported. TicketPicture::load, CompactImage::compact and BmpFastDecode::decode are checked
 * against Qt's own BMP reader, QImage::fromData. Helpers in the anonymous namespace draw small
 * pictures or patch raw header fields to make unusual files: a short colour table, run-length
 * data, too many colours, an oversized header. Each data-driven slot pairs a _data function, which
 * adds one row per case, with a test that fetches the row and compares formats, pixels and the
 * reported Problem.
 */
#include "BmpFiles.h"
#include "BmpWriter.h"
#include "TicketRenderer.h"
#include "pictures/BmpFastDecode.h"
#include "pictures/TicketPicture.h"
#include "pictures/CompactImage.h"

#include <QBuffer>
#include <QPainter>
#include <QTest>
#include <QtEndian>

using TicketPicture::Problem;

namespace {

// A white picture with a black 10 × 10 square whose corner is at (5, 5), so (7, 7) falls inside it
// and (30, 20) outside.
QImage sample(int w = 40, int h = 30)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.fillRect(5, 5, 10, 10, Qt::black);
    return image;
}

// BMP header fields are little-endian; at + 4 must not exceed b.size().
void put32(QByteArray &b, int at, qint32 v)
{
    qToLittleEndian(v, b.data() + at);
}

// An 8-bit file whose two-entry colour table is too short for most of its pixel values.
QByteArray outOfPalette()
{
    // The headers come from a real 8-bit file and are then patched. The offset counts the 14-byte
    // file header, the 40-byte info header and two 4-byte colour entries.
    QByteArray b = bmpBytes(sample(8, 4), 8);
    const int offset = 14 + 40 + 2 * 4;
    // Keeps both headers and only the first two table entries (8 bytes), dropping the rest of the
    // table and the old pixels.
    QByteArray out = b.left(14 + 40) + b.mid(14 + 40, 8);
    put32(out, 46, 2); // colours used
    // Offset 10 holds where the pixels start, now right after the two-entry table.
    put32(out, 10, offset);
    // Eight 8-bit pixels make a 4-byte-aligned row, so the rows need no padding; index 200 lies
    // far past the table.
    QByteArray pixels(8 * 4, char(200));
    // Only the first two pixels use indices the table really has.
    pixels[0] = 0;
    pixels[1] = 1;
    out += pixels;
    // Offset 2 holds the whole file size, written once all parts are appended.
    put32(out, 2, int(out.size()));
    return out;
}

// An 8-bit picture of the given colour table whose pixels cycle through the given indices, in
// a pattern that leaves no row and no block of eight alike.
QImage indexed(const QList<QRgb> &table, const QList<int> &indices, int w = 13, int h = 7)
{
    // Only (x * x + y) % 5 picks the entry, so at most the first five indices are used. For
    // example, x = 3, y = 1 gives 10 % 5 = 0, the first index.
    QImage image(w, h, QImage::Format_Indexed8);
    image.setColorTable(table);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) // also past the table, which setPixel refuses
            image.scanLine(y)[x] = uchar(indices[(x * x + y) % 5 % indices.size()]);
    return image;
}

// Evenly spaced greys from black to white; count must be at least 2, or count - 1 divides by zero.
// With 16 entries, entry i is 17 * i, so 1 gives 17 and 15 gives 255.
QList<QRgb> greys(int count)
{
    QList<QRgb> table;
    for (int i = 0; i < count; ++i)
        table.append(qRgb(i * 255 / (count - 1), i * 255 / (count - 1), i * 255 / (count - 1)));
    return table;
}

// A true-colour picture of the given colours, in the same pattern.
QImage coloured(const QList<QRgb> &colours, QImage::Format format = QImage::Format_RGB32)
{
    // Each colour's own index, so the pattern cycles through every given colour before the indexed
    // picture becomes true colour.
    QList<int> all;
    for (int i = 0; i < colours.size(); ++i)
        all.append(i);
    return indexed(colours, all).convertToFormat(format);
}

// A hand-built 4 × 2 RLE8 file with a full grey table; without the end mark its data ends early.
QByteArray rle8(bool complete)
{
    // 4 × 2 pixels: one run per line, then the end-of-bitmap mark.
    QByteArray b(14 + 40 + 256 * 4, '\0');
    b[0] = 'B';
    b[1] = 'M';
    // Offset 10: the pixels start right after the 256-entry table, which is the size so far.
    put32(b, 10, int(b.size()));
    put32(b, 14, 40);
    put32(b, 18, 4);
    put32(b, 22, 2);
    qToLittleEndian<quint16>(1, b.data() + 26);
    qToLittleEndian<quint16>(8, b.data() + 28);
    put32(b, 30, 1); // BI_RLE8
    for (int i = 0; i < 256; ++i)
        put32(b, 54 + i * 4, (i << 16) | (i << 8) | i);
    // 04 40 draws four pixels of index 0x40, 00 00 ends the line, and 02 80 draws two of 0x80, so
    // the last two pixels of the top line are never drawn.
    b += QByteArray("\x04\x40\x00\x00\x02\x80", 6);
    if (complete)
        b += QByteArray("\x00\x01", 2);
    put32(b, 2, int(b.size()));
    return b;
}

// More colours than an 8-bit table holds.
QImage gradient()
{
    // Red is x % 256, green jumps from 0 to 100 at x = 256, and blue is y. For example, (260, 3)
    // is (4, 100, 3). That gives 300 × 20 distinct colours, far more than 256.
    QImage image(300, 20, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(x % 256, x / 256 * 100, y));
    return image;
}

QByteArray hugeHeader()
{
    // Only the 54 header bytes of a 24-bit file, claiming 30000 × 30000: 90000-byte rows make 2.7
    // billion bytes of pixels. The test expects TooLarge for this file rather than Truncated.
    QByteArray b = bmpBytes(sample(4, 4), 24).left(14 + 40);
    put32(b, 18, 30000);
    put32(b, 22, 30000);
    return b;
}

} // namespace

class TestTicketPicture : public QObject
{
    Q_OBJECT

private slots:
    void goodFiles_data()
    {
        QTest::addColumn<int>("depth");
        QTest::newRow("1-bit") << 1;
        QTest::newRow("8-bit") << 8;
        QTest::newRow("24-bit") << 24;
        QTest::newRow("32-bit") << 32;
    }

    void goodFiles()
    {
        QFETCH(int, depth);
        // The square must come through black and the background white at every depth, including
        // 1-bit.
        const TicketPicture::Result r = TicketPicture::load(bmpBytes(sample(), depth));
        QCOMPARE(r.problem, Problem::None);
        QCOMPARE(r.image.size(), QSize(40, 30));
        QCOMPARE(qGray(r.image.pixel(7, 7)), 0);
        QCOMPARE(qGray(r.image.pixel(30, 20)), 255);
    }

    // The compact form of a decoded picture holds exactly its pixels, in the smallest form that
    // can.
    void compactCopy_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("format");
        // A fixed seed makes the random ticket the same on every run.
        QRandomGenerator random(3);
        const KitchenTicket ticket = randomTicket(7, QStringLiteral("Kök"), random);
        const QImage printed = renderTicket(ticket);
        const QImage shaded = renderTicket(ticket, 576, true);
        for (int depth : {1, 8, 24, 32}) {
            QTest::addRow("ticket, %d-bit", depth)
                << bmpBytes(printed, depth) << int(QImage::Format_Mono);
            QTest::addRow("small picture, %d-bit", depth)
                << bmpBytes(sample(), depth) << int(QImage::Format_Mono);
            QTest::addRow("odd width, %d-bit", depth)
                << bmpBytes(sample(13, 7), depth) << int(QImage::Format_Mono);
        }
        // No 1-bit row: a 1-bit file cannot carry the shading that calls for Indexed8.
        for (int depth : {8, 24, 32})
            QTest::addRow("shaded ticket, %d-bit", depth)
                << bmpBytes(shaded, depth) << int(QImage::Format_Indexed8);
        // 300 × 20 distinct colours cannot fit a 256-entry table, so the compact form stays RGB32.
        QTest::newRow("300 colours") << bmpBytes(gradient(), 24) << int(QImage::Format_RGB32);
        // Two colours still fit a two-entry table when one of them is half transparent.
        QTest::newRow("translucent, two colours") << BmpFiles::file(
            coloured({qRgba(0, 0, 0, 128), qRgb(255, 255, 255)}, QImage::Format_ARGB32),
            {.depth = 32, .infoSize = 108, .alpha = true})
                                                  << int(QImage::Format_Mono);
    }

    void compactCopy()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, format);
        // Qt's own reader supplies the decoded picture, so the check covers CompactImage::compact
        // alone.
        const QImage decoded = QImage::fromData(bytes, "BMP");
        QVERIFY(!decoded.isNull());
        const QImage compact = CompactImage::compact(decoded);
        QCOMPARE(int(compact.format()), format);
        QCOMPARE(compact.convertToFormat(QImage::Format_ARGB32),
                 decoded.convertToFormat(QImage::Format_ARGB32));
        // Compacting must never grow the picture.
        QVERIFY(compact.sizeInBytes() <= decoded.sizeInBytes());
    }

    // A ticket picture comes in its compact form, with exactly the pixels Qt's reader gives
    // and the form that reader gives; the common files are read without it.
    void decodesAsQt_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("format");
        // True when BmpFastDecode reads the file itself; false when TicketPicture::load must fall
        // back on Qt's reader.
        QTest::addColumn<bool>("direct");
        const int mono = QImage::Format_Mono;
        const int eight = QImage::Format_Indexed8;
        const int rgb = QImage::Format_RGB32;
        const int argb = QImage::Format_ARGB32;
        QRandomGenerator random(3);
        const KitchenTicket ticket = randomTicket(7, QStringLiteral("Kök"), random);
        const QImage printed = renderTicket(ticket);
        const QImage shaded = renderTicket(ticket, 576, true);
        for (int depth : {1, 8, 24, 32}) {
            for (const bool down : {false, true}) {
                const char *order = down ? "top-down" : "bottom-up";
                const auto rows = [down](const QByteArray &b) {
                    return down ? BmpFiles::topDown(b) : b;
                };
                QTest::addRow("ticket, %d-bit, %s", depth, order)
                    << rows(bmpBytes(printed, depth)) << mono << true;
                QTest::addRow("odd width, %d-bit, %s", depth, order)
                    << rows(bmpBytes(sample(13, 7), depth)) << mono << true;
                // 1-bit files are left out here because they cannot hold the shading.
                if (depth > 1)
                    QTest::addRow("shaded ticket, %d-bit, %s", depth, order)
                        << rows(bmpBytes(shaded, depth)) << eight << true;
            }
            QTest::addRow("small picture, %d-bit", depth)
                << bmpBytes(sample(), depth) << mono << true;
            QTest::addRow("158 wide, %d-bit", depth) // 2 × 64 + 16 + 8 + 6
                << bmpBytes(sample(158, 20), depth) << mono << true;
        }
        // Index 200 is past the two-entry table, so the picture needs Indexed8, not Mono.
        QTest::newRow("beyond a two-entry table") << outOfPalette() << eight << true;
        QTest::newRow("300 colours, 24-bit") << bmpBytes(gradient(), 24) << rgb << true;
        QTest::newRow("300 colours, 32-bit, top-down")
            << BmpFiles::topDown(bmpBytes(gradient(), 32)) << rgb << true;

        const QRgb red = qRgb(200, 0, 0);
        const QRgb blue = qRgb(0, 0, 150);
        const QRgb white = qRgb(255, 255, 255);
        using BmpFiles::file;
        QTest::newRow("1-bit, the lighter colour first")
            << file(indexed({white, red}, {0, 1}), {.depth = 1}) << mono << true;
        QTest::newRow("1-bit, the darker colour first, top-down")
            << file(indexed({blue, red}, {0, 1}), {.depth = 1, .topDown = true}) << mono << true;
        QTest::newRow("4-bit, two colours")
            << file(indexed(greys(16), {0, 15}), {.depth = 4}) << mono << true;
        QTest::newRow("4-bit, five colours, top-down")
            << file(indexed(greys(16), {0, 3, 7, 9, 15}, 14, 9), {.depth = 4, .topDown = true})
            << eight << true;
        // Indices 9 and 14 lie past the three-entry table, which makes more than two values and
        // therefore Indexed8.
        QTest::newRow("4-bit, indices past a three-entry table")
            << file(indexed({red, blue, white}, {0, 1, 2, 9, 14}), {.depth = 4, .colours = 3})
            << eight << true;
        QTest::newRow("4-bit, two colours through a two-entry table")
            << file(indexed({red, blue}, {0, 7}), {.depth = 4, .colours = 2}) << mono << true;
        // Indices 0 and 3 are both white, so only white and blue appear and Mono is enough.
        QTest::newRow("8-bit, one colour at two indices")
            << file(indexed({white, red, blue, white}, {0, 3, 2}), {.depth = 8, .colours = 4})
            << mono << true;
        QTest::newRow("8-bit, one colour at two indices, 158 wide") << file(
            indexed({white, red, blue, white}, {0, 3, 2}, 158, 9), {.depth = 8, .colours = 4})
                                                                    << mono << true;
        // The picture uses only greys 0 and 255 until one pixel is changed: in the last row, the
        // last pixel becomes 7. That third grey must turn the expected format to Indexed8.
        QImage lastDiffers = indexed(greys(256), {0, 255}, 158, 9);
        lastDiffers.scanLine(8)[157] = 7;
        QTest::newRow("8-bit, a third colour in the last pixel")
            << file(lastDiffers, {.depth = 8}) << eight << true;
        QTest::newRow("8-bit, 64-byte header")
            << file(indexed(greys(256), {0, 255}), {.depth = 8, .infoSize = 64}) << mono << true;
        QTest::newRow("8-bit, 124-byte header, top-down") << file(
            indexed(greys(256), {0, 128, 255}), {.depth = 8, .infoSize = 124, .topDown = true})
                                                          << eight << true;
        QTest::newRow("24-bit, three colours")
            << file(coloured({red, blue, white}), {.depth = 24}) << eight << true;
        QTest::newRow("24-bit, 108-byte header")
            << file(coloured({red, white}), {.depth = 24, .infoSize = 108}) << mono << true;
        // The fourth byte of each 32-bit pixel varies, yet there are still only two colours, so
        // Mono is expected.
        QTest::newRow("32-bit, a varying fourth byte")
            << file(coloured({blue, white}), {.depth = 32, .noisyFourthByte = true}) << mono
            << true;
        QTest::newRow("32-bit, five colours, a varying fourth byte, top-down")
            << file(coloured({blue, white, red, qRgb(1, 2, 3), qRgb(9, 9, 9)}),
                    {.depth = 32, .topDown = true, .noisyFourthByte = true})
            << eight << true;
        QTest::newRow("32-bit, alpha, two colours")
            << file(coloured({qRgba(0, 0, 0, 128), white}, QImage::Format_ARGB32),
                    {.depth = 32, .infoSize = 124, .alpha = true})
            << mono << true;
        // 300 × 20 colours with alpha need the full ARGB32 form.
        QTest::newRow("32-bit, alpha, 300 colours")
            << file(gradient().convertToFormat(QImage::Format_ARGB32),
                    {.depth = 32, .infoSize = 108, .alpha = true})
            << argb << true;
        // With bit fields, the fast decoder gives a null image, and load must still match Qt
        // through its reader.
        QTest::newRow("32-bit bit fields (Qt's reader)")
            << file(coloured({red, white}), {.depth = 32, .bitfields = true}) << mono << false;
        QTest::newRow("32-bit bit fields, top-down (Qt's reader)")
            << file(coloured({red, blue, white}), {.depth = 32, .topDown = true, .bitfields = true})
            << eight << false;
    }

    void decodesAsQt()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, format);
        QFETCH(bool, direct);
        const QImage qt = QImage::fromData(bytes, "BMP");
        QVERIFY(!qt.isNull());
        const TicketPicture::Result r = TicketPicture::load(bytes);
        QCOMPARE(r.problem, Problem::None);
        QCOMPARE(int(r.image.format()), format);
        // Besides the compact form, the result must report the format Qt's reader itself gives.
        QCOMPARE(r.decodedFormat, qt.format());
        QCOMPARE(r.image.convertToFormat(QImage::Format_ARGB32),
                 qt.convertToFormat(QImage::Format_ARGB32));
        QCOMPARE(r.image.dotsPerMeterX(), qt.dotsPerMeterX());
        // Whether the fast decoder produced an image must match the row's direct column.
        QCOMPARE(!BmpFastDecode::decode(bytes).image.isNull(), direct);
    }

    void damaged_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("problem");
        const QByteArray good = bmpBytes(sample(), 24);
        QTest::newRow("empty") << QByteArray() << int(Problem::Empty);
        // A PNG signature padded with x's to 32 bytes.
        QTest::newRow("not a bitmap") << QByteArray("\x89PNG\r\n\x1a\nxxxxxxxxxxxxxxxxxxxxxxxx", 32)
                                      << int(Problem::NotBitmap);
        // Cut off 20 bytes in, inside the info header, which counts as not a bitmap rather than
        // truncated.
        QTest::newRow("header only") << good.left(20) << int(Problem::NotBitmap);
        QTest::newRow("truncated pixel data")
            << good.left(good.size() / 2) << int(Problem::Truncated);
        QTest::newRow("one byte short") << good.left(good.size() - 1) << int(Problem::Truncated);
        QTest::newRow("truncated 1-bit")
            << bmpBytes(sample(), 1).left(100) << int(Problem::Truncated);
        QTest::newRow("30000 x 30000") << hugeHeader() << int(Problem::TooLarge);
        QTest::newRow("RLE without its end") << rle8(false) << int(Problem::Truncated);
        QTest::newRow("RLE cut in a run")
            << rle8(true).left(rle8(true).size() - 5) << int(Problem::Truncated);
        // An info header that claims nearly 2 GiB: its size must not overflow the offset check.
        QByteArray hugeInfo = good;
        // Offset 14 holds the info header size. Adding the 14-byte file header gives 0x80000007,
        // past the largest qint32.
        qToLittleEndian<qint32>(0x7FFFFFF9, hugeInfo.data() + 14);
        QTest::newRow("huge info header") << hugeInfo << int(Problem::Truncated);
    }

    void damaged()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, problem);
        const TicketPicture::Result r = TicketPicture::load(bytes);
        QCOMPARE(int(r.problem), problem);
        // Whatever the problem, no partial picture is handed back.
        QVERIFY(r.image.isNull());
    }

    // Pixel values beyond a short colour table, and run-length pictures, can be scaled and
    // painted without reading outside anything.
    void indicesStayInsideTheColourTable()
    {
        const TicketPicture::Result r = TicketPicture::load(outOfPalette());
        QCOMPARE(r.problem, Problem::None);
        QCOMPARE(r.image.format(), QImage::Format_Indexed8);
        // The two-entry table comes back as 256 entries, so index 200 still names a colour.
        QCOMPARE(r.image.colorCount(), 256);
        // Scaling and painting both read the colour table for each pixel value.
        const QImage scaled = r.image.scaled(50, 25);
        QImage target(60, 30, QImage::Format_RGB32);
        QPainter p(&target);
        p.drawImage(QRect(0, 0, 60, 30), r.image);
        QVERIFY(!scaled.isNull());
    }

    void runLength()
    {
        const TicketPicture::Result r = TicketPicture::load(rle8(true));
        QCOMPARE(r.problem, Problem::None);
        QCOMPARE(r.image.size(), QSize(4, 2));
        QCOMPARE(r.image.format(), QImage::Format_Indexed8);
        QCOMPARE(r.decodedFormat, QImage::Format_Indexed8);
        QCOMPARE(qGray(r.image.pixel(0, 1)), 0x40); // bottom-up: the first line is the bottom
        QCOMPARE(qGray(r.image.pixel(3, 1)), 0x40);
        QCOMPARE(qGray(r.image.pixel(1, 0)), 0x80);
        QCOMPARE(qGray(r.image.pixel(3, 0)), 0); // never drawn: cleared, not left undefined
    }
};

// Builds main, which creates the application and runs every private slot in turn.
QTEST_MAIN(TestTicketPicture)
#include "tst_ticketpicture.moc"
