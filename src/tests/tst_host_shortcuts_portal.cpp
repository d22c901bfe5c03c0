// The global shortcut service through the desktop portal, against a fake portal on a private D-Bus bus.
#include "host/shortcuts/GlobalShortcutService.h"
#include "host/shortcuts/PortalShortcutBackend.h"
#include "host/shortcuts/PortalShortcutTypes.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QJsonArray>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/prctl.h>

using namespace murmela;
using namespace murmela::host;

namespace {
const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");

// A bus of its own: nothing on it can be started on demand, so a missing portal stays missing.
const char* kBusConfig = "<busconfig><type>session</type><listen>unix:tmpdir=%1</listen><auth>EXTERNAL</auth>"
                         "<policy context=\"default\"><allow send_destination=\"*\" "
                         "eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
                         "<allow own=\"*\"/></policy></busconfig>";

// Runs the event loop while waiting, because client, fake portal and service share this thread. A
// future that stays unfinished for 5 seconds becomes a failure, where result() would block the
// test for good.
HostResult await(QFuture<HostResult> future) {
  if (!QTest::qWaitFor([&] { return future.isFinished(); }, 5000))
    return HostResult::failure(QStringLiteral("no answer"));
  return future.result();
}

// Argument of "register" and "unregister", which take a list; "is_registered" takes the single
// text built by shortcut().
QJsonObject shortcuts(const QStringList& texts) {
  return {{QStringLiteral("shortcuts"), QJsonArray::fromStringList(texts)}};
}
QJsonObject shortcut(const QString& text) {
  return {{QStringLiteral("shortcut"), text}};
}
} // namespace

// The portal's global shortcuts as the desktop serves them: requests answer through Response signals on
// request objects named by the caller's token.
class FakePortal : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.GlobalShortcuts")
  Q_PROPERTY(uint version READ version)
public:
  // Bind confirms what was asked for with code 0, Cancel answers with code 1, and LeaveOut reports
  // success with code 0 but an empty list, so a client has to read the list and not just the code.
  enum class Answer { Bind, Cancel, LeaveOut };

  explicit FakePortal(QDBusConnection bus) : m_bus(std::move(bus)) {}
  uint version() const { return 1; }

  // Sends Activated or Deactivated for the latest session. The interface name is taken from the
  // class info above, so that the exported slots and these signals cannot drift apart.
  void signal(const QString& name, const QString& id) {
    QDBusMessage message = QDBusMessage::createSignal(kPortalPath, metaObject()->classInfo(0).value(), name);
    message << QVariant::fromValue(QDBusObjectPath(session)) << id << quint64(0) << QVariantMap();
    m_bus.send(message);
  }
  // Closed is sent from the session's own path, not the portal's, so a session must have been
  // created before this is called.
  void closeSession() {
    QDBusMessage message = QDBusMessage::createSignal(
        session, QStringLiteral("org.freedesktop.portal.Session"), QStringLiteral("Closed"));
    message << QVariantMap();
    m_bus.send(message);
  }
  // Maps each shortcut id to its trigger. The map is sorted by id, so comparisons do not depend on
  // the order in which the client listed them.
  QMap<QString, QString> boundTriggers() const {
    QMap<QString, QString> triggers;
    for (const PortalShortcut& entry : bound)
      triggers.insert(entry.id, entry.properties.value(QStringLiteral("preferred_trigger")).toString());
    return triggers;
  }

  Answer answer = Answer::Bind;
  int sessions = 0;
  QString session;
  // Holds the list from the latest bind for the current session, even if the answer then cancels
  // it or leaves it out.
  PortalShortcutList bound;

public Q_SLOTS:
  // Builds the session path from the caller's token: "abc" gives a path ending in
  // "/session/fake/abc". The method itself returns only the request's path; the session handle
  // follows in the Response, as a string.
  QDBusObjectPath CreateSession(const QVariantMap& options) {
    ++sessions;
    session = kPortalPath + QStringLiteral("/session/fake/") +
              options.value(QStringLiteral("session_handle_token")).toString();
    return respond(options, 0, {{QStringLiteral("session_handle"), session}});
  }
  // QtDBus finds the parameter's D-Bus type by its full name.
  QDBusObjectPath BindShortcuts(const QDBusObjectPath& sessionHandle,
                                const QList<murmela::host::PortalShortcut>& shortcuts, const QString&,
                                const QVariantMap& options) {
    // A bind for any session but the latest is answered with code 2 and leaves the bound list as
    // it was.
    if (sessionHandle.path() != session)
      return respond(options, 2, {});
    // Replaced, not merged: a client that wants to keep earlier shortcuts has to send them again
    // with each bind.
    bound = shortcuts;
    if (answer == Answer::Cancel)
      return respond(options, 1, {});
    const PortalShortcutList answered = answer == Answer::Bind ? shortcuts : PortalShortcutList{};
    return respond(options, 0, {{QStringLiteral("shortcuts"), QVariant::fromValue(answered)}});
  }

