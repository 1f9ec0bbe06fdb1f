/*
 * Renders a filled-in ReportPage as one HTML document. html assembles the page in a QString in
 * this order: the head with its styles, the summary cards, the hourly chart, the per-device table,
 * the ten longest waits and the excluded counts. hourChart paints the chart with QPainter into an
 * in-memory SVG, which html inlines. Both functions only read the struct's fields, so first, last,
 * device, limits, madeAt and result must be set before either is called. Text taken from the data
 * passes through esc before it enters markup, numbers use the default QLocale, and times become a
 * dash wherever no ticket finished.
 */
#include "ReportPage.h"

#include <QBuffer>
#include <QFont>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QSvgGenerator>

#include <algorithm>
#include <cmath>

using namespace SpeedReport;
using namespace Qt::StringLiterals;

namespace {

// Escapes &, <, > and quotes, so a device name from the database cannot break the page's markup.
QString esc(const QString &text)
{
    return text.toHtmlEscaped();
}

QString cell(const QString &text)
{
    return QStringLiteral("<td>%1</td>").arg(esc(text));
}

QString number(int n)
{
    // The default QLocale decides digit grouping, so the same count may read differently under
    // another system locale.
    return QLocale().toString(n);
}

QString figureRows(const Figures &f)
{
    // Gives six cells in the column order of the device table. The three time cells show a dash
    // when finished is 0, because there are then no waits to summarise.
    return cell(number(f.finished)) + cell(f.finished ? minutesSeconds(f.median) : u"–"_s)
        + cell(f.finished ? minutesSeconds(f.p90) : u"–"_s)
        + cell(f.finished ? minutesSeconds(f.longest) : u"–"_s) + cell(number(f.overGreen))
        + cell(number(f.overYellow));
}

// A step of the axis that gives about four lines up to top.
int niceStep(double top)
{
    // Worked values: top 37 gives raw 9.25 and magnitude 1, and the first m with m*1 >= 9.25 is
    // 10, so the step is 10. Top 1200 gives raw 300 and magnitude 100, and 100 and 200 fall short,
    // so the step is 500. Any top up to 4 gives step 1.
    const double raw = std::max(1.0, top / 4);
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 5.0, 10.0}) {
        if (m * magnitude >= raw)
            return std::max(1, int(m * magnitude));
    }
    return int(10 * magnitude);
}

} // namespace

