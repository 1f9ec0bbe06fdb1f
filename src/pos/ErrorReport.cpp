/*
 * Keeps the three sinks as function-local statics and routes each report through show. A box sink
 * takes precedence and is handed closed to call. Otherwise a plain sink or the error output gets
 * the text, and closed runs at once. setSink clears the box sink, so a plain sink installed later
 * is not shadowed by an earlier box sink.
 */
#include "ErrorReport.h"

#include <cstdio>

namespace {

ErrorReport::Sink &sink()
{
    static ErrorReport::Sink s;
    return s;
}

ErrorReport::BoxSink &boxSink()
{
    static ErrorReport::BoxSink s;
    return s;
}

ErrorReport::WithdrawSink &withdrawSink()
{
    static ErrorReport::WithdrawSink s;
    return s;
}

void show(ErrorReport::Kind kind, const QString &title, const QString &text,
          std::function<void()> closed = {})
{
    if (boxSink()) {
        boxSink()(kind, title, text, std::move(closed));
        return;
    }
    if (sink()) {
        sink()(kind, title, text);
    } else {
        // Without a window system to show it on, the report goes to the error output.
        std::fprintf(stderr, "%s: %s\n", title.toLocal8Bit().constData(),
                     text.toLocal8Bit().constData());
    }
    if (closed)
        closed();
}

} // namespace

namespace ErrorReport {

void setSink(Sink s)
{
    sink() = std::move(s);
    boxSink() = {};
}

void setBoxSink(BoxSink s)
{
    boxSink() = std::move(s);
}

void setWithdrawSink(WithdrawSink s)
{
    withdrawSink() = std::move(s);
}

void withdrawWarning()
{
    if (withdrawSink())
        withdrawSink()();
}

QString withFullStop(const QString &text)
{
    // Adds a stop after letters and digits but not after '!', ',' or '.' itself, whose codes sort
    // at or below '.'. A '?' sorts above '.' and gets one.
    if (!text.isEmpty() && text.back() > u'.')
        return text + u'.';
    return text;
}

void showError(const QString &text)
{
    show(Kind::Error, QStringLiteral("Tavlix"), withFullStop(text));
}

void showWarning(const QString &text, std::function<void()> closed)
{
    show(Kind::Warning, QStringLiteral("Varning"), text, std::move(closed));
}

} // namespace ErrorReport
