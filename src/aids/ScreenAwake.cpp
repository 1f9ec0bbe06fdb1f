#include "ScreenAwake.h"

#include "board/BoardView.h"
#include "tickets/TicketModel.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QEvent>
#include <QFileInfo>
#include <QGuiApplication>

#ifdef TAVLIX_HAVE_XSS
#include <QtGui/qguiapplication_platform.h>
#endif

namespace {

const QString service = QStringLiteral("org.freedesktop.ScreenSaver");
// Desktops differ in where they put the object: the named path first, the short one after.
const QString mainPath = QStringLiteral("/org/freedesktop/ScreenSaver");
const QString shortPath = QStringLiteral("/ScreenSaver");

QDBusMessage screenSaverCall(const QString &path, const QString &method)
{
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, service, method);
    // A desktop that has no such service is not started for it.
    call.setAutoStartService(false);
    return call;
}

// A session bus that is there; without this check libdbus would launch one just to be asked.
bool sessionBusExists()
{
    if (qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS"))
        return true;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !runtime.isEmpty() && QFileInfo::exists(runtime + QStringLiteral("/bus"));
}

bool isInputEvent(QEvent::Type type)
{
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TabletPress:
        return true;
    default:
        return false;
    }
}

} // namespace

ScreenAwake::ScreenAwake(BoardView &board)
    : QObject(&board)
    , m_board(board)
{
    m_quiet.setSingleShot(true);
    connect(&m_quiet, &QTimer::timeout, this, &ScreenAwake::update);

    TicketModel &model = board.model();
    const auto changed = [this](CardLayout::Tab tab) {
        if (tab == CardLayout::Tab::Main)
            ticketsChanged();
    };
    connect(&model, &TicketModel::replaced, this, changed);
    connect(&model, &TicketModel::appended, this, changed);
    connect(&model, &TicketModel::removed, this, changed);
    // Appended has already counted the new ticket as open: this only wakes the screen.
    connect(&model, &TicketModel::arrived, this, &ScreenAwake::wake);
    connect(&board, &BoardView::alarmChanged, this, &ScreenAwake::alarmChanged);
    qApp->installEventFilter(this);

    openX11();
    ticketsChanged();
}

ScreenAwake::~ScreenAwake()
{
    // The server and the desktop would both let go when the board's connections end; a board
    // that goes on without its aids should not keep the screen awake.
    if (m_holding) {
        suspendX11(false);
        uninhibit();
    }
}

bool ScreenAwake::eventFilter(QObject *watched, QEvent *event)
{
    if (isInputEvent(event->type()))
        startQuietTime();
    return QObject::eventFilter(watched, event);
}

void ScreenAwake::ticketsChanged()
{
    const bool open = !m_board.model().tickets(CardLayout::Tab::Main).empty();
    const bool lastLeft = m_open && !open;
    m_open = open;
    if (lastLeft)
        startQuietTime();
    else
        update();
}

void ScreenAwake::alarmChanged(bool on)
{
    // The cook has to see the alarm; its end changes nothing, the quiet time runs on.
    if (!on)
        return;
    startQuietTime();
    wake();
}

void ScreenAwake::startQuietTime()
{
    m_quiet.start(m_quietMs);
    update();
}

void ScreenAwake::update()
{
    setHolding(m_open || m_quiet.isActive());
}

void ScreenAwake::setHolding(bool on)
{
    if (on == m_holding)
        return;
    m_holding = on;
    suspendX11(on);
    if (on)
        inhibit();
    else
        uninhibit();
    emit holdingChanged(on);
}

void ScreenAwake::wake()
{
    wakeX11();
    emit woke();
}

void ScreenAwake::inhibit()
{
    if (m_inhibitPending || m_cookie)
        return;
    if (!sessionBusExists() || !QDBusConnection::sessionBus().isConnected())
        return;
    m_inhibitPending = true;
    sendInhibit(mainPath);
}

void ScreenAwake::sendInhibit(const QString &path)
{
    QDBusMessage call = screenSaverCall(path, QStringLiteral("Inhibit"));
    call << QCoreApplication::applicationName()
         << QStringLiteral("Open tickets on the kitchen board");
    auto *watcher =
        new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, path](QDBusPendingCallWatcher *w) { inhibitAnswered(w, path); });
}

void ScreenAwake::inhibitAnswered(QDBusPendingCallWatcher *watcher, const QString &path)
{
    watcher->deleteLater();
    const QDBusPendingReply<uint> reply = *watcher;
    if (reply.isError()) {
        const QDBusError::ErrorType type = reply.error().type();
        if (path == mainPath
            && (type == QDBusError::UnknownObject || type == QDBusError::UnknownMethod
                || type == QDBusError::UnknownInterface)) {
            sendInhibit(shortPath);
            return;
        }
        // No desktop that inhibits: the X11 part, where there is one, does the work.
        m_inhibitPending = false;
        emit inhibitionChanged();
        return;
    }
    m_inhibitPending = false;
    m_cookie = reply.value();
    m_cookiePath = path;
    // The quiet time may have ended while the desktop was answering.
    if (!m_holding)
        uninhibit();
    else
        emit inhibitionChanged();
}

void ScreenAwake::uninhibit()
{
    if (!m_cookie)
        return;
    QDBusMessage call = screenSaverCall(m_cookiePath, QStringLiteral("UnInhibit"));
    call << *m_cookie;
    m_cookie.reset();
    // No answer is needed: a desktop that lost the cookie has nothing to take back.
    QDBusConnection::sessionBus().send(call);
    emit inhibitionChanged();
}

#ifdef TAVLIX_HAVE_XSS

// Xlib's macros (None, Bool, Status, KeyPress…) clash with Qt's names: its headers come last, with
// only the X11 part after them.
#include <X11/Xlib.h>
#include <X11/extensions/dpms.h>
#include <X11/extensions/scrnsaver.h>

void ScreenAwake::openX11()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    const auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    Display *display = x11 ? x11->display() : nullptr;
    if (!display)
        return;
    int event = 0;
    int error = 0;
    int major = 0;
    int minor = 0;
    // Suspending came with version 1.1 of the extension.
    if (!XScreenSaverQueryExtension(display, &event, &error)
        || !XScreenSaverQueryVersion(display, &major, &minor) || major < 1
        || (major == 1 && minor < 1))
        return;
    m_display = display;
    m_dpms = DPMSQueryExtension(display, &event, &error) && DPMSCapable(display);
}

void ScreenAwake::suspendX11(bool on)
{
    if (!m_display)
        return;
    // A suspension also holds off the server's DPMS timeouts, and belongs to this connection only.
    XScreenSaverSuspend(m_display, on ? True : False);
    XFlush(m_display);
}

void ScreenAwake::wakeX11()
{
    if (!m_display)
        return;
    XResetScreenSaver(m_display);
    if (m_dpms) {
        // Only a monitor the session lets DPMS switch off is switched on; the settings stay.
        CARD16 level = DPMSModeOn;
        BOOL enabled = False;
        if (DPMSInfo(m_display, &level, &enabled) && enabled && level != DPMSModeOn)
            DPMSForceLevel(m_display, DPMSModeOn);
    }
    XFlush(m_display);
}

#else

void ScreenAwake::openX11() { }
void ScreenAwake::suspendX11(bool) { }
void ScreenAwake::wakeX11() { }

#endif