QByteArray ReportPage::hourChart() const
{
    constexpr int width = 960;
    constexpr int height = 320;
    // Leaves 60 px on the left for ticket counts and 70 px on the right for minute labels (the
    // right edge is at 890). The bottom edge at 270 leaves room for the hour labels and the
    // legend.
    const QRectF plot(60, 20, width - 130, height - 70);

    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator svg;
    svg.setOutputDevice(&buffer);
    // At 96 dots an inch the picture's size in millimetres is its size in CSS pixels.
    svg.setResolution(96);
    // Size and view box match, so one user unit is one pixel and the coordinates below are in
    // pixels.
    svg.setSize(QSize(width, height));
    svg.setViewBox(QRect(0, 0, width, height));
    svg.setTitle(QStringLiteral("Bongar per timme och väntetid"));
    svg.setDescription(QStringLiteral("Staplar: bongar gjorda per timme. Linje: medianväntetid."));
    {
        // The painter lives in its own block, so it is destroyed and the SVG is finished before
        // buffer.data() is read below.
        QPainter p(&svg);
        p.setRenderHint(QPainter::Antialiasing);
        QFont font(QStringLiteral("Liberation Sans"));
        font.setPixelSize(12);
        p.setFont(font);

        // Starting at one ticket and 60 seconds keeps both axis tops at least 1 even on an empty
        // period, which keeps the divisions by countTop and minuteTop away from zero.
        int maxMade = 1;
        double maxMedian = 60;
        for (const Hour &h : result.hours) {
            maxMade = std::max(maxMade, h.made);
            maxMedian = std::max(maxMedian, h.median);
        }
        const int countStep = niceStep(maxMade);
        // Rounds maxMade up to a whole number of steps: maxMade 37 with step 10 gives countTop 40.
        const int countTop = ((maxMade + countStep - 1) / countStep) * countStep;
        const int minuteStep = niceStep(maxMedian / 60.0);
        // Example: a largest median of 450 s is 7.5 min, niceStep(7.5) returns 2, and
        // ceil(7.5/2)*2 gives minuteTop 8.
        const int minuteTop =
            std::max(1, int(std::ceil(maxMedian / 60.0 / minuteStep)) * minuteStep);
        // One slot per hour of the day, so result.hours must hold at least 24 entries for the
        // loops below.
        const double slot = plot.width() / 24;

        // Grid and the left axis: tickets.
        p.setPen(QPen(QColor(0xdd, 0xdd, 0xdd), 1));
        // The pen switches between grey for each grid line and dark for its label, and back, so
        // the colours stay separate from line to line.
        for (int v = 0; v <= countTop; v += countStep) {
            const double y = plot.bottom() - plot.height() * v / countTop;
            p.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
            p.setPen(QColor(0x44, 0x44, 0x44));
            p.drawText(QRectF(0, y - 8, plot.left() - 6, 16), Qt::AlignRight | Qt::AlignVCenter,
                       QLocale().toString(v));
            p.setPen(QPen(QColor(0xdd, 0xdd, 0xdd), 1));
        }
        // The right axis: minutes of the median.
        p.setPen(QColor(0xb0, 0x3a, 0x2e));
        for (int m = 0; m <= minuteTop; m += minuteStep) {
            const double y = plot.bottom() - plot.height() * m / minuteTop;
            p.drawText(QRectF(plot.right() + 6, y - 8, 60, 16), Qt::AlignLeft | Qt::AlignVCenter,
                       QStringLiteral("%1 min").arg(m));
        }

        // Bars: tickets made.
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x4a, 0x7f, 0xb5));
        for (int h = 0; h < 24; ++h) {
            const int made = result.hours[h].made;
            const double barHeight = plot.height() * made / countTop;
            // Each bar takes the middle 70% of its slot, with a 15% gap on each side.
            p.drawRect(QRectF(plot.left() + h * slot + slot * 0.15, plot.bottom() - barHeight,
                              slot * 0.7, barHeight));
        }
        // Hours under the bars.
        p.setPen(QColor(0x44, 0x44, 0x44));
        for (int h = 0; h < 24; ++h)
            p.drawText(QRectF(plot.left() + h * slot, plot.bottom() + 4, slot, 16), Qt::AlignCenter,
                       QStringLiteral("%1").arg(h, 2, 10, QLatin1Char('0')));
        p.drawLine(plot.bottomLeft(), plot.bottomRight());

        // Line: the median wait of the hours that have finished tickets; a gap where none has.
        p.setPen(QPen(QColor(0xb0, 0x3a, 0x2e), 2.5));
        p.setBrush(Qt::NoBrush);
        QPainterPath path;
        bool drawing = false;
        QList<QPointF> dots;
        // An hour with no finished tickets resets drawing, so the next point starts a new segment
        // with moveTo instead of joining across the gap.
        for (int h = 0; h < 24; ++h) {
            const Hour &hour = result.hours[h];
            if (hour.finished == 0) {
                drawing = false;
                continue;
            }
            const QPointF point(plot.left() + (h + 0.5) * slot,
                                plot.bottom() - plot.height() * hour.median / 60.0 / minuteTop);
            if (drawing)
                path.lineTo(point);
            else
                path.moveTo(point);
            drawing = true;
            dots.append(point);
        }
        p.drawPath(path);
        // The dots are drawn after the path so they sit on top of the line. A lone hour between
        // two gaps shows only as its dot, because a moveTo with no lineTo draws nothing.
        p.setBrush(QColor(0xb0, 0x3a, 0x2e));
        for (const QPointF &dot : dots)
            p.drawEllipse(dot, 3.5, 3.5);

        // Legend.
        const double ly = height - 22;
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x4a, 0x7f, 0xb5));
        p.drawRect(QRectF(plot.left(), ly - 5, 14, 10));
        p.setPen(QColor(0x22, 0x22, 0x22));
        p.drawText(QPointF(plot.left() + 20, ly + 4),
                   QStringLiteral("Bongar gjorda (vänster axel)"));
        p.setPen(QPen(QColor(0xb0, 0x3a, 0x2e), 2.5));
        p.drawLine(QPointF(plot.left() + 260, ly), QPointF(plot.left() + 280, ly));
        p.setPen(QColor(0x22, 0x22, 0x22));
        p.drawText(QPointF(plot.left() + 286, ly + 4),
                   QStringLiteral("Medianväntetid (höger axel, minuter)"));
    }
    // Inline in HTML the element alone is wanted, without the XML declaration before it.
    QByteArray bytes = buffer.data();
    const qsizetype at = bytes.indexOf("<svg");
    // When "<svg" is not found, the whole buffer is returned unchanged.
    return at >= 0 ? bytes.mid(at) : bytes;
}