private:
  // The answer follows the method's reply, as from a portal that asks the user first.
  QDBusObjectPath respond(const QVariantMap& options, uint code, const QVariantMap& results) {
    // The path depends only on the caller's token, so a client can work it out and listen for the
    // Response before it makes the call.
    const QString path = kPortalPath + QStringLiteral("/request/fake/") +
                         options.value(QStringLiteral("handle_token")).toString();
    // The zero timer fires once the slot has returned and its reply is on the way. Values are
    // captured by copy because the references are gone by then, and having the portal as context
    // drops the timer if cleanup() destroys it first.
    QTimer::singleShot(0, this, [this, path, code, results] {
      QDBusMessage message = QDBusMessage::createSignal(
          path, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"));
      message << code << results;
      m_bus.send(message);
    });
    return QDBusObjectPath(path);
  }
  QDBusConnection m_bus;
};

// Something else at the portal's path, without the global shortcuts interface.
class OtherPortalObject : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
  Q_PROPERTY(uint version READ version)
public:
  // The same version number as the fake portal, but under another interface, so finding some
  // object at the path must not pass for shortcut support.
  uint version() const { return 1; }
};

// Runs one private bus for the whole class, with the client and the portal on separate connections
// to it. A fresh fake portal is made for each test, but it appears on the bus only when a test
// publishes it, so a test can also run without one.
class PortalShortcutsTest : public QObject {
  Q_OBJECT

  QTemporaryDir m_dir;
  QProcess m_daemon;
  // Optional because the connections can only be made once the daemon has printed its address.
  std::optional<QDBusConnection> m_client;
  std::optional<QDBusConnection> m_portalBus;
  std::unique_ptr<FakePortal> m_portal;
  OtherPortalObject m_other;

  struct Harness {
    // Before the service: a service that ends releases what is held.
    QList<QJsonObject> events;
    std::unique_ptr<GlobalShortcutService> service;
    QStringList states() const {
      QStringList list;
      for (const QJsonObject& event : events)
        list << event.value(QLatin1String("state")).toString();
      return list;
    }
    HostResult call(const QString& operation, const QJsonObject& args) {
      return await(service->call(operation, args));
    }
  };
  // The harness lives on the heap because the event sink keeps a pointer to its list; a harness
  // returned by value could move and leave that pointer dangling.
  std::unique_ptr<Harness> makeHarness() {
    auto harness = std::make_unique<Harness>();
    harness->service =
        std::make_unique<GlobalShortcutService>(std::make_unique<PortalShortcutBackend>(*m_client));
    harness->service->setEventSink([events = &harness->events](const QString&, const QJsonValue& payload) {
      events->append(payload.toObject());
    });
    return harness;
  }
  // The object goes up before the name, so whoever sees the service appear can already call it.
  // Properties are exported along with the slots so that the version can be read.
  void publishPortal(QObject* object) {
    QVERIFY(m_portalBus->registerObject(
        kPortalPath, object, QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties));
    QVERIFY(m_portalBus->registerService(kPortalService));
  }

private Q_SLOTS:
  void initTestCase() {
    // QtDBus can only pack and unpack the shortcut structures after their types are registered, so
    // this comes before any bus traffic.
    registerPortalShortcutTypes();
    QFile config(m_dir.filePath(QStringLiteral("bus.conf")));
    QVERIFY(config.open(QIODevice::WriteOnly));
    // The test's directory replaces %1, so the bus socket is created there and removed with it.
    config.write(QString::fromLatin1(kBusConfig).arg(m_dir.path()).toUtf8());
    // Closing flushes the file; the daemon must not read a half-written configuration.
    config.close();
    // The bus ends with the test, also when the test crashes.
    m_daemon.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    // With --nofork the daemon stays the direct child, which terminate() and the death signal can
    // reach. The address goes to standard output, where it is read below.
    m_daemon.start(QStringLiteral("dbus-daemon"),
                   {QStringLiteral("--config-file=") + config.fileName(), QStringLiteral("--nofork"),
                    QStringLiteral("--print-address=1")});
    QVERIFY(m_daemon.waitForReadyRead(10000));
    const QString address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    // Qt keeps connections under these names, and cleanupTestCase() needs the same names to close
    // them.
    m_client = QDBusConnection::connectToBus(address, QStringLiteral("client"));
    m_portalBus = QDBusConnection::connectToBus(address, QStringLiteral("portal"));
    QVERIFY(m_client->isConnected());
    QVERIFY(m_portalBus->isConnected());
  }
  void init() { m_portal = std::make_unique<FakePortal>(*m_portalBus); }
  // Takes the name and the object off the bus before the portal is destroyed, so no call can reach
  // a dead object. It also clears the path of the shared m_other, which outlives the test.
  void cleanup() {
    m_portalBus->unregisterService(kPortalService);
    m_portalBus->unregisterObject(kPortalPath);
    m_portal.reset();
  }
  // The members are handles to connections that Qt also holds by name, so both are let go before
  // the daemon is stopped. Waiting for its end keeps the QProcess destructor from finding it still
  // running.
  void cleanupTestCase() {
    m_client.reset();
    m_portalBus.reset();
    QDBusConnection::disconnectFromBus(QStringLiteral("client"));
    QDBusConnection::disconnectFromBus(QStringLiteral("portal"));
    m_daemon.terminate();
    m_daemon.waitForFinished();
  }

