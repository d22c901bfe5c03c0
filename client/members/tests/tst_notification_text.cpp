// What an entry of the notification centre says: kind, title, preview, context line and the avatar's
// letter, by type and by which fields the record carries.
#include "members/NotificationText.h"

#include <QTest>

using namespace murmela;
using namespace murmela::members;

namespace {

// Builds a record from short test keys. Actor, server, channel and conversation are optional
// fields: a key left out stays unset, while a blank one is set to blank, so the tables can test
// both. Title, body and preview are plain strings and read as empty when left out.
Notification make(const QString& type, const QVariantMap& fields = {}) {
  Notification n;
  n.id = QStringLiteral("n1");
  n.type = type;
  // Asks for the key first, because reading a missing one would give an empty string and lose the
  // difference between absent and empty.
  const auto opt = [&](const char* key) -> std::optional<QString> {
    return fields.contains(key) ? std::optional<QString>(fields.value(key).toString()) : std::nullopt;
  };
  n.actorDisplayName = opt("actor");
  n.serverName = opt("server");
  n.channelName = opt("channel");
  n.conversationName = opt("conversation");
  n.title = fields.value("title").toString();
  n.body = fields.value("body").toString();
  n.preview = fields.value("preview").toString();
  return n;
}

} // namespace

class NotificationTextTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  // The rows compare translation keys, not texts, so they hold for any language. Both friend types
  // share one key, and a type the client does not know gets the default kind instead of nothing.
  void kinds_data() {
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("label");
    QTest::newRow("mention") << "channelTag"
                             << "notifications.kind.tag";
    QTest::newRow("reply") << "reply"
                           << "notifications.kind.reply";
    QTest::newRow("reaction") << "reaction"
                              << "notifications.kind.reaction";
    QTest::newRow("friend request") << "friendRequest"
                                    << "notifications.kind.friend";
    QTest::newRow("friend accepted") << "friendAccepted"
                                     << "notifications.kind.friend";
    QTest::newRow("conversation") << "conversation"
                                  << "notifications.kind.conversation";
    QTest::newRow("call") << "conversationVoicePing"
                          << "notifications.kind.call";
    QTest::newRow("system") << "system"
                            << "notifications.kind.default";
    QTest::newRow("unknown type") << "somethingNew"
                                  << "notifications.kind.default";
  }
  void kinds() {
    QFETCH(QString, type);
    QFETCH(QString, label);
    QCOMPARE(notificationKind(type).labelKey, label);
    // Only the presence of an icon is checked, so an icon can be swapped without touching the
    // table.
    QVERIFY(!notificationKind(type).icon.isEmpty());
  }

  // The rows fix the order of choice: the record's own title if it is not blank, then a sentence
  // or name by type, then a general text. A title of two spaces with actor "Bo" is passed over and
  // gives "Bo mentioned you".
  void titles_data() {
    QTest::addColumn<QString>("type");
    QTest::addColumn<QVariantMap>("fields");
    QTest::addColumn<QString>("title");
    QTest::newRow("own title wins") << "channelTag" << QVariantMap{{"title", "Custom"}, {"actor", "Bo"}}
                                    << "Custom";
    QTest::newRow("blank title falls back")
        << "channelTag" << QVariantMap{{"title", "  "}, {"actor", "Bo"}} << "Bo mentioned you";
    QTest::newRow("reply") << "reply" << QVariantMap{{"actor", "Bo"}} << "Bo replied to your message";
    QTest::newRow("reaction without actor")
        << "reaction" << QVariantMap{} << "Someone reacted to your message";
    QTest::newRow("friend request") << "friendRequest" << QVariantMap{{"actor", "Bo"}}
                                    << "Bo sent you a friend request";
    // A blank actor counts as a missing one, so a single space gives "Someone" just as no actor
    // does.
    QTest::newRow("friend accepted") << "friendAccepted" << QVariantMap{{"actor", " "}}
                                     << "Someone accepted your friend request";
    QTest::newRow("conversation name")
        << "conversation" << QVariantMap{{"conversation", "Weekend"}} << "Weekend";
    QTest::newRow("conversation default") << "conversation" << QVariantMap{} << "New message";
    QTest::newRow("call default") << "conversationVoicePing" << QVariantMap{} << "Voice conversation invite";
    // A type without a sentence of its own takes the actor's name as the title; the next row has
    // no actor either and ends at the general text.
    QTest::newRow("other with actor") << "system" << QVariantMap{{"actor", "Murmela Team"}} << "Murmela Team";
    QTest::newRow("unknown without anything") << "somethingNew" << QVariantMap{} << "New notification";
  }
  void titles() {
    QFETCH(QString, type);
    QFETCH(QVariantMap, fields);
    QFETCH(QString, title);
    // The language is passed in, so the expected English does not depend on the system's locale.
    QCOMPARE(notificationTitle(make(type, fields), Language::En), title);
  }

  // The preview comes first, then the body, then a default by type, with the blanks trimmed from
  // both. In the second row the preview " " trims to nothing, so " body " is used and reads
  // "body".
  void previews_data() {
    QTest::addColumn<QString>("type");
    QTest::addColumn<QVariantMap>("fields");
    QTest::addColumn<QString>("preview");
    QTest::newRow("preview trimmed") << "reply" << QVariantMap{{"preview", "  hi  "}, {"body", "body"}}
                                     << "hi";
    QTest::newRow("then body") << "reply" << QVariantMap{{"preview", " "}, {"body", " body "}} << "body";
    QTest::newRow("mention default") << "channelTag" << QVariantMap{} << "You were mentioned in a message.";
    QTest::newRow("other default") << "reaction" << QVariantMap{} << "Open to see the details.";
  }
  void previews() {
    QFETCH(QString, type);
    QFETCH(QVariantMap, fields);
    QFETCH(QString, preview);
    QCOMPARE(notificationPreview(make(type, fields), Language::En), preview);
  }

  // The loaded names stand for what the client knows of the server and channel, apart from the
  // record. A conversation name wins over everything, even when a server is given.
  void contexts_data() {
    QTest::addColumn<QVariantMap>("fields");
    QTest::addColumn<QString>("loadedServer");
    QTest::addColumn<QString>("loadedChannel");
    QTest::addColumn<QString>("context");
    QTest::newRow("conversation first")
        << QVariantMap{{"conversation", "Weekend"}, {"server", "Lounge"}} << ""
        << ""
        << "Weekend";
    // The record's names beat the loaded ones: "Other" and "other" are given here only to show
    // that they are not used.
    QTest::newRow("server and channel")
        << QVariantMap{{"server", "Lounge"}, {"channel", "general"}} << "Other"
        << "other"
        << "Lounge • #general";
    QTest::newRow("loaded names fill in") << QVariantMap{} << "Lounge"
                                          << "random"
                                          << "Lounge • #random";
    // Without any name the line is the placeholder alone, with no bullet and no channel part.
    QTest::newRow("unknown server") << QVariantMap{} << ""
                                    << ""
                                    << "Bilinmeyen sunucu";
  }
  void contexts() {
    QFETCH(QVariantMap, fields);
    QFETCH(QString, loadedServer);
    QFETCH(QString, loadedChannel);
    QFETCH(QString, context);
    // The type is the same for all rows, since the table varies only the names.
    QCOMPARE(notificationContext(make("channelTag", fields), loadedServer, loadedChannel), context);
  }

  // Each step leaves out the name that won the step before: actor, then server, then channel, and
  // the application's name when the record carries none.
  void avatarNames() {
    QCOMPARE(notificationAvatarName(make("reply", {{"actor", "Bo"}, {"server", "Lounge"}})),
             QStringLiteral("Bo"));
    QCOMPARE(notificationAvatarName(make("reply", {{"server", "Lounge"}, {"channel", "general"}})),
             QStringLiteral("Lounge"));
    QCOMPARE(notificationAvatarName(make("reply", {{"channel", "general"}})), QStringLiteral("general"));
    QCOMPARE(notificationAvatarName(make("system")), QStringLiteral("Murmela"));
  }
};

// The functions tested only build strings, so a core application without a GUI is enough.
QTEST_GUILESS_MAIN(NotificationTextTest)
#include "tst_notification_text.moc"
