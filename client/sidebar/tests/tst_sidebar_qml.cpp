// The sidebar and the dock rendered offscreen against the local service: badges that rise with hub
// events and clear on opening, building a server's tree through the dialogs with a scripted drag, a
// failed layout save, the permission gates, a channel's permission rules, joining by an invite link and
// deleting a server.
#include "Scenario.h"
#include "ServiceProcess.h"
#include "ShellTestClient.h"
#include "core/state/NotificationStore.h"
#include "core/state/ReadStateStore.h"
#include "core/state/ServerStore.h"
#include "core/state/ToastStore.h"
#include "core/state/WorkspaceStore.h"
#include "sidebar/ChannelTree.h"

#include <QtTest>

using namespace murmela;
using namespace murmela::testing;

namespace {

const QString password = QStringLiteral("password-123");

QPoint centreOf(QQuickItem* item) {
  return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
}

void click(QQuickWindow& window, QQuickItem* item, Qt::MouseButton button = Qt::LeftButton) {
  QVERIFY(item);
  QTest::mouseClick(&window, button, {}, centreOf(item));
}

// A press, a move in steps and a release, as a hand would drag.
void drag(QQuickWindow& window, QPoint from, QPoint to) {
  QTest::mousePress(&window, Qt::LeftButton, {}, from);
  const int steps = 8;
  for (int i = 1; i <= steps; ++i)
    QTest::mouseMove(&window, from + (to - from) * i / steps, 5);
  QTest::mouseRelease(&window, Qt::LeftButton, {}, to, 5);
}

bool hasToast(ClientContext* context, const QString& message) {
  const auto& toasts = context->toasts()->toasts();
  return std::any_of(toasts.begin(), toasts.end(), [&](const auto& t) { return t.message == message; });
}

// A label's text, or a badge's.
QString text(QQuickItem* item) {
  if (!item)
    return {};
  const QVariant label = item->property("label");
  return label.isValid() ? label.toString() : item->property("text").toString();
}

// The visible item with this name anywhere in the window, dialogs and menus included.
QQuickItem* shownIn(QQuickItem* item, const QString& name) {
  if (!item->isVisible())
    return nullptr;
  if (item->objectName() == name)
    return item;
  for (QQuickItem* child : item->childItems())
    if (QQuickItem* found = shownIn(child, name))
      return found;
  return nullptr;
}

// The server's tree as the service holds it: top-level items in order, each category with its channels
// in brackets, e.g. "Text[general] Projects[] plans".
QString serviceTree(ServiceClient& api, const QString& serverId, const QString& token) {
  sidebar::TreeLayout layout;
  for (const QJsonValue& c : api.get("/api/servers/" + serverId + "/channels/categories", token).array())
    layout.categories.append(Category::fromJson(c.toObject()));
  for (const QJsonValue& c : api.get("/api/servers/" + serverId + "/channels", token).array())
    layout.channels.append(Channel::fromJson(c.toObject()));
  QStringList out;
  for (const sidebar::TreeItem& item : sidebar::topLevel(layout)) {
    if (item.kind == sidebar::TreeItem::Kind::Channel) {
      for (const Channel& c : layout.channels)
        if (c.id == item.id)
          out << c.name;
      continue;
    }
    QStringList children;
    for (const Channel& c : sidebar::childrenOf(layout, item.id))
      children << c.name;
    for (const Category& c : layout.categories)
      if (c.id == item.id)
        out << c.name + "[" + children.join(' ') + "]";
  }
  return out.join(' ');
}

// Waits until the menu holding this shown item has finished opening, so that a click lands on it.
// Menu items are chosen through their signal: where a freshly opened menu sits is settled by Qt
// on a later frame, so a synthetic click at its items can miss.
void choose(QQuickItem* menuItem) {
  QVERIFY(menuItem);
  QVERIFY(menuItem->isEnabled());
  QVERIFY(QMetaObject::invokeMethod(menuItem, "triggered"));
}

void waitOpened(QQuickItem* root, const char* itemName) {
  QQuickItem* item = nullptr;
  QTRY_VERIFY2((item = shownIn(root, QString::fromLatin1(itemName))), itemName);
  auto* menu = item->property("menu").value<QObject*>();
  QVERIFY2(menu, itemName);
  QTRY_VERIFY(menu->property("opened").toBool());
}

} // namespace

class SidebarQmlTest : public QObject {
  Q_OBJECT
  ServiceProcess m_service;
  std::unique_ptr<ServiceClient> m_api;
  int m_serial = 0;

