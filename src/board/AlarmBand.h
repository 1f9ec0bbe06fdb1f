#pragma once

#include <QWidget>

// The band across the top bar's row that tells the whole kitchen the board cannot vouch for what
// it shows: in a colour no card uses, its text as large as a card's clock. It stands where the
// summary and the status line are and leaves the buttons free. A press on it silences the alarm's
// sound; the band stays.
class AlarmBand : public QWidget
{
    Q_OBJECT

public:
    explicit AlarmBand(QWidget *parent = nullptr);

    static QColor colour() { return QColor(0x6A, 0x1B, 0x9A); }
    void setText(const QString &text);
    QString text() const { return m_text; }

signals:
    void pressed();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    QString m_text;
};
