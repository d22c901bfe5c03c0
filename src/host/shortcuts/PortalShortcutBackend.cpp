/*
 * Turns each registration into a chain of asynchronous D-Bus calls: translate the key into a
 * portal trigger, make sure a session exists, then bind. The portal's methods answer twice, first
 * with a request path and later with a Response signal, so request() keeps the continuation in
 * m_requests under its token until onResponse() or a failed call takes it out. A shortcut enters
 * m_bound only after a confirmed bind. The signal handlers check incoming activations against
 * m_bound and m_held, so that each reported press gets one release.
 */
#include "PortalShortcutBackend.h"

#include "PortalShortcutTypes.h"
#include "XKeySymbols.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDebug>

namespace murmela::host {

namespace {
const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kShortcutsInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
const QString kRequestInterface = QStringLiteral("org.freedesktop.portal.Request");
const QString kSessionInterface = QStringLiteral("org.freedesktop.portal.Session");
// The same code a Response carries for other failures, so a failed D-Bus call and a refusal both
// meet the callers' test for a code other than 0.
constexpr uint kOtherFailure = 2;

// Request and session tokens name objects of the portal: unique within the process, path-safe.
QString nextToken() {
  // Requests and sessions share the counter: in process 4242 the first tokens are murmela_4242_1
  // and murmela_4242_2.
  static int counter = 0;
  return QStringLiteral("murmela_%1_%2").arg(QCoreApplication::applicationPid()).arg(++counter);
}

QString lastPathElement(const QString& path) {
  return path.section(QLatin1Char('/'), -1);
}

// A handle may arrive as a D-Bus object path or as a plain string; both become the same text, so
// either can be compared with m_session.
QString pathText(const QVariant& value) {
  if (value.metaType() == QMetaType::fromType<QDBusObjectPath>())
    return value.value<QDBusObjectPath>().path();
  return value.toString();
}

// QtDBus leaves a custom type nested in a property map as an undecoded QDBusArgument, which has to
// be cast by hand. A missing value gives an empty list.
PortalShortcutList shortcutList(const QVariant& value) {
  if (value.metaType() == QMetaType::fromType<QDBusArgument>())
    return qdbus_cast<PortalShortcutList>(value.value<QDBusArgument>());
  return value.value<PortalShortcutList>();
}
} // namespace

PortalShortcutBackend::PortalShortcutBackend(QDBusConnection bus, QObject* parent) :
    QObject(parent), m_bus(std::move(bus)) {
  // Must come before bind() first puts a shortcut list into a message, since QtDBus can only
  // marshal registered types.
  registerPortalShortcutTypes();
  // Responses come from request objects whose path only the portal knows for sure; the token tells ours.
  m_bus.connect(QString(), QString(), kRequestInterface, QStringLiteral("Response"), this,
                SLOT(onResponse(QDBusMessage)));
  m_bus.connect(kPortalService, kPortalPath, kShortcutsInterface, QStringLiteral("Activated"), this,
                SLOT(onActivated(QDBusMessage)));
  m_bus.connect(kPortalService, kPortalPath, kShortcutsInterface, QStringLiteral("Deactivated"), this,
                SLOT(onDeactivated(QDBusMessage)));
}

PortalShortcutBackend::~PortalShortcutBackend() {
  // send() does not wait for an answer, so ending the program is not held up by the portal.
  if (!m_session.isEmpty())
    m_bus.send(QDBusMessage::createMethodCall(kPortalService, m_session, kSessionInterface,
                                              QStringLiteral("Close")));
  for (const QString& text : std::as_const(m_held))
    reportReleased(text);
}

void PortalShortcutBackend::registerShortcut(const QString& text, const Shortcut& shortcut, Done done) {
  const QString trigger = portalTrigger(shortcut);
  // A key without a portal trigger fails here, before any D-Bus traffic and without opening a
  // session.
  if (trigger.isEmpty())
    return done(false, QStringLiteral("the desktop has no key %1").arg(shortcut.key));
  const QVariantMap properties{{QStringLiteral("description"), text},
                               {QStringLiteral("preferred_trigger"), trigger}};
  ensureSession([this, text, properties, done](const QString& error) {
    if (!error.isEmpty())
      return done(false, error);
    bind(text, properties, done);
  });
}

void PortalShortcutBackend::unregisterShortcut(const QString& text) {
  // The portal has no way to unbind; the shortcut's activations are ignored from now on.
  m_bound.remove(text);
  // remove() is true only for a shortcut whose press was reported, so no release goes out without
  // a press.
  if (m_held.remove(text))
    reportReleased(text);
}

// Asks for the interface's version only to learn whether the portal offers it: a successful reply
// passes whatever the number is, and an error reply stops the registration.
void PortalShortcutBackend::checkPortal(Next next) {
  QDBusMessage get = QDBusMessage::createMethodCall(
      kPortalService, kPortalPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
  get << kShortcutsInterface << QStringLiteral("version");
  auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(get), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this, [next](QDBusPendingCallWatcher* call) {
    // The watcher is still emitting its signal here, so it must not be deleted directly.
    call->deleteLater();
    if (call->isError())
      return next(QStringLiteral("no desktop portal for global shortcuts (%1)").arg(call->error().message()));
    next({});
  });
}

void PortalShortcutBackend::ensureSession(Next next) {
  // With a session open, the continuation runs at once, before this returns. Otherwise it runs
  // from a later D-Bus reply.
  if (!m_session.isEmpty())
    return next({});
  checkPortal([this, next](const QString& error) {
    if (!error.isEmpty())
      return next(error);
    const QVariantMap options{{QStringLiteral("session_handle_token"), nextToken()}};
    request(QStringLiteral("CreateSession"), {}, options,
            [this, next](uint code, const QVariantMap& results, const QString& error) {
              const QString session = pathText(results.value(QStringLiteral("session_handle")));
              // m_session stays empty after a failure, so the next registration tries the whole
              // chain again.
              if (code != 0 || session.isEmpty())
                return next(error.isEmpty() ? QStringLiteral("the desktop portal refused a session") : error);
              m_session = session;
              // Only now is the session's path known, so Closed cannot be connected in the
              // constructor with the other signals. endSession() disconnects it again.
              m_bus.connect(kPortalService, m_session, kSessionInterface, QStringLiteral("Closed"), this,
                            SLOT(onSessionClosed(QDBusMessage)));
              next({});
            });
  });
}

void PortalShortcutBackend::bind(const QString& text, const QVariantMap& properties, Done done) {
  PortalShortcutList shortcuts;
  // With A and B bound, registering C sends three entries: A and B with their stored properties,
  // then C. C is not stored until the answer confirms it, so a refused shortcut is not sent along
  // with later ones.
  for (auto it = m_bound.cbegin(); it != m_bound.cend(); ++it)
    shortcuts << PortalShortcut{it.key(), it.value()};
  shortcuts << PortalShortcut{text, properties};
  const QVariantList arguments{QVariant::fromValue(QDBusObjectPath(m_session)),
                               QVariant::fromValue(shortcuts), QString()};
  request(QStringLiteral("BindShortcuts"), arguments, {},
          [this, text, properties, done](uint code, const QVariantMap& results, const QString& error) {
            if (code != 0)
              return done(false,
                          error.isEmpty() ? QStringLiteral("the desktop portal did not bind it") : error);
            // Code 0 alone is not enough: the portal may answer successfully and still leave the
            // new shortcut out of its list, which counts as a failure below.
            for (const PortalShortcut& bound : shortcutList(results.value(QStringLiteral("shortcuts")))) {
              if (bound.id == text) {
                m_bound.insert(text, properties);
                return done(true, {});
              }
            }
            done(false, QStringLiteral("the desktop portal did not bind it"));
          });
}

void PortalShortcutBackend::request(const QString& method, QVariantList arguments, QVariantMap options,
                                    Response response) {
  const QString token = nextToken();
  options.insert(QStringLiteral("handle_token"), token);
  // Stored before the call goes out, so the continuation is already in place whenever the Response
  // signal arrives.
  m_requests.insert(token, std::move(response));
  QDBusMessage call =
      QDBusMessage::createMethodCall(kPortalService, kPortalPath, kShortcutsInterface, method);
  // The options map is the last argument of both CreateSession and BindShortcuts, so it is
  // appended here with the token already inside.
  call.setArguments(arguments << options);
  auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, token](QDBusPendingCallWatcher* call) {
    call->deleteLater();
    const QDBusPendingReply<QDBusObjectPath> reply = *call;
    if (reply.isError()) {
      // take() removes the entry as it reads it, so a continuation runs at most once. It yields an
      // empty function when the request was already answered.
      if (const Response response = m_requests.take(token))
        response(kOtherFailure, {}, reply.error().message());
      return;
    }
    // A portal that names the request differently from the token is followed by its own name.
    const QString named = lastPathElement(reply.value().path());
    // If the Response came before this reply, the token is already gone and there is nothing to
    // move.
    if (named != token && m_requests.contains(token))
      m_requests.insert(named, m_requests.take(token));
  });
}