  Account newUser(const QString& prefix) {
    return m_api->registerUser(prefix + QString::number(++m_serial), password);
  }
  // Signs in, shows the workspace and waits until the start is done.
  static void open(ShellTestClient& client, const Account& account) {
    QVERIFY(client.signIn(account.username, password));
    QVERIFY(client.show());
    QQuickItem* page = nullptr;
    QTRY_VERIFY2_WITH_TIMEOUT((page = client.find(QStringLiteral("workspacePage"))), "no page", 20000);
    QObject* session = page->findChild<QObject*>(QStringLiteral("workspaceSession"));
    QTRY_VERIFY_WITH_TIMEOUT(session && !session->property("loading").toBool(), 20000);
  }
  static QQuickItem* shown(ShellTestClient& client, const QString& name) {
    return shownIn(client.window().contentItem(), name);
  }
  static QQuickItem* row(ShellTestClient& client, const QString& name) {
    return client.find(QStringLiteral("channelRow-") + name);
  }

private Q_SLOTS:
  void initTestCase() {
    QVERIFY2(m_service.start(), qPrintable(m_service.output()));
    m_api = std::make_unique<ServiceClient>(m_service.baseUrl());
  }

  void badgesRiseWithHubEventsAndClearWhenOpened() {
    Scenario scenario(*m_api);
    const Account owner = newUser("owner");
    const Account member = newUser("member");
    const ServerSetup server = scenario.createServer(owner, QStringLiteral("Badges"));
    const QString random = m_api
                               ->post("/api/servers/" + server.serverId + "/channels",
                                      QJsonObject{{"name", "random"}, {"type", "text"}}, owner.accessToken)
                               .object()["id"]
                               .toString();
    QCOMPARE(scenario.join(server, owner, member), 200);

    ShellTestClient client(m_service.baseUrl());
    open(client, member);
    if (QTest::currentTestFailed())
      return;
    ClientContext* context = client.context();
    QTRY_VERIFY(row(client, "random"));
    QQuickItem* randomRow = row(client, "random");
    QQuickItem* name = randomRow->findChild<QQuickItem*>("rowName");
    QQuickItem* mention = randomRow->findChild<QQuickItem*>("mentionBadge");
    QVERIFY(!name->property("font").value<QFont>().bold());
    QVERIFY(!mention->isVisible());

    // Three messages of another user: bold, no number, and the home badge counts them.
    for (int i = 0; i < 3; ++i)
      scenario.sendMessage(random, owner, QStringLiteral("hello %1").arg(i));
    QTRY_COMPARE(context->readStates()->unreadCount(random), 3);
    QTRY_VERIFY(name->property("font").value<QFont>().bold());
    QVERIFY(!mention->isVisible());
    QQuickItem* home = client.find(QStringLiteral("homeBadge"));
    QTRY_COMPARE(text(home), QStringLiteral("3"));
    QVERIFY(home->isVisible());

    // A mention gives the row and the server button a number.
    scenario.sendMessage(random, owner, QStringLiteral("look <@%1>").arg(member.userId));
    QTRY_COMPARE(context->notifications()->tagCount(random), 1);
    QTRY_VERIFY(mention->isVisible());
    QCOMPARE(text(mention), QStringLiteral("1"));
    QQuickItem* serverBadge = client.find(QStringLiteral("serverBadge-Badges"));
    QTRY_VERIFY(serverBadge->isVisible());
    QCOMPARE(text(serverBadge), QStringLiteral("1"));
    // Four unread messages and one unread notification.
    QTRY_COMPARE(text(home), QStringLiteral("5"));

    // Opening the channel clears both.
    click(client.window(), randomRow);
    QCOMPARE(context->servers()->activeChannelId(), random);
    QTRY_COMPARE(context->readStates()->unreadCount(random), 0);
    QTRY_VERIFY(!mention->isVisible());
    QVERIFY(!serverBadge->isVisible());
    QTRY_VERIFY(!home->isVisible());

    // Over 99 mentions read "99+".
    QHash<QString, int> tags{{random, 120}};
    context->notifications()->applyCountsSnapshot(0, tags);
    QTRY_COMPARE(text(mention), QStringLiteral("99+"));
  }

