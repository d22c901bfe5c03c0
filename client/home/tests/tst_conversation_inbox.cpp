// The conversation inbox's rows over stores filled directly: filters and search (Turkish casing
// included), the header counts, badges and voice, the draft entry, placeholders and odd records.
#include "core/ClientContext.h"
#include "core/session/AuthStore.h"
#include "core/state/ConversationStore.h"
#include "core/state/FriendsStore.h"
#include "core/state/NotificationStore.h"
#include "core/state/VoiceRosterStore.h"
#include "core/state/WorkspaceStore.h"
#include "home/ConversationInboxViewModel.h"
#include "i18n/Localization.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace murmela;
using namespace murmela::home;

namespace {

// The id doubles as the username, so one short string such as "b" is enough to make a member.
// Titles and previews in the expectations below use the display name.
ConversationMember member(const QString& id, const QString& name) {
  ConversationMember m;
  m.userId = id;
  m.username = id;
  m.displayName = name;
  m.status = QStringLiteral("online");
  return m;
}

// `at` orders the store (newest first); an empty `content` with `author` set is a message whose content
// came as null.
ConversationSummary conversation(const QString& id, const QString& type, const QString& name,
                                 const QList<ConversationMember>& members, const QString& at,
                                 const QString& author = {}, const QString& content = {}) {
  ConversationSummary s;
  s.id = id;
  s.type = type;
  // An empty name leaves the optional unset instead of storing an empty string. That is how the
  // direct conversations and g2 come to need a title from their members or a fallback.
  if (!name.isEmpty())
    s.name = name;
  s.members = members;
  s.updatedAt = at;
  // The author decides whether there is a last message, not the content. So d2, with an author and
  // no content, previews as "Chen: ", while g2, with neither, previews as "No messages yet".
  if (!author.isEmpty()) {
    s.lastMessage = ConversationLastMessage{author, author, content};
    s.lastMessageAt = at;
  }
  return s;
}

// Listed newest first, so the list order is also the row order expected below. Each entry covers a
// case: a named group, a direct conversation, one with the other member listed before "me" and
// null content, a group without name or members, and a direct one without members whose time
// cannot be read, which sorts last.
QList<ConversationSummary> fixture() {
  // The id must equal that of the user signed in by init(): a direct conversation is titled after
  // the member who is not the signed-in user.
  const ConversationMember me = member(QStringLiteral("me"), QStringLiteral("Me"));
  return {
      conversation("g1", "group", "Weekend Plans", {me, member("b", "Bruno")}, "2026-03-05T10:00:00Z",
                   "Bruno", "See you in İstanbul"),
      conversation("d1", "direct", "", {me, member("b", "Bruno")}, "2026-03-04T10:00:00Z", "Bruno",
                   "IĞDIR trip?"),
      conversation("d2", "direct", "", {member("c", "Chen"), me}, "2026-03-03T10:00:00Z", "Chen", ""),
      conversation("g2", "group", "", {}, "2026-03-02T10:00:00Z"),
      conversation("d3", "direct", "", {}, "not a time"),
  };
}

// Reads the rows that are left after filter and search, in row order, so one comparison checks
// both which rows are shown and their order.
QStringList titles(const ConversationInboxViewModel& inbox) {
  QStringList out;
  for (const InboxEntry& e : inbox.model().items())
    out << e.title;
  return out;
}

// Passing `read` as true makes a read notification despite the helper's name. All of them share
// one creation time, so the id is what tells them apart in the store.
Notification unread(const QString& id, const QString& conversationId, bool read = false) {
  Notification n;
  n.id = id;
  n.type = QStringLiteral("conversation");
  n.conversationId = conversationId;
  n.isRead = read;
  n.createdAt = QStringLiteral("2026-03-05T10:00:00Z");
  return n;
}

} // namespace

// Qt Test calls init() and cleanup() around each test function and each data row, so every run
// starts with fresh stores holding the five fixture conversations, in English. The tests then
// change a store or the inbox and compare at once, without waiting, because the rows follow within
// the same call.
class ConversationInboxTest : public QObject {
  Q_OBJECT
  QTemporaryDir m_dir;
  // Declared in the order they depend on each other: destruction runs backwards, so the tester
  // goes before the inbox, and the inbox before the context it points to.
  std::unique_ptr<ClientContext> m_context;
  std::unique_ptr<ConversationInboxViewModel> m_inbox;
  std::unique_ptr<QAbstractItemModelTester> m_tester;