void PortalShortcutBackend::onResponse(const QDBusMessage& message) {
  // The last path element is the key: a path ending in /murmela_4242_3 finds the request stored
  // under murmela_4242_3. Responses to requests not stored here give an empty function and are
  // dropped.
  const Response response = m_requests.take(lastPathElement(message.path()));
  if (!response || message.arguments().size() < 2)
    return;
  response(message.arguments().at(0).toUInt(), qdbus_cast<QVariantMap>(message.arguments().at(1)), {});
}

void PortalShortcutBackend::onActivated(const QDBusMessage& message) {
  const QVariantList arguments = message.arguments();
  // The check for an empty m_session matters because a handle that yields no text would otherwise
  // equal it while no session is open.
  if (arguments.size() < 2 || pathText(arguments.at(0)) != m_session || m_session.isEmpty())
    return;
  const QString text = arguments.at(1).toString();
  // A repeated Activated for a held shortcut is no new press, and one for an unregistered shortcut
  // is ignored although the portal still has it bound.
  if (m_bound.contains(text) && !m_held.contains(text)) {
    m_held.insert(text);
    reportPressed(text);
  }
}

void PortalShortcutBackend::onDeactivated(const QDBusMessage& message) {
  const QVariantList arguments = message.arguments();
  if (arguments.size() < 2 || pathText(arguments.at(0)) != m_session || m_session.isEmpty())
    return;
  const QString text = arguments.at(1).toString();
  // Needs no look at m_bound: unregistering already took the shortcut out of m_held and reported
  // its release, so a late Deactivated does nothing.
  if (m_held.remove(text))
    reportReleased(text);
}

void PortalShortcutBackend::onSessionClosed(const QDBusMessage& message) {
  if (message.path() != m_session)
    return;
  qInfo().noquote() << "[shortcuts] the desktop portal closed the shortcut session";
  endSession();
}

void PortalShortcutBackend::endSession() {
  // Must run before m_session is cleared, because the session path identifies the connection to
  // remove.
  m_bus.disconnect(kPortalService, m_session, kSessionInterface, QStringLiteral("Closed"), this,
                   SLOT(onSessionClosed(QDBusMessage)));
  m_session.clear();
  // Both sets are copied out and emptied before any handler runs, so a handler that calls back
  // into this object finds it without a session or shortcuts, and the loops below are not
  // disturbed. Releases go first, so a press is closed before its shortcut is reported lost.
  const QSet<QString> held = std::exchange(m_held, {});
  const QStringList lost = m_bound.keys();
  m_bound.clear();
  for (const QString& text : held)
    reportReleased(text);
  for (const QString& text : lost)
    reportLost(text);
}

} // namespace murmela::host