QByteArray ReportPage::html() const
{
    const QLocale locale;
    // One day is shown in the locale's long date format, and a range as two short dates joined by
    // a dash.
    const QString period = first == last
        ? locale.toString(first, QLocale::LongFormat)
        : QStringLiteral("%1 – %2").arg(locale.toString(first, QLocale::ShortFormat),
                                        locale.toString(last, QLocale::ShortFormat));
    // The green and yellow headings carry their limit values, so the page records the thresholds
    // it was counted with.
    const QString greenName =
        QStringLiteral("Över grön gräns (GRONSEK %1)").arg(minutesSeconds(limits.green));
    const QString yellowName =
        QStringLiteral("Gula på tavlan (över GULSEK %1)").arg(minutesSeconds(limits.yellow));
    const Figures &t = result.total;

    QString page;
    page += QStringLiteral(
                "<!DOCTYPE html>\n<html lang=\"sv\">\n<head>\n<meta charset=\"utf-8\">\n"
                "<title>Servicetid %1</title>\n<style>\n"
                "body{font-family:'Liberation Sans',Arial,sans-serif;margin:24px;color:#222}\n"
                "h1{font-size:24px;margin-bottom:4px}h2{font-size:18px;margin-top:28px}\n"
                ".sub{color:#555}\n"
                "svg{width:100%;max-width:960px;height:auto}\n"
                "table{border-collapse:collapse;margin-top:8px}\n"
                "th,td{border:1px solid #ccc;padding:4px 10px;text-align:right}\n"
                "th:first-child,td:first-child{text-align:left}\n"
                "th{background:#f0f0f0}\n"
                ".cards{display:flex;flex-wrap:wrap;gap:12px}\n"
                ".card{border:1px solid #ccc;border-radius:6px;padding:8px 14px;min-width:150px}\n"
                ".card b{display:block;font-size:26px}\n"
                ".green{border-left:6px solid #3a9a3a}.yellow{border-left:6px solid #e0b000}\n"
                "</style>\n</head>\n<body>\n")
                .arg(esc(period));
    // An empty device means every device, and the page then prints "alla".
    page += QStringLiteral("<h1>Servicetid i köket</h1>\n<p class=\"sub\">Period: %1. Enhet: %2. "
                           "Rapporten gjord %3.</p>\n")
                .arg(esc(period), esc(device.isEmpty() ? QStringLiteral("alla") : device),
                     esc(locale.toString(madeAt, QLocale::ShortFormat)));

    // cls defaults to empty, which leaves the card without a colour stripe. Only the green and
    // yellow cards pass a class.
    const auto card = [](const QString &label, const QString &value, const QString &cls = {}) {
        return QStringLiteral("<div class=\"card %1\">%2<b>%3</b></div>\n")
            .arg(cls, esc(label), esc(value));
    };
    page += QStringLiteral("<h2>Perioden</h2>\n<div class=\"cards\">\n");
    page += card(QStringLiteral("Färdiga bongar"), number(t.finished));
    page += card(QStringLiteral("Medianväntetid"), t.finished ? minutesSeconds(t.median) : u"–"_s);
    page += card(QStringLiteral("90:e percentilen"), t.finished ? minutesSeconds(t.p90) : u"–"_s);
    page +=
        card(QStringLiteral("Längsta väntetid"), t.finished ? minutesSeconds(t.longest) : u"–"_s);
    page += card(greenName, number(t.overGreen), QStringLiteral("green"));
    page += card(yellowName, number(t.overYellow), QStringLiteral("yellow"));
    page += QStringLiteral("</div>\n");

    page += QStringLiteral("<h2>Per timme</h2>\n");
    QString chart = QString::fromUtf8(hourChart());
    page += chart + QStringLiteral("\n");

    page += QStringLiteral("<h2>Per enhet</h2>\n<table>\n<tr><th>Enhet</th><th>Färdiga</th>"
                           "<th>Median</th><th>90:e percentil</th><th>Längsta</th><th>%1</th>"
                           "<th>%2</th></tr>\n")
                .arg(esc(greenName), esc(yellowName));
    for (const Device &d : result.devices)
        page += QStringLiteral("<tr>") + cell(d.name) + figureRows(d.figures)
            + QStringLiteral("</tr>\n");
    page += QStringLiteral("</table>\n");

    page += QStringLiteral("<h2>De tio bongar som väntade längst</h2>\n<table>\n<tr><th>Bong nr"
                           "</th><th>Enhet</th><th>Gjord</th><th>Väntade</th></tr>\n");
    for (const Ticket &k : result.longest) {
        // The wall-clock time as stored, shown in the locale's words without any zone shift.
        const QDateTime made(k.skapad.date(), k.skapad.time());
        page += QStringLiteral("<tr>") + cell(QString::number(k.id)) + cell(k.device)
            + cell(locale.toString(made, QLocale::ShortFormat)) + cell(minutesSeconds(*k.sekunder))
            + QStringLiteral("</tr>\n");
    }
    // With no entries, one row spanning the four columns keeps the table from being blank.
    if (result.longest.isEmpty())
        page += QStringLiteral("<tr><td colspan=\"4\">Inga färdiga bongar under perioden.</td>"
                               "</tr>\n");
    page += QStringLiteral("</table>\n");

    page += QStringLiteral("<h2>Inte medräknade</h2>\n<table>\n");
    page += QStringLiteral("<tr><td>Öppna bongar när rapporten gjordes</td><td>%1</td></tr>\n")
                .arg(number(result.open));
    page += QStringLiteral("<tr><td>Orimliga väntetider (noll eller mindre, saknas, eller över "
                           "fyra timmar), utelämnade</td><td>%1</td></tr>\n")
                .arg(number(result.implausible));
    page += QStringLiteral("</table>\n</body>\n</html>\n");
    // Encoded as UTF-8 to match the page's meta charset.
    return page.toUtf8();
}