  ConversationInboxViewModel& inbox() { return *m_inbox; }
  ClientContext* context() { return m_context.get(); }

private Q_SLOTS:
  // The stores are filled before attach(), so the inbox has to build its rows from what is already
  // there and not only from later change signals.
  void init() {
    m_context = std::make_unique<ClientContext>(m_dir.filePath(QStringLiteral("store.json")), nullptr);
    // Set for every run because some data rows switch to Turkish, while the texts compared
    // elsewhere are the English ones.
    m_context->localization()->setPreference(QStringLiteral("en"));
    User me;
    me.id = QStringLiteral("me");
    me.username = QStringLiteral("me");
    me.displayName = QStringLiteral("Me");
    m_context->authStore()->setAuth(me, QStringLiteral("access"), QStringLiteral("refresh"));
    m_context->conversations()->setConversationSummaries(fixture());
    m_inbox = std::make_unique<ConversationInboxViewModel>();
    // Created before attach() so that the first filling of the rows is checked too. From then on
    // the tester follows the model's signals in every test and reports an inconsistent insert,
    // move or removal as a test failure.
    m_tester = std::make_unique<QAbstractItemModelTester>(m_inbox->entries());
    m_inbox->attach(m_context.get());
  }
  // The reverse of init(): the tester watches the inbox's model, and the inbox holds a plain
  // pointer to the context.
  void cleanup() {
    m_tester.reset();
    m_inbox.reset();
    m_context.reset();
  }

  void filtersAndSearchKeepTheStoreOrder_data() {
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("expected");
    // The last two are fallback titles, for g2 and d3, which have neither a name nor another
    // member to be called after.
    const QStringList all{"Weekend Plans", "Bruno", "Chen", "Group conversation", "Direct conversation"};
    QTest::newRow("all") << "en"
                         << "all"
                         << "" << all;
    QTest::newRow("direct") << "en"
                            << "direct"
                            << "" << QStringList{"Bruno", "Chen", "Direct conversation"};
    QTest::newRow("groups") << "en"
                            << "group"
                            << "" << QStringList{"Weekend Plans", "Group conversation"};
    QTest::newRow("unknown filter is all") << "en"
                                           << "friends"
                                           << "" << all;
    QTest::newRow("blank query is all") << "en"
                                        << "all"
                                        << "   " << all;
    QTest::newRow("trimmed, any case") << "en"
                                       << "all"
                                       << "  wEEKEND " << QStringList{"Weekend Plans"};
    // No searched text has these words side by side: g1 previews as "Bruno: See you", with a colon
    // between them, and its title ends in "Plans".
    QTest::newRow("title and last message") << "en"
                                            << "all"
                                            << "bruno see" << QStringList{};
    // The title "Weekend Plans" and the message "See you in İstanbul" are searched together, so
    // one query may take its words from both.
    QTest::newRow("across title and message") << "en"
                                              << "all"
                                              << "plans see" << QStringList{"Weekend Plans"};
    QTest::newRow("message text") << "en"
                                  << "all"
                                  << "trip" << QStringList{"Bruno"};
    QTest::newRow("fallback title") << "en"
                                    << "all"
                                    << "group conv" << QStringList{"Group conversation"};
    // "weekend" is found only in a group, so the result is empty when filter and query both apply.
    QTest::newRow("filter and query") << "en"
                                      << "direct"
                                      << "weekend" << QStringList{};
    // İ is i and I is ı only in Turkish.
    QTest::newRow("tr dotted capital") << "tr"
                                       << "all"
                                       << "istanbul" << QStringList{"Weekend Plans"};
    // Outside Turkish, Unicode lowercases İ to an i followed by a combining dot, so the lowercased
    // message does not contain plain "istanbul".
    QTest::newRow("en dotted capital") << "en"
                                       << "all"
                                       << "istanbul" << QStringList{};
    QTest::newRow("tr dotless capital") << "tr"
                                        << "all"
                                        << "IĞDIR" << QStringList{"Bruno"};
    QTest::newRow("tr dotless typed") << "tr"
                                      << "all"
                                      << "ığdır" << QStringList{"Bruno"};
    QTest::newRow("en dotless typed") << "en"
                                      << "all"
                                      << "ığdır" << QStringList{};
  }
  void filtersAndSearchKeepTheStoreOrder() {
    QFETCH(QString, language);
    QFETCH(QString, filter);
    QFETCH(QString, query);
    QFETCH(QStringList, expected);
    // Changed after the inbox was attached, so the search has to pick up the casing rules of the
    // current language and not those it started with.
    context()->localization()->setPreference(language);
    // Filtering has to insert and remove single rows. A model reset would make an attached view
    // drop its scroll position and current item, hence the count of 0 below.
    QSignalSpy resets(inbox().entries(), &QAbstractItemModel::modelReset);
    inbox().setFilter(filter);
    inbox().setQuery(query);
    QCOMPARE(titles(inbox()), expected);
    QCOMPARE(resets.count(), 0);
    QCOMPARE(inbox().placeholder(), expected.isEmpty() ? QStringLiteral("noResults") : QString());

    inbox().setQuery(QString());
    inbox().setFilter(QStringLiteral("all"));
    QCOMPARE(inbox().model().size(), 5);
  }