  void boundShortcutsAreRegistered() {
    publishPortal(m_portal.get());
    auto harness = makeHarness();
    // Asked before the portal answered, is_registered still waits for the registration.
    QFuture<HostResult> registered =
        harness->service->call(QStringLiteral("register"), shortcuts({"Alt+Shift+V"}));
    QFuture<HostResult> known =
        harness->service->call(QStringLiteral("is_registered"), shortcut("Alt+Shift+V"));
    QVERIFY(await(registered).ok);
    QCOMPARE(await(known).value, QJsonValue(true));
    // The portal's notation differs from the client's: modifiers turn to upper case and the letter
    // to lower case, so "Alt+Shift+V" is requested as "ALT+SHIFT+v". The id keeps the client's
    // spelling, and later signals refer to it.
    QCOMPARE(m_portal->boundTriggers(), (QMap<QString, QString>{{"Alt+Shift+V", "ALT+SHIFT+v"}}));

    // A later shortcut joins the same session, bound together with the first.
    QVERIFY(
        harness->call(QStringLiteral("register"), shortcuts({"CommandOrControl+F5", "Alt+Shift+Enter"})).ok);
    QCOMPARE(m_portal->sessions, 1);
    // CommandOrControl becomes CTRL, Enter becomes Return, and F5 stays as it is. Since the fake
    // portal keeps only the latest list, the first entry is here because the client sent it again.
    QCOMPARE(m_portal->boundTriggers(), (QMap<QString, QString>{{"Alt+Shift+V", "ALT+SHIFT+v"},
                                                                {"CommandOrControl+F5", "CTRL+F5"},
                                                                {"Alt+Shift+Enter", "ALT+SHIFT+Return"}}));
  }