  void ownerBuildsReordersRenamesAndDeletes() {
    const Account owner = newUser("builder");
    ShellTestClient client(m_service.baseUrl());
    open(client, owner);
    if (QTest::currentTestFailed())
      return;
    ClientContext* context = client.context();
    QQuickWindow& window = client.window();

    // No server yet: the empty state's button opens the create-or-join dialog.
    QTRY_VERIFY(client.find(QStringLiteral("emptyWorkspace")));
    click(window, client.find(QStringLiteral("emptyAddServer")));
    QTRY_VERIFY(shown(client, "serverNameField"));
    QQuickItem* submit = shown(client, "createJoinSubmit");
    QVERIFY(!submit->isEnabled());
    shown(client, "serverNameField")->setProperty("text", "  Workshop ");
    QVERIFY(submit->isEnabled());
    click(window, submit);
    QTRY_COMPARE(context->servers()->servers().size(), 1);
    QCOMPARE(context->servers()->servers().first().name, QStringLiteral("Workshop"));
    const QString serverId = context->servers()->servers().first().id;
    QTRY_VERIFY(!shown(client, "createJoinSubmit"));

    click(window, client.find(QStringLiteral("serverButton-Workshop")));
    QTRY_VERIFY(client.find(QStringLiteral("channelSidebar")));
    QTRY_VERIFY(row(client, "general"));

    // A category and two channels through the toolbar's dialogs.
    const auto create = [&](const QString& button, const QString& name, const QString& type) {
      click(window, client.find(button));
      QTRY_VERIFY(shown(client, "channelNameField"));
      if (!type.isEmpty())
        click(window, shown(client, "channelType-" + type));
      shown(client, "channelNameField")->setProperty("text", name);
      click(window, shown(client, "channelDialogSubmit"));
      QTRY_VERIFY(!shown(client, "channelDialogSubmit"));
    };
    create(QStringLiteral("addCategoryButton"), QStringLiteral("Projects"), {});
    create(QStringLiteral("addChannelButton"), QStringLiteral("plans"), QStringLiteral("text"));
    create(QStringLiteral("addChannelButton"), QStringLiteral("standup"), QStringLiteral("voice"));
    QTRY_VERIFY(row(client, "standup"));
    QTRY_COMPARE(serviceTree(*m_api, serverId, owner.accessToken),
                 QStringLiteral("Text Channels[general] Voice Channels[General] Projects[] plans standup"));
    // The new items went to the end of the top level, after the server's own channels.
    QQuickItem* category = client.find(QStringLiteral("categoryRow-Projects"));
    QVERIFY(category);

    // Drag "plans" onto the category: it joins it, in the store at once and on the service.
    drag(window, centreOf(row(client, "plans")), centreOf(category));
    QTRY_COMPARE(serviceTree(*m_api, serverId, owner.accessToken),
                 QStringLiteral("Text Channels[general] Voice Channels[General] Projects[plans] standup"));
    const QList<Channel> channels = context->servers()->channels(serverId);
    const auto plans =
        std::find_if(channels.begin(), channels.end(), [](const Channel& c) { return c.name == "plans"; });
    QVERIFY(plans->categoryId && !plans->categoryId->isEmpty());
    // A press and release without moving is a click: it collapses the category and hides its child.
    click(window, category);
    QTRY_VERIFY(!row(client, "plans"));
    click(window, category);
    QTRY_VERIFY(row(client, "plans"));

    // A layout that cannot be saved is shown and the service's order comes back.
    client.network().failingPath = "/api/servers/" + serverId + "/channels/layout";
    client.network().failing = true;
    drag(window, centreOf(row(client, "standup")), centreOf(row(client, "general")) - QPoint(0, 8));
    QTRY_VERIFY(hasToast(context, QStringLiteral("The channel order could not be saved.")));
    QTRY_COMPARE(serviceTree(*m_api, serverId, owner.accessToken),
                 QStringLiteral("Text Channels[general] Voice Channels[General] Projects[plans] standup"));
    QTRY_VERIFY(row(client, "standup")->y() > row(client, "general")->y());
    client.network().failing = false;

    // Rename through the channel's menu.
    click(window, row(client, "general"), Qt::RightButton);
    waitOpened(client.window().contentItem(), "menuEdit");
    QTRY_VERIFY(shown(client, "menuEdit"));
    choose(shown(client, "menuEdit"));
    QTRY_VERIFY(shown(client, "channelNameField"));
    QCOMPARE(text(shown(client, "channelNameField")), QStringLiteral("general"));
    shown(client, "channelNameField")->setProperty("text", "lobby");
    click(window, shown(client, "channelDialogSubmit"));
    QTRY_VERIFY(row(client, "lobby"));
    QTRY_COMPARE(serviceTree(*m_api, serverId, owner.accessToken),
                 QStringLiteral("Text Channels[lobby] Voice Channels[General] Projects[plans] standup"));

    // Delete through the menu and the confirmation.
    click(window, row(client, "standup"), Qt::RightButton);
    waitOpened(client.window().contentItem(), "menuDelete");
    QTRY_VERIFY(shown(client, "menuDelete"));
    choose(shown(client, "menuDelete"));
    QTRY_VERIFY(shown(client, "channelDialogSubmit"));
    click(window, shown(client, "channelDialogSubmit"));
    QTRY_VERIFY(!row(client, "standup"));
    QCOMPARE(serviceTree(*m_api, serverId, owner.accessToken),
             QStringLiteral("Text Channels[lobby] Voice Channels[General] Projects[plans]"));

    // Deleting the server needs its name typed exactly.
    click(window, client.find(QStringLiteral("serverMenuButton")));
    waitOpened(client.window().contentItem(), "menuRemoveServer");
    QTRY_VERIFY(shown(client, "menuRemoveServer"));
    choose(shown(client, "menuRemoveServer"));
    QQuickItem* confirm = nullptr;
    QTRY_VERIFY((confirm = shown(client, "deleteConfirmField")));
    QQuickItem* confirmButton = shown(client, "serverConfirmButton");
    QVERIFY(confirmButton);
    QVERIFY(!confirmButton->isEnabled());
    confirm->setProperty("text", "workshop");
    QVERIFY(!confirmButton->isEnabled());
    confirm->setProperty("text", " Workshop ");
    QVERIFY(confirmButton->isEnabled());
    click(window, confirmButton);
    QTRY_VERIFY(context->servers()->servers().isEmpty());
    // The hub may report the removal before the call answers; the home space opens with the answer.
    QTRY_COMPARE(context->workspace()->activeWorkspace(), WorkspaceStore::friends);
    QCOMPARE(m_api->get("/api/servers/" + serverId, owner.accessToken).status, 404);
  }