  void rowsShowEachConversation() {
    const auto& rows = inbox().model().items();
    QCOMPARE(rows.size(), 5);
    // Groups show the fixed letters "GR" whatever their title, while direct conversations take the
    // first letter of theirs: "B" for Bruno, "D" for the fallback title.
    QCOMPARE(rows[0].avatarLetters, QStringLiteral("GR"));
    QCOMPARE(rows[0].kindLabel, QStringLiteral("Group"));
    QCOMPARE(rows[0].preview, QStringLiteral("Bruno: See you in İstanbul"));
    QVERIFY(!rows[0].time.isEmpty());
    QCOMPARE(rows[1].avatarLetters, QStringLiteral("B"));
    QCOMPARE(rows[1].kindLabel, QStringLiteral("Direct message"));
    QCOMPARE(rows[2].preview, QStringLiteral("Chen: ")); // null content
    QCOMPARE(rows[3].preview, QStringLiteral("No messages yet"));
    QCOMPARE(rows[3].avatarLetters, QStringLiteral("GR"));
    QCOMPARE(rows[4].avatarLetters, QStringLiteral("D"));
    QCOMPARE(rows[4].time, QString()); // unreadable time
    for (const InboxEntry& e : rows)
      QVERIFY(!e.selected && !e.draft && e.voiceCount == 0 && e.unread == 0);

    // A new last message reaches that row only, and search sees it.
    ConversationSummary changed = fixture()[3];
    // This is g2 under its old id, so the upsert replaces it. The runs of spaces and line breaks
    // are there to be folded into single spaces in the preview.
    changed.lastMessage = ConversationLastMessage{"c", "Chen", "   long\n\nweekend   walk "};
    // A day later than g1's last message, which brings the row from fourth to first place.
    // updatedAt still says 2 March, so the order follows the last message here.
    changed.lastMessageAt = QStringLiteral("2026-03-06T10:00:00Z");
    QSignalSpy resets(inbox().entries(), &QAbstractItemModel::modelReset);
    context()->conversations()->upsertConversationSummary(changed);
    QCOMPARE(titles(inbox()).first(), QStringLiteral("Group conversation"));
    QCOMPARE(inbox().model().at(0).preview, QStringLiteral("Chen: long weekend walk"));
    inbox().setQuery(QStringLiteral("walk"));
    QCOMPARE(titles(inbox()), QStringList{"Group conversation"});
    QCOMPARE(resets.count(), 0);
  }

