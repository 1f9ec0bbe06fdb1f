/*
 * Computes where each ticket card stands on the two tabs. A Cursor walks the tickets in reading
 * order. In the vertical order it counts slots and 1-based rows, wrapping to row 1 after RADER
 * rows and moving to the next column every RADER slots. In the horizontal order it walks across
 * the columns and then down the rows, using Grid to pass cells under tall cards. On the main tab
 * it copies its position into MainState after each ticket, so startIncremental resumes where the
 * last build stopped.
 */
#include "CardLayout.h"

#include <algorithm>

namespace CardLayout {

namespace {

int atLeastOne(int v)
{
    return std::max(1, v);
}

} // namespace

// For example, an area 600 high with rader 3 gives rows 200 high; rader 0 counts as 1.
int rowHeight(int areaHeight, int rader)
{
    return areaHeight / atLeastOne(rader);
}

int rowTop(int row, int h)
{
    // Rows are 1-based and separated by 1 pixel: with h 200, row 3 starts at 2 × 201 = 402.
    return row <= 1 ? 0 : (row - 1) * (h + 1);
}

int columnCount(int areaWidth, int bredd)
{
    // A tab narrower than one card still holds one column.
    return std::max(1, areaWidth / atLeastOne(bredd));
}

int columnLeft(int column, Tab tab, const Settings &s)
{
    const int w = atLeastOne(s.bredd);
    if (s.horizontal)
        return column * (w + 5);
    // In the vertical order columns are 2 pixels apart and shifted by vanster, doubled on the
    // Ready tab. For example, bredd 225 and vanster 10 put column 2 of the main tab at 2 × 227 +
    // 10 = 464. The horizontal order uses 5-pixel gaps and no offset.
    return column * (w + 2) + (tab == Tab::Main ? s.vanster : 2 * s.vanster);
}

Tall tallTicket(int h, int pictureHeight, int q, int rader)
{
    // A picture that fits one row, or a card starting on the last row, gets one row.
    if (pictureHeight <= h || q >= rader)
        return {h, 0};
    if (pictureHeight <= 2 * h)
        return {pictureHeight, 1};
    int p = h;
    int k = 0;
    // Doubles the height, one extra row at a time, until the last row is reached or twice p covers
    // the picture. For example, h 100, picture 900, q 1, rader 5 gives 200, then 400, then 800,
    // which stops with {800, 3}.
    do {
        p *= 2;
        ++k;
    } while (q + k != rader && pictureHeight > 2 * p);
    return {p, k};
}

int fittedHeight(const Tall &tall, int top, int h, int areaHeight)
{
    // 64-bit arithmetic keeps a large row count from overflowing. For example, {800, 3} with h 100
    // gives 4 × 100 + 3 = 403; at top 101 in an area 300 high this becomes 199.
    const qint64 rows = qint64(tall.extraRows + 1) * h + tall.extraRows;
    int height = int(std::min<qint64>(tall.height, rows));
    // Rows below the area (the horizontal order's) are reached by scrolling and keep their height.
    if (top < areaHeight)
        height = std::min(height, areaHeight - top);
    return height;
}

// The million bits (125,000 bytes) are kept on the heap. A cell's index is column × 1000 + row.
Grid::Grid()
    : m_cells(std::make_unique<std::bitset<size * size>>())
{
}

bool Grid::at(int column, int row) const
{
    if (column < 0 || column >= size || row < 0 || row >= size)
        return false;
    return m_cells->test(static_cast<size_t>(column) * size + static_cast<size_t>(row));
}

void Grid::set(int column, int row)
{
    if (column < 0 || column >= size || row < 0 || row >= size)
        return;
    m_cells->set(static_cast<size_t>(column) * size + static_cast<size_t>(row));
}

void Grid::clear()
{
    m_cells->reset();
}

Cursor::Cursor(Tab tab, const Settings &settings, int areaWidth, int areaHeight, Grid &grid,
               MainState *main)
    : m_tab(tab)
    , m_settings(settings)
    , m_areaHeight(areaHeight)
    , m_h(CardLayout::rowHeight(areaHeight, settings.rader))
    , m_columns(columnCount(areaWidth, settings.bredd))
    , m_grid(grid)
    , m_main(main)
{
    // m_h and m_columns above already apply this clamp themselves; the stored copy is clamped for
    // the later divisions by rader and the columnLeft calls.
    m_settings.rader = atLeastOne(m_settings.rader);
    m_settings.bredd = atLeastOne(m_settings.bredd);
}

void Cursor::startFull()
{
    m_q = 1;
    m_slot = 0;
    m_x = 0;
}

void Cursor::startIncremental()
{
    // Without kept state, as on the Ready tab, the build starts from the top.
    if (!m_main)
        return startFull();
    m_q = m_main->nextRow;
    m_slot = m_main->mainSlots;
    m_x = m_main->nextCol;
}

void Cursor::advanceHorizontal()
{
    if (++m_x >= m_columns) {
        m_x = 0;
        ++m_q;
    }
}

Placement Cursor::place(int pictureHeight)
{
    Placement p;
    // In the vertical order the column is slot / rader. A tall card adds its extra rows to both
    // the row and the slot, so row holds the last row it covers. For example, rader 3, slot 0, row
    // 1 with one extra row gives row 2 and slot 1, and skip then moves on to slot 2, row 3.
    if (!m_settings.horizontal) {
        p.top = rowTop(m_q, m_h);
        p.left = columnLeft(m_slot / m_settings.rader, m_tab, m_settings);
        const Tall tall = tallTicket(m_h, pictureHeight, m_q, m_settings.rader);
        m_q += tall.extraRows;
        m_slot += tall.extraRows;
        p.height = fittedHeight(tall, p.top, m_h, m_areaHeight);
        p.span = tall;
        p.row = m_q;
        p.col = 0;
        skip();
        return p;
    }

    // Every covered cell is passed over, so no card lies on the lower part (and footer) of a tall
    // card standing beside another tall card.
    while (m_grid.at(m_x, m_q))
        advanceHorizontal();
    p.top = rowTop(m_q, m_h);
    p.left = columnLeft(m_x, m_tab, m_settings);
    const Tall tall = tallTicket(m_h, pictureHeight, m_q, m_settings.rader);
    // The rows below the card in its column are marked, so later cards in this build pass them.
    for (int r = m_q + 1; r <= m_q + tall.extraRows; ++r)
        m_grid.set(m_x, r);
    if (m_main)
        m_main->mainSlots += tall.extraRows;
    p.height = fittedHeight(tall, p.top, m_h, m_areaHeight);
    p.span = tall;
    p.row = m_q;
    p.col = m_tab == Tab::Main ? m_x : 0;
    advanceHorizontal();
    // The card's own slot is counted after its extra rows.
    if (m_main) {
        ++m_main->mainSlots;
        m_main->nextRow = m_q;
        m_main->nextCol = m_x;
    }
    return p;
}

void Cursor::skip()
{
    // Vertical order: the next slot and row, with the row wrapping to 1 after rader.
    if (!m_settings.horizontal) {
        ++m_slot;
        if (++m_q > m_settings.rader)
            m_q = 1;
        if (m_main) {
            m_main->mainSlots = m_slot;
            m_main->nextRow = m_q;
        }
        return;
    }
    // Horizontal order: covered cells are passed first, then the ticket's own cell.
    while (m_grid.at(m_x, m_q))
        advanceHorizontal();
    advanceHorizontal();
    if (m_main) {
        ++m_main->mainSlots;
        m_main->nextRow = m_q;
        m_main->nextCol = m_x;
    }
}

QList<QPoint> closeGap(const QList<QPoint> &laterPlaces, QPoint removedPlace)
{
    QList<QPoint> moved;
    moved.reserve(laterPlaces.size());
    QPoint free = removedPlace;
    // Each card takes the place of the one before it. For example, removed (0,0) with later cards
    // at (0,101) and (0,202) gives (0,0) and (0,101).
    for (const QPoint &place : laterPlaces) {
        moved.append(free);
        free = place;
    }
    return moved;
}

QPoint cellOf(QPoint place, Tab tab, const Settings &s, int h)
{
    // The reverse of rowTop and columnLeft. A top at or above 0 is row 1; top 202 with h 100 gives
    // 202 / 101 + 1 = 3. A column left of the offset is clamped to 0.
    const int row = place.y() <= 0 ? 1 : place.y() / (h + 1) + 1;
    const int w = atLeastOne(s.bredd);
    int column = 0;
    if (s.horizontal)
        column = place.x() / (w + 5);
    else
        column = (place.x() - (tab == Tab::Main ? s.vanster : 2 * s.vanster)) / (w + 2);
    return {std::max(0, column), row};
}

} // namespace CardLayout
