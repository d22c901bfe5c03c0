// The home space's texts: titles with their fallbacks, inbox previews, invite codes, the shared-server
// label and the presence order of friends.
#include "home/Contacts.h"
#include "home/HomeText.h"
#include "i18n/Localization.h"

#include <QTest>

using namespace murmela;
using namespace murmela::home;

namespace {
// The id doubles as the username and differs from the display name, so a title built from the
// wrong field would show "b" where "Bea" is expected.
ConversationMember member(const QString& id, const QString& name) {
  ConversationMember m;
  m.userId = id;
  m.username = id;
  m.displayName = name;
  return m;
}
} // namespace

// The language is fixed to English so that the expected texts do not depend on the system's
// locale.
class HomeTextTest : public QObject {
  Q_OBJECT
  Localization l10n{QStringLiteral("en")};

private Q_SLOTS:
  // Each row has two expected titles because the inbox and the view bring their own fallback
  // texts. They differ only in the last row, a group with neither name nor members: "Group
  // conversation" against "Group chat".
  void titles_data() {
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("members"); // "id:name"
    QTest::addColumn<QString>("inbox");
    QTest::addColumn<QString>("view");
    QTest::newRow("named") << "group"
                           << "  Crew " << QStringList{"me:Me", "b:Bea"} << "Crew"
                           << "Crew";
    // A name of spaces counts as no name, and the title then comes from the member who is not the
    // viewer, "me".
    QTest::newRow("blank name, direct peer") << "direct"
                                             << "   " << QStringList{"me:Me", "b:Bea"} << "Bea"
                                             << "Bea";
    QTest::newRow("direct with only me") << "direct"
                                         << "" << QStringList{"me:Me"} << "Me"
                                         << "Me";
    QTest::newRow("direct without members") << "direct"
                                            << "" << QStringList{} << "Direct conversation"
                                            << "Direct conversation";
    // The first three members are joined in their given order, the viewer included; the fourth,
    // Dua, is dropped without any mark.
    QTest::newRow("group first three")
        << "group"
        << "" << QStringList{"me:Me", "b:Bea", "c:Cem", "d:Dua"} << "Me, Bea, Cem"
        << "Me, Bea, Cem";
    QTest::newRow("group without members") << "group"
                                           << "" << QStringList{} << "Group conversation"
                                           << "Group chat";
  }
  void titles() {
    QFETCH(QString, type);
    QFETCH(QString, name);
    QFETCH(QStringList, members);
    QFETCH(QString, inbox);
    QFETCH(QString, view);
    ConversationSummary summary;
    summary.id = QStringLiteral("c1");
    summary.type = type;
    // Left unset for an empty column, so those rows cover a summary without a name, while the row
    // with three spaces covers one whose name is blank.
    if (!name.isEmpty())
      summary.name = name;
    // "b:Bea" splits into id "b" and name "Bea". The second section runs to the end of the string,
    // so a name could itself contain a colon.
    for (const QString& m : members)
      summary.members << member(m.section(':', 0, 0), m.section(':', 1));
    QCOMPARE(conversationTitle(summary, QStringLiteral("me"), inboxFallbacks(), l10n), inbox);
    QCOMPARE(conversationTitle(summary, QStringLiteral("me"), viewFallbacks(), l10n), view);
  }

  // The lengths sit on both sides of the limit: 56 characters are shown whole, while 57 are cut to
  // 55 plus the ellipsis, which makes 56 again.
  void previews_data() {
    QTest::addColumn<int>("length");
    QTest::addColumn<QString>("shown");
    const QString text = QStringLiteral("0123456789").repeated(6);
    QTest::newRow("55") << 55 << text.left(55);
    QTest::newRow("56") << 56 << text.left(56);
    QTest::newRow("57") << 57 << text.left(55) + "…";
    QTest::newRow("60") << 60 << text.left(55) + "…";
  }
  void previews() {
    QFETCH(int, length);
    QFETCH(QString, shown);
    const QString text = QStringLiteral("0123456789").repeated(6).left(length);
    // The sender's prefix does not count towards the limit: a text of 56 characters stays whole
    // and gives 61 with "Bea: " in front.
    QCOMPARE(inboxPreview(ConversationLastMessage{"b", "Bea", text}, l10n), "Bea: " + shown);
  }