  void headerBadgesAndVoice() {
    QCOMPARE(inbox().kicker(), QStringLiteral("Murmela"));
    QCOMPARE(inbox().title(), QStringLiteral("Conversations"));
    QCOMPARE(inbox().subtitle(), QStringLiteral("5 conversations • 0 with active voice"));

    QSignalSpy header(&inbox(), &ConversationInboxViewModel::headerChanged);
    context()->voiceRosters()->upsertConversationParticipant(
        "d1", VoiceParticipant::reported("b", "Bruno", std::nullopt));
    context()->voiceRosters()->upsertConversationParticipant(
        "d1", VoiceParticipant::reported("me", "Me", std::nullopt));
    // Conversations are counted, not people: the two participants are both in d1, so the header
    // says 1 while d1's own row says 2.
    QCOMPARE(inbox().subtitle(), QStringLiteral("5 conversations • 1 with active voice"));
    QVERIFY(header.count() > 0);
    // Read before the filter changes, because d1 is a direct conversation and its row goes away
    // under "group".
    const InboxEntry* d1 = inbox().model().find("d1");
    QCOMPARE(d1->voiceCount, 2);
    QCOMPARE(d1->voiceLabel, QStringLiteral("In voice 2"));
    // The count stands for all conversations, not the filtered ones.
    inbox().setFilter(QStringLiteral("group"));
    QCOMPARE(inbox().activeVoiceCount(), 1);
    inbox().setFilter(QStringLiteral("all"));

    // Unread notifications of the conversation, read ones and other conversations' left out; no cap.
    NotificationStore* notifications = context()->notifications();
    for (int i = 0; i < 120; ++i)
      notifications->upsertNotification(unread(QString::number(i), "g1"));
    notifications->upsertNotification(unread("read", "g1", true));
    notifications->upsertNotification(unread("other", "d2"));
    QCOMPARE(inbox().model().find("g1")->unread, 120);
    QCOMPARE(inbox().model().find("d2")->unread, 1);
    notifications->markConversationNotificationsAsRead("g1");
    QCOMPARE(inbox().model().find("g1")->unread, 0);

    // No conversations: the empty placeholder and subtitle, whatever the query.
    inbox().setQuery(QStringLiteral("zzz"));
    QCOMPARE(inbox().placeholder(), QStringLiteral("noResults"));
    QCOMPARE(inbox().placeholderTitle(), QStringLiteral("No matching conversations"));
    // The query "zzz" is still set, so both placeholders would fit; having no conversations at all
    // takes precedence over having no matches.
    context()->conversations()->setConversationSummaries({});
    QCOMPARE(inbox().placeholder(), QStringLiteral("empty"));
    QCOMPARE(inbox().placeholderTitle(), QStringLiteral("No conversations yet"));
    QCOMPARE(inbox().subtitle(), QStringLiteral("No conversations yet"));
  }

  void draftEntryAndSelection() {
    FriendsOverview overview;
    Friend dana;
    dana.user = UserSummary{"dana", "dana", "Dana", std::nullopt, "idle"};
    dana.friendsSince = QStringLiteral("2026-01-01T00:00:00Z");
    overview.friends << dana;
    // The selected contact carries only a user id, so the name in the draft row has to come from
    // the friends store, which is therefore filled first.
    context()->friends()->applyOverview(overview);

    WorkspaceStore* workspace = context()->workspace();
    workspace->setSelectedDirectContact(DirectContact{"dana", std::nullopt});
    inbox().setQuery(QStringLiteral("weekend")); // the draft stays whatever is searched
    const auto& rows = inbox().model().items();
    // The draft, and g1 as the only match for "weekend".
    QCOMPARE(rows.size(), 2);
    QVERIFY(rows[0].draft && rows[0].selected);
    QCOMPARE(rows[0].title, QStringLiteral("Dana"));
    QCOMPARE(rows[0].avatarLetters, QStringLiteral("D"));
    QCOMPARE(rows[0].kindLabel, QStringLiteral("New direct message"));
    QCOMPARE(rows[0].preview, QStringLiteral("Ortak sunucu yok"));
    QCOMPARE(inbox().placeholder(), QString());

    // Someone nobody loaded knows gives no draft row.
    workspace->setSelectedDirectContact(DirectContact{"ghost", std::nullopt});
    QCOMPARE(titles(inbox()), QStringList{"Weekend Plans"});

    // Selecting through the inbox moves to the home space; the draft goes.
    workspace->setSelectedDirectContact(DirectContact{"dana", std::nullopt});
    workspace->setActiveWorkspace(WorkspaceStore::server);
    // The query is still "weekend", so once the draft is gone g1 is the only row and must be the
    // selected one.
    inbox().select(QStringLiteral("g1"));
    QVERIFY(workspace->isHome());
    QCOMPARE(workspace->selectedConversationId(), std::optional<QString>(QStringLiteral("g1")));
    QCOMPARE(titles(inbox()), QStringList{"Weekend Plans"});
    QVERIFY(inbox().model().at(0).selected);
  }
};

QTEST_GUILESS_MAIN(ConversationInboxTest)
#include "tst_conversation_inbox.moc"