  void aMemberWithoutChannelRightsSeesNoEditControls() {
    Scenario scenario(*m_api);
    const Account owner = newUser("host");
    const Account member = newUser("guest");
    const ServerSetup server = scenario.createServer(owner, QStringLiteral("Gated"));
    QCOMPARE(scenario.join(server, owner, member), 200);
    m_api->post("/api/servers/" + server.serverId + "/channels",
                QJsonObject{{"name", "second"}, {"type", "text"}}, owner.accessToken);

    ShellTestClient client(m_service.baseUrl());
    open(client, member);
    if (QTest::currentTestFailed())
      return;
    QQuickWindow& window = client.window();
    QTRY_VERIFY(row(client, "second"));
    QVERIFY(!client.find(QStringLiteral("addChannelButton"))->isVisible());
    QVERIFY(!client.find(QStringLiteral("addCategoryButton"))->isVisible());

    // The channel menu offers only the user's own notification settings.
    click(window, row(client, "general"), Qt::RightButton);
    waitOpened(client.window().contentItem(), "menuMute-h1");
    QTRY_VERIFY(shown(client, "menuMute-h1"));
    QVERIFY(shown(client, "menuLevel-MentionsOnly"));
    QVERIFY(!shown(client, "menuEdit"));
    QVERIFY(!shown(client, "menuDelete"));
    QVERIFY(!shown(client, "menuCreateInCategory"));
    // Muting works for a member.
    ClientContext* context = client.context();
    choose(shown(client, "menuMute-h1"));
    QTRY_VERIFY(hasToast(context, QStringLiteral("The channel is muted for 1 hour.")));

    // The server menu has no create items, and leaving instead of deleting.
    click(window, client.find(QStringLiteral("serverMenuButton")));
    waitOpened(client.window().contentItem(), "menuRemoveServer");
    QTRY_VERIFY(shown(client, "menuRemoveServer"));
    QVERIFY(!shown(client, "menuCreateChannelTop"));
    QCOMPARE(text(shown(client, "menuRemoveServer")), QStringLiteral("Leave server"));
    QTest::keyClick(&window, Qt::Key_Escape);

    // A drag never starts: no preview, nothing sent, the order stays.
    const QString before = serviceTree(*m_api, server.serverId, owner.accessToken);
    const QPoint from = centreOf(row(client, "second"));
    const QPoint to = centreOf(row(client, "general")) - QPoint(0, 8);
    QTest::mousePress(&window, Qt::LeftButton, {}, from);
    for (int i = 1; i <= 8; ++i)
      QTest::mouseMove(&window, from + (to - from) * i / 8, 5);
    QVERIFY(!client.find(QStringLiteral("dragPreview"))->isVisible());
    QTest::mouseRelease(&window, Qt::LeftButton, {}, to, 5);
    QVERIFY(row(client, "second")->y() > row(client, "general")->y());
    QCOMPARE(serviceTree(*m_api, server.serverId, owner.accessToken), before);
  }