  void previewCollapsesWhitespaceAndTrimsTheCut() {
    QCOMPARE(inboxPreview(ConversationLastMessage{"b", "Bea", "  hi\n\n  there\t you "}, l10n),
             "Bea: hi there you");
    // A cut ending in a space loses it before the ellipsis.
    const QString words = QString(54, 'a') + QStringLiteral(" b") + QString(10, 'c');
    // The text has 66 characters, over the limit of 56, so it is cut at 55. That leaves 54 letters
    // and the space, and the space is trimmed.
    QCOMPARE(collapsedExcerpt(words, 55, 56), QString(54, 'a') + "…");
    QCOMPARE(inboxPreview(std::nullopt, l10n), l10n.translate("social.inbox.noMessages"));
  }

  // Spaces around the content and around the code are ignored, but the prefix must come first and
  // in lower case, and something must follow it.
  void inviteCodes_data() {
    QTest::addColumn<QString>("content");
    QTest::addColumn<QString>("code"); // empty: not an invite
    QTest::newRow("code") << "murmela-invite:AbC123"
                          << "AbC123";
    QTest::newRow("padded") << "  murmela-invite:  AbC123  "
                            << "AbC123";
    QTest::newRow("prefix only") << "murmela-invite:"
                                 << "";
    QTest::newRow("prefix and spaces") << "murmela-invite:   "
                                       << "";
    QTest::newRow("text before") << "see murmela-invite:AbC"
                                 << "";
    QTest::newRow("other case") << "MURMELA-INVITE:AbC"
                                << "";
  }
  void inviteCodes() {
    QFETCH(QString, content);
    QFETCH(QString, code);
    // An absent code is folded into the empty string that the rows use for "not an invite".
    QCOMPARE(inviteCode(content).value_or(QString()), code);
  }

  // At most two names are written out and the rest become a number: five servers give "A, B" and
  // +3.
  void sharedServerLabels_data() {
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("label");
    QTest::newRow("none") << QStringList{} << "Ortak sunucu yok";
    QTest::newRow("one") << QStringList{"Lounge"} << "Lounge";
    QTest::newRow("two") << QStringList{"Lounge", "Studio"} << "Lounge ve Studio";
    QTest::newRow("three") << QStringList{"Lounge", "Studio", "Yard"} << "Lounge, Studio +1";
    QTest::newRow("five") << QStringList{"A", "B", "C", "D", "E"} << "A, B +3";
  }
  void sharedServerLabels() {
    QFETCH(QStringList, names);
    QFETCH(QString, label);
    QCOMPARE(sharedServerLabel(names), label);
  }

  // The input is shuffled so that leaving it untouched cannot pass. Online comes first, with ada
  // before zed by name, then idle, dnd and offline. Cem's "away" is not treated as idle: he ends
  // up last, after the offline Ali.
  void friendsOrderByPresenceThenName() {
    QList<Contact> contacts;
    for (const auto& [name, status] : QList<QPair<QString, QString>>{{"zed", "online"},
                                                                     {"Ali", "offline"},
                                                                     {"bo", "dnd"},
                                                                     {"Cem", "away"},
                                                                     {"ada", "online"},
                                                                     {"Eda", "idle"}}) {
      Contact contact;
      contact.displayName = name;
      contact.status = knownStatus(status);
      contacts << contact;
    }
    sortFriendContacts(contacts, Language::En);
    QStringList order;
    for (const Contact& c : contacts)
      order << c.displayName;
    QCOMPARE(order, (QStringList{"ada", "zed", "Eda", "bo", "Ali", "Cem"}));
  }

  // A time that cannot be parsed gives an empty string; for a valid one the exact format is left
  // open. With the flag set the letters are "GR" and not taken from "Crew"; without it leading
  // spaces are skipped and the first letter is capitalized.
  void timesAndLetters() {
    QCOMPARE(shortDateTime("not a time", Language::En), QString());
    QVERIFY(!shortDateTime("2026-12-16T09:05:00Z", Language::En).isEmpty());
    QCOMPARE(avatarLetters("  bea", false), "B");
    QCOMPARE(avatarLetters("Crew", true), "GR");
    QCOMPARE(avatarLetters("", false), QString());
  }
};

// These are plain functions on values, so no GUI application or display is needed.
QTEST_GUILESS_MAIN(HomeTextTest)
#include "tst_home_text.moc"