  void activationsArePressesAndReleases() {
    publishPortal(m_portal.get());
    auto harness = makeHarness();
    QVERIFY(harness->call(QStringLiteral("register"), shortcuts({"Alt+Shift+V"})).ok);
    // Never registered, so this activation must not turn into an event.
    m_portal->signal(QStringLiteral("Activated"), QStringLiteral("Alt+B"));
    m_portal->signal(QStringLiteral("Activated"), QStringLiteral("Alt+Shift+V"));
    // A repeat while the shortcut is still held. The four signals sent here end up as just two
    // events, one press and one release.
    m_portal->signal(QStringLiteral("Activated"), QStringLiteral("Alt+Shift+V"));
    m_portal->signal(QStringLiteral("Deactivated"), QStringLiteral("Alt+Shift+V"));
    QTRY_COMPARE(harness->states(), (QStringList{"Pressed", "Released"}));
    for (const QJsonObject& event : std::as_const(harness->events)) {
      QCOMPARE(event.value(QLatin1String("shortcut")).toString(), QStringLiteral("Alt+Shift+V"));
      QVERIFY(event.value(QLatin1String("id")).toDouble() > 0);
    }
    // After unregistering, the portal's activations no longer count.
    QVERIFY(harness->call(QStringLiteral("unregister"), shortcuts({"Alt+Shift+V"})).ok);
    // No wait can prove that an event stays away. This signal is therefore followed by one for
    // Alt+B, and as the bus keeps a sender's order, a wrongly counted one would show up first.
    m_portal->signal(QStringLiteral("Activated"), QStringLiteral("Alt+Shift+V"));
    QVERIFY(harness->call(QStringLiteral("register"), shortcuts({"Alt+B"})).ok);
    m_portal->signal(QStringLiteral("Activated"), QStringLiteral("Alt+B"));
    // Pressed and Released from before plus one press of Alt+B make three. Had the unregistered
    // shortcut counted, it would be the third event and the check of the last one would fail.
    QTRY_COMPARE(harness->events.size(), 3);
    QCOMPARE(harness->events.last().value(QLatin1String("shortcut")).toString(), QStringLiteral("Alt+B"));
  }

  void closedSessionReleasesAndForgets() {
    publishPortal(m_portal.get());
    auto harness = makeHarness();
    QVERIFY(harness->call(QStringLiteral("register"), shortcuts({"Alt+Shift+V"})).ok);
    m_portal->signal(QStringLiteral("Activated"), QStringLiteral("Alt+Shift+V"));
    // The press has to arrive before the session closes, otherwise there would be nothing held to
    // release.
    QTRY_COMPARE(harness->states(), QStringList{"Pressed"});

    m_portal->closeSession();
    // The portal sends no Deactivated here; the release comes from the client side, so a held key
    // does not stay pressed forever.
    QTRY_COMPARE(harness->states(), (QStringList{"Pressed", "Released"}));
    QCOMPARE(harness->call(QStringLiteral("is_registered"), shortcut("Alt+Shift+V")).value,
             QJsonValue(false));
    // The next registration opens a new session.
    QVERIFY(harness->call(QStringLiteral("register"), shortcuts({"Alt+Shift+V"})).ok);
    // One session from the first registration and one from this; reusing the closed handle would
    // leave the count at 1.
    QCOMPARE(m_portal->sessions, 2);
  }

  void refusedShortcutsAreNotRegistered_data() {
    QTest::addColumn<QString>("portal");
    QTest::newRow("user cancels") << "cancel";
    QTest::newRow("answer leaves it out") << "leave out";
    QTest::newRow("no portal on the bus") << "none";
    QTest::newRow("portal without global shortcuts") << "other";
  }
  // Each row picks what is on the bus before the service is made. "none" matches neither branch,
  // so nothing is published and the portal's name has no owner. All four cases must end alike: a
  // failure with an error text, and a shortcut that does not count as registered.
  void refusedShortcutsAreNotRegistered() {
    QFETCH(QString, portal);
    if (portal == QLatin1String("cancel") || portal == QLatin1String("leave out")) {
      // Set before the portal is published, so the first bind already meets this answer.
      m_portal->answer =
          portal == QLatin1String("cancel") ? FakePortal::Answer::Cancel : FakePortal::Answer::LeaveOut;
      publishPortal(m_portal.get());
    } else if (portal == QLatin1String("other")) {
      publishPortal(&m_other);
    }
    auto harness = makeHarness();
    const HostResult result = harness->call(QStringLiteral("register"), shortcuts({"Alt+Shift+V"}));
    QVERIFY(!result.ok);
    QVERIFY(!result.error.isEmpty());
    // Asked after the failure, this shows that the refused attempt left no entry behind in the
    // service.
    QCOMPARE(harness->call(QStringLiteral("is_registered"), shortcut("Alt+Shift+V")).value,
             QJsonValue(false));
  }
};

// Needs an event loop for D-Bus and the timers but no windows, so it also runs without a display.
QTEST_GUILESS_MAIN(PortalShortcutsTest)
#include "tst_host_shortcuts_portal.moc"
