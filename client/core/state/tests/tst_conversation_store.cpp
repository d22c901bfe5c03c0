/*
 * Tests the conversation store without a service: message pages, edits, the order of the
 * summaries, profile changes and the sign-out. Small builders make messages and summaries with
 * predictable fields, the store is changed through its public methods, and both the lists and the
 * row signals are checked. RowLog shows that views are told of single rows instead of resets. Each
 * test builds its own store, so the order of the tests does not matter.
 */
#include "RowLog.h"
#include "core/ClientContext.h"
#include "core/state/ConversationStore.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace murmela;

namespace {

// The author fields all follow from authorId: \"ada\" gets the display name \"ADA\" and the
// username \"ada\". The profile test relies on this to tell changed authors from untouched ones.
Message message(const QString& id, const QString& conversationId = QStringLiteral("v1"),
                const QString& authorId = QStringLiteral("ada")) {
  Message m;
  m.id = id;
  m.conversationId = conversationId;
  m.authorId = authorId;
  m.authorDisplayName = authorId.toUpper();
  m.authorUsername = authorId;
  m.authorAvatarUrl = QStringLiteral("https://cdn.test/%1.png").arg(authorId);
  m.content = "text " + id;
  return m;
}

// The messages keep the order of the given ids, oldest first as the tests use them.
QList<Message> page(const QStringList& ids) {
  QList<Message> list;
  for (const QString& id : ids)
    list.append(message(id));
  return list;
}

QStringList ids(const QList<Message>& list) {
  QStringList out;
  for (const Message& m : list)
    out << m.id;
  return out;
}

// The members and the last message are the same for each summary; only the id and the two times
// differ. Ada is at index 0 without an avatar, bruno at index 1 with one, and bruno wrote the last
// message.
ConversationSummary summary(const QString& id, const std::optional<QString>& lastMessageAt,
                            const QString& updatedAt = QStringLiteral("2026-01-01T00:00:00Z")) {
  ConversationSummary c;
  c.id = id;
  c.type = QStringLiteral("direct");
  c.members = {{"ada", "ada", "Ada", std::nullopt, "online", true},
               {"bruno", "bruno", "Bruno", QStringLiteral("https://cdn.test/b.png"), "idle", false}};
  c.lastMessage = ConversationLastMessage{"bruno", "Bruno", "hello"};
  c.lastMessageAt = lastMessageAt;
  c.updatedAt = updatedAt;
  return c;
}

QStringList summaryIds(const ConversationStore& store) {
  QStringList out;
  for (const ConversationSummary& c : store.summaries())
    out << c.id;
  return out;
}

} // namespace

class ConversationStoreTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  // Pages and live messages meet without duplicates, and the view follows by rows.
  void messagePaging() {
    ConversationStore store(nullptr);
    ConversationMessages* v1 = store.messagesFor("v1");
    QVERIFY(!v1->loaded());
    // Attached while the list is still empty, so the first page counts as an insert too.
    RowLog rows(v1->model());
    QSignalSpy changed(v1, &ConversationMessages::changed);

    store.setMessages("v1", page({"m3", "m4", "m5"}), true, QStringLiteral("m3"));
    QVERIFY(v1->loaded());
    QVERIFY(v1->hasMore());
    // The cursor is the id handed over with the page; the store does not work it out from the
    // list, as the \"m0\" below shows.
    QCOMPARE(v1->oldestId(), std::optional<QString>("m3"));

    // The sender's copy from the send answer first, the hub's copy of it later: one row.
    store.appendMessage(message("m6"));
    store.appendMessage(message("m6"));
    QCOMPARE(ids(store.messages("v1")), QStringList({"m3", "m4", "m5", "m6"}));

    // An older page overlapping what is loaded keeps one copy of each, in front.
    store.prependMessages("v1", page({"m1", "m2", "m3", "m4"}), false, QStringLiteral("m1"));
    // The page shares m3 and m4 with the list, so only m1 and m2 are new and go in front.
    QCOMPARE(ids(store.messages("v1")), QStringList({"m1", "m2", "m3", "m4", "m5", "m6"}));
    QVERIFY(!v1->hasMore());
    QCOMPARE(v1->oldestIdValue().toString(), QStringLiteral("m1"));
    // A page made only of known messages adds nothing but still moves the cursors.
    store.prependMessages("v1", page({"m1", "m2"}), true, QStringLiteral("m0"));
    QCOMPARE(store.messages("v1").size(), 6);
    QCOMPARE(v1->oldestId(), std::optional<QString>("m0"));
    // One signal each for the first page, for m6 and for m1 with m2 together. The second m6 and
    // the page of known messages inserted nothing.
    QCOMPARE(rows.inserts, 3);
    QCOMPARE(rows.resets, 0);

    // A fresh first page replaces the list: a live message it lacks is gone.
    store.setMessages("v1", page({"m5", "m6", "m7"}), true, QStringLiteral("m5"));
    QCOMPARE(ids(store.messages("v1")), QStringList({"m5", "m6", "m7"}));
    QVERIFY(rows.matchesModel());
    // Even replacing the whole page is told by row signals; a reset would make a view lose its
    // place.
    QCOMPARE(rows.resets, 0);

    // Other conversations are separate; a message for one not opened yet starts its list.
    store.appendMessage(message("x1", "v2"));
    QCOMPARE(ids(store.messages("v2")), QStringList({"x1"}));
    // A single live message is enough for the page to count as loaded.
    QVERIFY(store.pageOf("v2")->loaded());
    QCOMPARE(store.messages("v1").size(), 3);
    QVERIFY(changed.size() >= 3);
  }

  void messageChanges() {
    ConversationStore store(nullptr);
    store.setMessages("v1", page({"m1", "m2"}), false, QStringLiteral("m1"));
    RowLog rows(store.messagesFor("v1")->model());

    Message edited = message("m2");
    edited.content = QStringLiteral("edited");
    edited.editedAt = QStringLiteral("2026-01-01T00:00:00Z");
    // Messages are matched by id, so the edit changes m2 in place and leaves its position alone.
    store.updateMessage(edited);
    store.updateMessage(message("m9")); // not loaded: not added
    store.updateMessage(message("m1", "v9"));
    QCOMPARE(ids(store.messages("v1")), QStringList({"m1", "m2"}));
    QCOMPARE(store.messages("v1")[1].content, QStringLiteral("edited"));
    // The update for v9 must not create a page as a side effect. pageOf answers null when there is
    // none, whereas messagesFor returned a page before anything was loaded.
    QVERIFY(store.pageOf("v9") == nullptr);

    Reaction heart;
    heart.key = QStringLiteral("unicode:❤");
    heart.kind = QStringLiteral("unicode");
    heart.unicodeEmoji = QStringLiteral("❤");
    heart.count = 2;
    store.setConversationMessageReactions("v1", "m1", {heart});
    QCOMPARE(store.messages("v1")[0].reactions.size(), 1);
    // One change for the edit of m2 and one for the reaction on m1; the two updates that found no
    // message signalled nothing.
    QCOMPARE(rows.changes, 2);

    store.deleteMessage("v1", "m1");
    store.deleteMessage("v1", "m1");
    QCOMPARE(ids(store.messages("v1")), QStringList({"m2"}));
    // The second delete finds no row and stays silent.
    QCOMPARE(rows.removes, 1);

    QSignalSpy changed(store.messagesFor("v1"), &ConversationMessages::changed);
    store.setLoading("v1", true);
    store.setLoading("v1", true);
    // Setting the loading flag to the value it already has emits nothing.
    QCOMPARE(changed.size(), 1);
    QVERIFY(rows.matchesModel());
  }

  void summariesMostRecentFirst() {
    ConversationStore store(nullptr);
    // Here b has no last message and is placed by its updatedAt, 2 March. That puts it before a, 1
    // March, and c, 1 February. The times of a and c come from lastMessageAt, as their updatedAt
    // is the same.
    store.setConversationSummaries({summary("a", "2026-03-01T10:00:00Z"),
                                    summary("b", std::nullopt, "2026-03-02T10:00:00Z"),
                                    summary("c", "2026-02-01T10:00:00+01:00")});
    QCOMPARE(summaryIds(store), QStringList({"b", "a", "c"}));
    RowLog rows(store.summariesModel());

    // A new message in c brings it to the top with one move.
    store.upsertConversationSummary(summary("c", "2026-03-05T10:00:00.500Z"));
    // The new time of c, 5 March, is later than 2 March and 1 March. It also carries milliseconds,
    // which the ordering has to cope with.
    QCOMPARE(summaryIds(store), QStringList({"c", "b", "a"}));
    QCOMPARE(rows.moves, 1);
    // A new conversation is added in its place; the same summary again changes nothing.
    store.upsertConversationSummary(summary("d", "2026-03-03T10:00:00Z"));
    // 3 March falls between c on 5 March and b on 2 March, so d lands at index 1.
    QCOMPARE(summaryIds(store), QStringList({"c", "d", "b", "a"}));
    // The sum before the repeated upsert; an equal sum afterwards means that no row was changed,
    // moved or inserted.
    const int changes = rows.changes + rows.moves + rows.inserts;
    store.upsertConversationSummary(summary("d", "2026-03-03T10:00:00Z"));
    QCOMPARE(rows.changes + rows.moves + rows.inserts, changes);

    const QVariantMap first = store.summariesModel()->get(0);
    QCOMPARE(first.value("members").toList().size(), 2);
    // Ada's missing avatar reaches the view as null, not as an empty string.
    QVERIFY(first.value("members").toList()[0].toMap().value("avatarUrl").isNull());
    QCOMPARE(first.value("lastMessage").toMap().value("content").toString(), QStringLiteral("hello"));
    QVERIFY(rows.matchesModel());
    QCOMPARE(rows.resets, 0);

    QSignalSpy active(&store, &ConversationStore::activeConversationIdChanged);
    store.setActiveConversation(QStringLiteral("d"));
    store.setActiveConversation(QStringLiteral("d"));
    store.setActiveConversation(std::nullopt);
    // One signal for selecting d and one for clearing it; selecting d again gives none.
    QCOMPARE(active.size(), 2);
  }

  // The test runs once for each row, as a patch may come with or without a username.
  void profileUpdates_data() {
    QTest::addColumn<bool>("withUsername");
    QTest::newRow("with username") << true;
    QTest::newRow("without username") << false;
  }
  void profileUpdates() {
    QFETCH(bool, withUsername);
    ConversationStore store(nullptr);
    store.setConversationSummaries({summary("v1", "2026-03-01T10:00:00Z")});
    // Ada's reply quotes bruno, so his profile also sits inside a message that he did not write.
    Message reply = message("m2", "v1", "ada");
    reply.replyTo = ReplyReference{"bruno", "Bruno", QStringLiteral("https://cdn.test/b.png"), "hi", false};
    store.setMessages("v1", {message("m1", "v1", "bruno"), reply}, false, QStringLiteral("m1"));

    // The avatar was removed: present, and null.
    const AuthorProfilePatch patch{QStringLiteral("Bruno B."), std::optional<QString>(),
                                   withUsername ? std::optional<QString>("bruno_b") : std::nullopt};
    // The patch tells two kinds of nothing apart: a present but null avatar clears the old one,
    // while an absent username leaves the old one as it was.
    store.updateUserProfile("bruno", patch);

    const ConversationSummary* c = store.summary("v1");
    QCOMPARE(c->members[1].displayName, QStringLiteral("Bruno B."));
    QVERIFY(!c->members[1].avatarUrl);
    QCOMPARE(c->members[1].username, withUsername ? QStringLiteral("bruno_b") : QStringLiteral("bruno"));
    QCOMPARE(c->members[0].displayName, QStringLiteral("Ada"));
    // The preview of the last message carries its own copy of the author's name, which has to
    // follow as well.
    QCOMPARE(c->lastMessage->authorDisplayName, QStringLiteral("Bruno B."));

    const QList<Message> list = store.messages("v1");
    QCOMPARE(list[0].authorDisplayName, QStringLiteral("Bruno B."));
    QVERIFY(!list[0].authorAvatarUrl);
    QCOMPARE(list[0].authorUsername, withUsername ? QStringLiteral("bruno_b") : QStringLiteral("bruno"));
    // Ada stays the author with her own names; only the quoted part of her message changes.
    QCOMPARE(list[1].authorDisplayName, QStringLiteral("ADA"));
    QCOMPARE(list[1].authorUsername, QStringLiteral("ada"));
    QCOMPARE(list[1].replyTo->authorDisplayName, QStringLiteral("Bruno B."));
    QVERIFY(!list[1].replyTo->authorAvatarUrl);
  }

  // Runs the resets through the context, so it also proves that the store takes part in the
  // sign-out.
  void signOutEmptiesButKeepsPages() {
    QTemporaryDir dir;
    ClientContext context(dir.filePath("storage.json"), nullptr);
    ConversationStore* store = context.conversations();
    store->setConversationSummaries({summary("v1", std::nullopt)});
    store->setActiveConversation(QStringLiteral("v1"));
    ConversationMessages* v1 = store->messagesFor("v1");
    store->setMessages("v1", page({"m1"}), true, QStringLiteral("m1"));
    store->setLoading("v1", true);

    context.runSignOutResets();
    QVERIFY(store->summaries().isEmpty());
    QVERIFY(store->activeConversationId().isEmpty());
    // The page object has to survive, since a holder of the pointer goes on using it; only its
    // contents are emptied.
    QCOMPARE(store->messagesFor("v1"), v1);
    // The list, both flags and the cursor are back to the state before a first load.
    QVERIFY(!v1->loaded() && !v1->hasMore() && !v1->loading() && !v1->oldestId());
    QCOMPARE(v1->model()->count(), 0);
  }
};

// Runs with a core application only, so the test needs no display.
QTEST_GUILESS_MAIN(ConversationStoreTest)
#include "tst_conversation_store.moc"