  void permissionRulesOfAChannelRoundTrip() {
    const Account owner = newUser("keeper");
    Scenario scenario(*m_api);
    const ServerSetup server = scenario.createServer(owner, QStringLiteral("Rules"));
    ShellTestClient client(m_service.baseUrl());
    open(client, owner);
    if (QTest::currentTestFailed())
      return;
    QQuickWindow& window = client.window();
    QTRY_VERIFY(row(client, "general"));

    click(window, row(client, "general"), Qt::RightButton);
    waitOpened(client.window().contentItem(), "menuPermissions");
    choose(shown(client, "menuPermissions"));
    QTRY_VERIFY(shown(client, "permissionsSave") && shown(client, "permissionsSave")->isEnabled());
    QVERIFY(shown(client, "rule-@everyone"));
    // The toggles of a long rule sit below the fold of its scroll area: pressed through their signal.
    // Each change redraws the rules, so the rule is looked up again every time.
    const auto toggle = [&](const QString& name) {
      QQuickItem* item = shownIn(shown(client, "rule-@everyone"), name);
      QVERIFY2(item, qPrintable(name));
      QVERIFY(QMetaObject::invokeMethod(item, "clicked"));
    };
    // Allow, then deny (which clears the allow), then allow and allow again (which clears it).
    toggle(QStringLiteral("allow-SendMessages"));
    toggle(QStringLiteral("deny-SendMessages"));
    toggle(QStringLiteral("allow-AddReactions"));
    toggle(QStringLiteral("allow-AddReactions"));
    toggle(QStringLiteral("allow-ViewChannel"));
    click(window, shown(client, "permissionsSave"));
    QTRY_VERIFY(!shown(client, "permissionsSave"));

    const QJsonArray saved =
        m_api
            ->get("/api/servers/" + server.serverId + "/channels/" + server.textChannelId + "/permissions",
                  owner.accessToken)
            .array();
    QCOMPARE(saved.size(), 1);
    const QJsonObject rule = saved.first().toObject();
    QCOMPARE(rule["targetType"].toString(), QStringLiteral("Everyone"));
    QCOMPARE(rule["allowPermissions"].toArray(), QJsonArray{"ViewChannel"});
    QCOMPARE(rule["denyPermissions"].toArray(), QJsonArray{"SendMessages"});
  }

  void joinsByAnInviteLinkFromTheDialog() {
    Scenario scenario(*m_api);
    const Account owner = newUser("inviter");
    const Account joiner = newUser("joiner");
    const ServerSetup server = scenario.createServer(owner, QStringLiteral("Guild"));
    const QString code =
        m_api->post("/api/servers/" + server.serverId + "/invites", QJsonObject{}, owner.accessToken)
            .object()["code"]
            .toString();
    QVERIFY(!code.isEmpty());

    ShellTestClient client(m_service.baseUrl());
    open(client, joiner);
    if (QTest::currentTestFailed())
      return;
    QQuickWindow& window = client.window();
    ClientContext* context = client.context();
    click(window, client.find(QStringLiteral("addServerButton")));
    QTRY_VERIFY(shown(client, "joinTab"));
    click(window, shown(client, "joinTab"));
    QTRY_VERIFY(shown(client, "inviteCodeField"));

    // An unknown code keeps the dialog open with the error under the field.
    shown(client, "inviteCodeField")->setProperty("text", "murmela://invite/no-such-code");
    click(window, shown(client, "createJoinSubmit"));
    QTRY_VERIFY(shown(client, "createJoinError"));
    QVERIFY(!text(shown(client, "createJoinError")).isEmpty());
    QVERIFY(context->servers()->servers().isEmpty());

    // A web link with a language segment and a query joins with just its code.
    shown(client, "inviteCodeField")
        ->setProperty("text", "https://murmela.example/tr/invite/" + code + "?ref=x");
    click(window, shown(client, "createJoinSubmit"));
    QTRY_COMPARE(context->servers()->servers().size(), 1);
    QCOMPARE(context->servers()->servers().first().id, server.serverId);
    QTRY_VERIFY(!shown(client, "inviteCodeField"));
    QVERIFY(client.find(QStringLiteral("serverButton-Guild")));
    // Joined, not opened.
    QVERIFY(context->servers()->activeServerId().isEmpty() || context->workspace()->isHome());
  }
};

QTEST_MAIN(SidebarQmlTest)
#include "tst_sidebar_qml.moc"
