/*
 * Drives the message store through everything that can happen to a channel's messages: live
 * arrivals, older pages, edits, reactions, deletions, jumps, reply targets and profile changes.
 * Each channel has its own ChannelMessages object with a row model, and the store adds signals of
 * its own on top. Most tests fill a bare store, attach spies and then count signals, since a
 * repeated or unmatched call has to stay silent. Sign-out and the QML list need a ClientContext,
 * which owns the stores and runs their reset.
 */
#include "QuickTestSetup.h"
#include "core/ClientContext.h"
#include "core/state/MessageStore.h"
#include "core/state/ReadStateStore.h"
#include "core/state/ServerStore.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace murmela;

namespace {
// Everything but the ids is derived from them, so two calls with the same arguments give equal
// messages. The tests use this to check that setting the same value twice is silent.
Message message(const QString& id, const QString& channelId = QStringLiteral("c"),
                const QString& authorId = QStringLiteral("bruno")) {
  Message m;
  m.id = id;
  m.channelId = channelId;
  m.authorId = authorId;
  m.authorDisplayName = authorId;
  m.authorUsername = authorId;
  m.content = "text of " + id;
  return m;
}
// All messages belong to channel "c" and share the default author.
QList<Message> page(const QString& ids) {
  QList<Message> list;
  for (const QString& id : ids.split(' ', Qt::SkipEmptyParts))
    list << message(id);
  return list;
}
QStringList ids(const QList<Message>& messages) {
  QStringList out;
  for (const Message& m : messages)
    out << m.id;
  return out;
}
} // namespace

class MessageStoreTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void oneLiveMessageIsOneInsertedRow() {
    MessageStore store(nullptr);
    store.setMessages("c", page("m1 m2 m3"), true, QStringLiteral("m1"));
    auto* rows = store.channel("c")->messagesModel();
    // Attached after setMessages, so only what the live messages cause is counted.
    QSignalSpy inserted(rows, &QAbstractItemModel::rowsInserted);
    QSignalSpy reset(rows, &QAbstractItemModel::modelReset);
    QSignalSpy changed(&store, &MessageStore::messagesChanged);

    store.appendMessage(message("m4"));
    QCOMPARE(inserted.size(), 1);
    // The list had rows 0 to 2, so the new message is row 3 alone.
    QCOMPARE(inserted.first().at(1).toInt(), 3);
    QCOMPARE(inserted.first().at(2).toInt(), 3);
    QCOMPARE(changed.size(), 1);

    // The same id again (the hub repeating itself) changes nothing and tells nobody.
    Message again = message("m4");
    again.content = "different";
    store.appendMessage(again);
    QCOMPARE(inserted.size(), 1);
    QCOMPARE(changed.size(), 0 + 1);
    QCOMPARE(store.message("c", "m4")->content, QStringLiteral("text of m4"));
    QCOMPARE(reset.size(), 0);

    // A message of a channel never opened starts that channel's list.
    store.appendMessage(message("x1", "other"));
    QVERIFY(store.hasMessages("other"));
    QCOMPARE(ids(store.messages("other")), QStringList({"x1"}));
  }

  void olderPagesDropMessagesAlreadyLoaded() {
    MessageStore store(nullptr);
    store.setMessages("c", page("m4 m5 m6"), true, QStringLiteral("m4"));
    auto* rows = store.channel("c")->messagesModel();
    QSignalSpy inserted(rows, &QAbstractItemModel::rowsInserted);
    QSignalSpy paging(store.channel("c"), &ChannelMessages::pagingChanged);
    // The page overlaps the loaded list: "m4" and "m5" are dropped and only "m2 m3" go in, as rows
    // 0 to 1.
    store.prependMessages("c", page("m2 m3 m4 m5"), false, QStringLiteral("m2"));
    QCOMPARE(ids(store.messages("c")), QStringList({"m2", "m3", "m4", "m5", "m6"}));
    QCOMPARE(inserted.size(), 1);
    QCOMPARE(inserted.first().at(1).toInt(), 0);
    QCOMPARE(inserted.first().at(2).toInt(), 1);
    QCOMPARE(store.oldestId("c"), std::optional<QString>("m2"));
    QVERIFY(!store.hasMore("c"));
    // Both the has-more flag and the oldest id changed, but they are announced together.
    QCOMPARE(paging.size(), 1);
  }

  void updatesReachOnlyListedMessages() {
    MessageStore store(nullptr);
    store.setMessages("c", page("m1 m2"), false, QStringLiteral("m1"));
    auto* rows = store.channel("c")->messagesModel();
    QSignalSpy dataChanged(rows, &QAbstractItemModel::dataChanged);
    QSignalSpy removed(rows, &QAbstractItemModel::rowsRemoved);
    QSignalSpy changed(&store, &MessageStore::messagesChanged);

    // Built from the stored message and differing in two fields, so exactly two roles should be
    // reported.
    Message edited = message("m2");
    edited.content = "edited";
    edited.editedAt = QStringLiteral("2024-05-01T10:00:00Z");
    store.updateMessage(edited);
    QCOMPARE(store.message("c", "m2")->content, QStringLiteral("edited"));
    QCOMPARE(dataChanged.size(), 1);
    QCOMPARE(dataChanged.first().at(2).value<QList<int>>().size(), 2); // content and editedAt only

    // None of these four calls finds its message, so the count stays at the 1 left by the edit
    // above.
    store.updateMessage(message("unknown"));
    store.setMessageReactions("c", "unknown", {});
    store.deleteMessage("c", "unknown");
    store.deleteMessage("nowhere", "m1");
    QCOMPARE(ids(store.messages("c")), QStringList({"m1", "m2"}));
    QCOMPARE(changed.size(), 1);

    Reaction heart;
    heart.key = "unicode:❤";
    heart.kind = "unicode";
    heart.unicodeEmoji = QStringLiteral("❤");
    heart.count = 2;
    store.setMessageReactions("c", "m1", {heart});
    QCOMPARE(store.message("c", "m1")->reactions.first().count, 2);
    store.deleteMessage("c", "m1");
    QCOMPARE(removed.size(), 1);
    QCOMPARE(ids(store.messages("c")), QStringList({"m2"}));
    // The edit, the reactions and the deletion, one signal each.
    QCOMPARE(changed.size(), 3);
  }

  void jumpTargetQueuedTwice() {
    MessageStore store(nullptr);
    QSignalSpy target(&store, &MessageStore::pendingJumpTargetChanged);
    QSignalSpy loading(&store, &MessageStore::jumpLoadingChanged);
    const JumpTarget jump{"s", "c", "m9", "notification"};
    // Queuing a target also turns jumpLoading on, so the view is held as loading before the loader
    // has begun.
    store.queueJumpTarget(jump);
    QCOMPARE(store.pendingJumpTarget(), std::optional<JumpTarget>(jump));
    QVERIFY(store.jumpLoading());
    store.queueJumpTarget(jump); // already pending and loading: nothing changes
    QCOMPARE(target.size(), 1);
    QCOMPARE(loading.size(), 1);

    // Differing in one field is another target.
    store.queueJumpTarget({"s", "c", "m9", "reply"});
    QCOMPARE(store.pendingJumpTarget()->source, QStringLiteral("reply"));
    QCOMPARE(target.size(), 2);
    // Loading was still on from the first target, so replacing the target does not announce it
    // again.
    QCOMPARE(loading.size(), 1);

    // The same target once its loading has ended is queued again.
    store.setJumpLoading(false);
    store.queueJumpTarget({"s", "c", "m9", "reply"});
    // An equal target is announced again once loading has ended. Without this, a second click on
    // the same notification would do nothing while the old target is still pending.
    QCOMPARE(target.size(), 3);
    QVERIFY(store.jumpLoading());
    QCOMPARE(store.pendingJumpTargetValue().toMap().value("messageId").toString(), QStringLiteral("m9"));

    store.clearPendingJumpTarget();
    store.clearPendingJumpTarget();
    store.setHighlightedMessageId("m9");
    store.setHighlightedMessageId("m9");
    // The first clear takes the count from 3 to 4; the second finds nothing to clear.
    QCOMPARE(target.size(), 4);
    // No target is an invalid variant, which QML reads as undefined.
    QVERIFY(!store.pendingJumpTargetValue().isValid());
    QCOMPARE(store.highlightedMessageId(), QStringLiteral("m9"));
  }

  void authorProfileReachesMessagesQuotesAndReplyTargets() {
    MessageStore store(nullptr);
    // Chen's message quotes Ada, so the author of the message and the author of the quote can be
    // checked apart: a change to Ada must reach the quote and leave Chen's own name alone.
    Message quoting = message("m2", "c", "chen");
    quoting.replyTo = ReplyReference{"ada", "Ada", std::nullopt, "hello", false};
    store.setMessages("c", {message("m1", "c", "ada"), quoting, message("m3", "c", "bruno")}, false, {});
    store.setMessages("d", {message("d1", "d", "ada")}, false, {});
    store.setReplyTarget("c", message("m1", "c", "ada"));
    QSignalSpy reply(&store, &MessageStore::replyTargetChanged);

    // No username in the patch: every stored username stays.
    store.updateAuthorProfile(
        "ada", {QStringLiteral("Ada L."), std::optional<QString>(QStringLiteral("/ada.png")), std::nullopt});
    // One call reaches every place that holds a copy of the author: messages in both channels, the
    // quote inside "m2" and the pending reply target. Matching is by author id, and a field left
    // as std::nullopt in the patch keeps its stored value.
    QCOMPARE(store.message("c", "m1")->authorDisplayName, QStringLiteral("Ada L."));
    QCOMPARE(store.message("c", "m1")->authorUsername, QStringLiteral("ada"));
    QCOMPARE(store.message("d", "d1")->authorAvatarUrl, std::optional<QString>("/ada.png"));
    QCOMPARE(store.message("c", "m2")->authorDisplayName, QStringLiteral("chen"));
    QCOMPARE(store.message("c", "m2")->replyTo->authorDisplayName, QStringLiteral("Ada L."));
    QCOMPARE(store.message("c", "m2")->replyTo->authorAvatarUrl, std::optional<QString>("/ada.png"));
    QCOMPARE(store.message("c", "m3")->authorDisplayName, QStringLiteral("bruno"));
    QCOMPARE(store.replyTarget("c")->authorDisplayName, QStringLiteral("Ada L."));
    // Name and picture changed together, yet the reply target is announced once.
    QCOMPARE(reply.size(), 1);

    // Only the name given: the picture stays as it is.
    store.updateAuthorProfile("ada", {std::nullopt, std::nullopt, QStringLiteral("ada2")});
    QCOMPARE(store.message("c", "m1")->authorUsername, QStringLiteral("ada2"));
    QCOMPARE(store.message("c", "m1")->authorAvatarUrl, std::optional<QString>("/ada.png"));
    QCOMPARE(store.replyTarget("c")->authorUsername, QStringLiteral("ada2"));
  }

  void flagsAndReplyTargetsNotifyOnlyOnChange() {
    MessageStore store(nullptr);
    QSignalSpy loading(&store, &MessageStore::loadingChanged);
    QSignalSpy reply(&store, &MessageStore::replyTargetChanged);
    // A channel the store has not seen counts as not loading, so this first call is no change.
    store.setLoading("c", false);
    store.setLoading("c", true);
    store.setLoading("c", true);
    QCOMPARE(loading.size(), 1);
    QVERIFY(store.isLoading("c"));
    // There is no reply target yet, so clearing is silent.
    store.clearReplyTarget("c");
    store.setReplyTarget("c", message("m1"));
    // Equal in every field to the one already set, so it is not announced.
    store.setReplyTarget("c", message("m1"));
    QCOMPARE(reply.size(), 1);
    QCOMPARE(store.channel("c")->replyTargetValue().toMap().value("id").toString(), QStringLiteral("m1"));
    store.clearReplyTarget("c");
    QVERIFY(!store.replyTarget("c"));
    QCOMPARE(reply.size(), 2);
  }

  void signOutResetsIt() {
    QTemporaryDir dir;
    ClientContext context(dir.filePath("storage.json"), nullptr);
    MessageStore* store = context.messages();
    // Each piece of state checked after the reset is given a value first, so no check can pass on
    // a default. Queuing the jump covers jumpLoading as well.
    store->setMessages("c", page("m1 m2"), true, QStringLiteral("m1"));
    store->setReplyTarget("c", message("m1"));
    store->setLoading("c", true);
    store->queueJumpTarget({"s", "c", "m1", "reply"});
    store->setHighlightedMessageId("m1");
    context.runSignOutResets();
    QVERIFY(!store->hasMessages("c"));
    // The channel can still be asked for after the reset and gives an empty model, so a view bound
    // to it has something to read.
    QCOMPARE(store->channel("c")->messagesModel()->rowCount(), 0);
    QVERIFY(!store->hasMore("c") && !store->oldestId("c") && !store->isLoading("c"));
    QVERIFY(!store->replyTarget("c"));
    QVERIFY(!store->pendingJumpTarget());
    QVERIFY(store->highlightedMessageId().isEmpty());
    QVERIFY(!store->jumpLoading());
  }

  // A ListView over a channel, as the timeline has it: a live message adds one delegate, nested
  // records read as objects; the sibling stores bind from QML as singletons.
  void listViewFollowsTheRows() {
    QTemporaryDir dir;
    ClientContext context(dir.filePath("storage.json"), nullptr);
    Message quoting = message("m2");
    quoting.replyTo = ReplyReference{"ada", "Ada", std::nullopt, "hello", false};
    context.messages()->setMessages("c", {message("m1"), quoting}, false, QStringLiteral("m1"));

    QQuickView view;
    // The engine has to know the singletons before setSource compiles the QML that imports them.
    testing::prepareQmlEngine(view.engine(), &context);
    // Initial properties are applied when the root object is created, so they have to be set
    // before setSource.
    view.setInitialProperties({{"channelId", "c"}});
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.resize(300, 400);
    view.setSource(QUrl::fromLocalFile(QStringLiteral(MURMELA_STATE_TEST_QML_DIR "/MessageListProbe.qml")));
    QVERIFY2(view.status() == QQuickView::Ready,
             qPrintable(view.errors().isEmpty() ? QString() : view.errors().first().toString()));
    view.show();
    QObject* root = view.rootObject();
    // A ListView creates its delegates during layout, after show(), so this waits for the event
    // loop. The text comes from the quote nested in "m2".
    QTRY_COMPARE(root->property("firstQuote").toString(), QStringLiteral("Ada"));
    QCOMPARE(root->property("rows").toInt(), 2);
    // The signal is declared in QML and has no C++ member to point to, hence the string form. The
    // spy starts once the first delegates exist, so it counts only the one for "m3".
    QSignalSpy created(root, SIGNAL(delegateCreated()));
    context.messages()->appendMessage(message("m3"));
    QTRY_COMPARE(root->property("lastContent").toString(), QStringLiteral("text of m3"));
    QCOMPARE(root->property("rows").toInt(), 3);
    // More than one would mean that the list had been rebuilt for a single new message.
    QCOMPARE(created.size(), 1);

    Server lounge;
    lounge.id = QStringLiteral("s1");
    context.servers()->setServers({lounge});
    context.readStates()->incrementFromMessage("c", "m3", "2024-01-01T00:00:00Z");
    // Bindings on the singletons update within the calls above; only delegates need the event
    // loop.
    QCOMPARE(root->property("serverCount").toInt(), 1);
    QCOMPARE(root->property("unread").toInt(), 1);
  }
};

// The full application object is needed here, since QQuickView cannot run in a guiless one.
QTEST_MAIN(MessageStoreTest)
#include "tst_message_store.moc"
