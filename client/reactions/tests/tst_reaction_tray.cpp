// The reaction tray and the poll card against the local service with the demo data: toggling through
// pills and the picker (one request per emoji at a time), the custom emoji loaded once per source, the
// details dialog with its removals in a channel and in a conversation, and a vote whose counts come back
// with the hub's message update.
#include "DemoService.h"
#include "ServiceClient.h"
#include "core/api/ConversationApi.h"
#include "core/api/MessageApi.h"
#include "core/state/ConversationStore.h"
#include "core/state/MessageStore.h"
#include "core/state/RecordModels.h"
#include "reactions/PollCardViewModel.h"
#include "reactions/ReactionTrayViewModel.h"

#include <QtTest>

using namespace murmela;
using namespace murmela::reactions;
using namespace murmela::testing;

namespace {

// Puts one fetched page into the client's message store, where storedReactions looks. Returns
// false when the fetch fails or brings no page, so callers can check it inside their QVERIFY.
bool loadChannel(TestClient& client, const QString& channelId) {
  const auto page = client.context()->messageApi()->getMessages(channelId);
  if (!await(page) || !page.value())
    return false;
  client.context()->messages()->setMessages(channelId, page.value()->messages, false, std::nullopt);
  return true;
}

// A message that is not in the store gives an empty list too, so an empty description only proves
// that reactions are gone if the message is known to be loaded.
QList<Reaction> storedReactions(TestClient& client, const QString& channelId, const QString& messageId) {
  const Message* m = client.context()->messages()->message(channelId, messageId);
  return m ? m->reactions : QList<Reaction>();
}

// "👍2*": the emoji, its count and a star when the user is among those who reacted.
QString describe(const QList<Reaction>& list) {
  QStringList parts;
  for (const Reaction& r : list)
    parts << r.unicodeEmoji.value_or(r.key) + QString::number(r.count) + (r.reactedByCurrentUser ? "*" : "");
  return parts.join(' ');
}

// Builds a tray bound to one channel message. It is given no reactions: a test that looks at pills
// has to call setReactions itself. The context must outlive the tray, so the tests declare the
// client first and the tray is destroyed before it.
std::unique_ptr<ReactionTrayViewModel> channelTray(TestClient& client, const QString& serverId,
                                                   const QString& channelId, const QString& messageId) {
  auto tray = std::make_unique<ReactionTrayViewModel>();
  tray->attach(client.context());
  tray->setScope("channel");
  tray->setServerId(serverId);
  tray->setChannelId(channelId);
  tray->setMessageId(messageId);
  return tray;
}

// Keeps the order of the details list and marks with "(x)" the rows this user may remove, so a
// single comparison checks names, order and rights.
QStringList detailNames(const ReactionTrayViewModel& tray) {
  QStringList names;
  for (const QVariant& v : tray.detailUsers()) {
    const QVariantMap u = v.toMap();
    names << u.value("username").toString() + (u.value("removable").toBool() ? "(x)" : "");
  }
  return names;
}

} // namespace

// One service instance is started in initTestCase and shared by the tests, which run in the order
// they are declared. Nothing resets it in between, so tests that depend on exact reactions or
// votes create a channel of their own, and the conversation test takes its reaction back at the
// end.
class ReactionTrayTest : public QObject {
  Q_OBJECT
  DemoService m_service;

  QString lounge() const { return m_service.ids().lounge; }
  // Reacts as the given user with a plain HTTP request, outside any TestClient, so the request
  // counts the tests compare are not affected. A failed QCOMPARE returns only from this helper:
  // the test is marked as failed, but the caller runs on.
  void react(const QString& user, const QString& channelId, const QString& messageId, const QString& emoji) {
    QCOMPARE(ServiceClient(m_service.baseUrl())
                 .request("PUT", "/api/channels/" + channelId + "/messages/" + messageId + "/reactions/me",
                          QJsonObject{{"unicodeEmoji", emoji}}, m_service.token(user))
                 .status,
             200);
  }

private Q_SLOTS:
  void initTestCase() { QVERIFY(m_service.start()); }

  void pickingAnEmojiAlreadyReactedRemovesIt() {
    const QString channel = m_service.createTextChannel(lounge(), "lunch");
    const QString message = m_service.post(channel, "bruno", "Lunch at noon?");
    auto ada = m_service.connect("ada");
    QVERIFY(ada && ada->openServer(lounge()) && loadChannel(*ada, channel));
    const auto tray = channelTray(*ada, lounge(), channel, message);
    QVERIFY(tray->canReact());
    // A channel row opens the picker from its hover action: no add button while it has no reactions.
    QVERIFY(!tray->addVisible());

    tray->openPicker();
    // No event loop runs between this pick and the checks up to the request count, so the picker
    // must close, the emoji turn busy and the PUT be recorded before the call returns.
    tray->pickUnicode("👍");
    QVERIFY(!tray->pickerOpen());
    QVERIFY(tray->isBusy("👍"));
    // One request per emoji at a time: a second pick while the first runs sends nothing.
    tray->pickUnicode("👍");
    const QString reactionsPath = "/messages/" + message + "/reactions/me";
    QCOMPARE(ada->network().count("PUT", reactionsPath), 1);
    // Waiting here runs the event loop, which lets the answer and the hub message in. The emoji
    // must no longer be busy once the store shows the reaction.
    QTRY_COMPARE(describe(storedReactions(*ada, channel, message)), QStringLiteral("👍1*"));
    QVERIFY(!tray->isBusy("👍"));

    // Picking it again removes it instead of adding a second one.
    tray->pickUnicode("👍");
    // The tray has not been given reactions through setReactions so far, yet it has to know that
    // the user already reacted and choose DELETE over PUT.
    QTRY_COMPARE(describe(storedReactions(*ada, channel, message)), QString());
    QCOMPARE(ada->network().count("DELETE", reactionsPath), 1);
    // Counts run from the start of the client, so an unchanged 1 means that the second pick sent
    // no further PUT.
    QCOMPARE(ada->network().count("PUT", reactionsPath), 1);

    // Another user's reaction arrives through the hub; a pill click joins it and shows its labels.
    react("chen", channel, message, "🎉");
    QTRY_COMPARE(describe(storedReactions(*ada, channel, message)), QStringLiteral("🎉1"));
    // Hands the stored list to the tray. With one reaction present the add button must appear,
    // although it was hidden for the empty message above.
    tray->setReactions(toVariantList(storedReactions(*ada, channel, message)));
    QVERIFY(tray->addVisible());
    tray->togglePill("🎉");
    QTRY_COMPARE(describe(storedReactions(*ada, channel, message)), QStringLiteral("🎉2*"));
    // The count went from 1 to 2 in the store, so the list is passed on again before the pill's
    // labels are read.
    tray->setReactions(toVariantList(storedReactions(*ada, channel, message)));
    const QVariantMap pill = tray->pills().value(0).toMap();
    // The Turkish label says that 2 people reacted with the emoji, and the details label below
    // offers to view that reaction.
    QCOMPARE(pill.value("label").toString(), QStringLiteral("🎉 ile tepki verildi, 2 kişi"));
    QCOMPARE(pill.value("detailsLabel").toString(), QStringLiteral("🎉 tepkisini görüntüle"));
    QVERIFY(pill.value("mine").toBool());

    // A request with neither id nor emoji does nothing.
    const int sent = ada->network().sent().size();
    // The error must be there as soon as toggle returns, without waiting, because the refusal
    // happens before any request. The count of sent requests below confirms it.
    QVERIFY(tray->toggle(ReactionEmoji{}, false).error());
    tray->pickUnicode(QString());
    QCOMPARE(ada->network().sent().size(), sent);
  }

  void customEmojiAreLoadedOncePerSource() {
    auto ada = m_service.connect("ada");
    QVERIFY(ada && ada->openServer(lounge()));
    const QString message = m_service.post(m_service.ids().general, "bruno", "Emoji time");
    const auto tray = channelTray(*ada, lounge(), m_service.ids().general, message);
    QCOMPARE(tray->customSource(), QStringLiteral("server"));
    const QString path = "/servers/" + lounge() + "/emojis";
    tray->openPicker();
    // Loading starts within openPicker itself, so the flag can be checked before the event loop
    // has delivered an answer.
    QVERIFY(tray->customLoading());
    QTRY_VERIFY(!tray->customLoading());
    tray->closePicker();
    tray->openPicker();
    // Reopening must not even enter the loading state: the list from the first opening is still
    // held, and the GET count stays at 1.
    QVERIFY(!tray->customLoading());
    QCOMPARE(ada->network().count("GET", path), 1);

    // Another message of the same server keeps the list; another server asks anew.
    tray->setMessageId(m_service.post(m_service.ids().general, "bruno", "More emoji"));
    QVERIFY(!tray->pickerOpen());
    tray->openPicker();
    QCOMPARE(ada->network().count("GET", path), 1);
    // The picker is still open from the step before when the server changes. The new server must
    // be asked exactly once, even though openPicker is called again.
    tray->setServerId(m_service.ids().gameNight);
    tray->openPicker();
    QCOMPARE(ada->network().count("GET", "/servers/" + m_service.ids().gameNight + "/emojis"), 1);
    QTRY_VERIFY(!tray->customLoading());
  }

  // Starts from two party reactions, by ada and chen, and one fire reaction by dana. The same
  // dialog is then used with and without the right to manage reactions, and the stored counts are
  // followed down to none.
  void detailsListTheUsersAndAModeratorRemovesAndClears() {
    const QString channel = m_service.createTextChannel(lounge(), "party");
    const QString message = m_service.post(channel, "ada", "Party on Friday!");
    react("ada", channel, message, "🎉");
    react("chen", channel, message, "🎉");
    react("dana", channel, message, "🔥");

    // chen may react but not manage reactions: only chen's own row can be removed, and nothing cleared.
    auto chen = m_service.connect("chen");
    QVERIFY(chen && chen->openServer(lounge()) && loadChannel(*chen, channel));
    const auto chenTray = channelTray(*chen, lounge(), channel, message);
    QVERIFY(!chenTray->canManageReactions());
    chenTray->openDetails("🎉");
    QVERIFY(chenTray->detailsOpen());
    QVERIFY(chenTray->detailsLoading());
    QTRY_VERIFY(!chenTray->detailsLoading());
    // The rows are expected in the order the users reacted, ada before chen.
    QCOMPARE(detailNames(*chenTray), (QStringList{"ada", "chen(x)"}));
    QVERIFY(!chenTray->clearAllVisible());
    QCOMPARE(chenTray->selectedReaction().value("subtitle").toString(), QStringLiteral("2 tepki"));
    // chen lacks the right to remove ada's reaction, so the result carries an error at once and
    // the list stays as it is.
    QVERIFY(chenTray->removeUser(m_service.ids().userIds.value("ada")).error());
    const auto removed = chenTray->removeOwnFromDetails();
    QVERIFY(await(removed));
    // A removal makes the dialog read its users again. It stays open here because ada's reaction
    // with the same emoji remains.
    QTRY_VERIFY(!chenTray->detailsLoading());
    QVERIFY(chenTray->detailsOpen());
    QCOMPARE(detailNames(*chenTray), QStringList{"ada"});
    QCOMPARE(describe(storedReactions(*chen, channel, message)), QStringLiteral("🎉1 🔥1"));

    // bruno moderates the lounge: he removes ada's reaction, then clears the rest.
    auto bruno = m_service.connect("bruno");
    QVERIFY(bruno && bruno->openServer(lounge()) && loadChannel(*bruno, channel));
    const auto brunoTray = channelTray(*bruno, lounge(), channel, message);
    QVERIFY(brunoTray->canManageReactions());
    brunoTray->openDetails("🎉");
    QTRY_VERIFY(!brunoTray->detailsLoading());
    QCOMPARE(detailNames(*brunoTray), QStringList{"ada(x)"});
    QVERIFY(brunoTray->clearAllVisible());
    QVERIFY(await(brunoTray->removeUser(m_service.ids().userIds.value("ada"))));
    // Compared without a retry: once the awaited removal is done, bruno's own store must already
    // lack the reaction. Only dana's is left.
    QCOMPARE(describe(storedReactions(*bruno, channel, message)), QStringLiteral("🔥1"));
    QTRY_VERIFY(!brunoTray->detailsLoading());
    // The last user of the selected emoji is gone, so the list is empty. Clearing the rest below
    // must also close the dialog and drop the selection.
    QCOMPARE(detailNames(*brunoTray), QStringList());
    QVERIFY(await(brunoTray->clearAll()));
    QCOMPARE(describe(storedReactions(*bruno, channel, message)), QString());
    QVERIFY(!brunoTray->detailsOpen());
    QVERIFY(brunoTray->selectedReaction().isEmpty());
    // The others hear of it through the hub.
    QTRY_COMPARE(describe(storedReactions(*chen, channel, message)), QString());
  }

  void conversationsOfferNoManagement() {
    const QString group = m_service.ids().weekendPlans;
    auto ada = m_service.connect("ada");
    QVERIFY(ada);
    const auto page = ada->context()->conversationApi()->getMessages(group);
    QVERIFY(await(page) && page.value());
    // Conversation messages live in a store separate from the channel messages, so loadChannel and
    // storedReactions cannot be used in this test.
    ada->context()->conversations()->setMessages(group, page.value()->messages, false, std::nullopt);
    const QString message = page.value()->messages.last().id;

    ReactionTrayViewModel tray;
    tray.attach(ada->context());
    tray.setScope("conversation");
    tray.setConversationId(group);
    tray.setMessageId(message);
    // Makes the add button show on a message without reactions, which the channel tray in the
    // first test did not do by default.
    tray.setShowAddWhenEmpty(true);
    QVERIFY(tray.canReact());
    QVERIFY(!tray.canManageReactions());
    QVERIFY(tray.addVisible());
    // A conversation has no server to take custom emoji from, so the source is the global one and
    // the request goes to the user's own emoji path.
    QCOMPARE(tray.customSource(), QStringLiteral("global"));
    tray.openPicker();
    QTRY_VERIFY(!tray.customLoading());
    QCOMPARE(ada->network().count("GET", "/users/me/emojis"), 1);

    tray.pickUnicode("🚀");
    // Looks the message up anew on each call, because an update may replace the stored message and
    // leave an older pointer dangling.
    const auto stored = [&] {
      const Message* m = ada->context()->conversations()->pageOf(group)->list()->find(message);
      return m ? describe(m->reactions) : QString();
    };
    QTRY_COMPARE(stored(), QStringLiteral("🚀1*"));
    tray.openDetails("🚀");
    QTRY_VERIFY(!tray.detailsLoading());
    QCOMPARE(detailNames(tray), QStringList{"ada(x)"});
    QVERIFY(!tray.clearAllVisible());
    // Removing another user's reaction is a channel operation: nothing is sent here.
    const int sent = ada->network().sent().size();
    QVERIFY(tray.removeUser(m_service.ids().userIds.value("bruno")).error());
    QCOMPARE(ada->network().sent().size(), sent);
    // Removing one's own reaction remains possible in a conversation. It also leaves the demo
    // message as it was found.
    QVERIFY(await(tray.removeOwnFromDetails()));
    QCOMPARE(stored(), QString());
  }

  void aVoteUpdatesTheCountsThroughTheHub() {
    const QString channel = m_service.createTextChannel(lounge(), "polls");
    // Creates the poll over plain HTTP as bruno, before ada connects, so her first page already
    // contains it with no votes.
    const Reply created =
        ServiceClient(m_service.baseUrl())
            .post("/api/channels/" + channel + "/messages",
                  QJsonObject{{"content", ""},
                              {"poll", QJsonObject{{"question", "Pizza or pasta?"},
                                                   {"options", QJsonArray{"Pizza", "Pasta"}},
                                                   {"multipleChoice", false}}}},
                  m_service.token("bruno"));
    QCOMPARE(created.status, 201);
    const QString message = created.object().value("id").toString();
    auto ada = m_service.connect("ada");
    QVERIFY(ada && ada->openServer(lounge()) && loadChannel(*ada, channel));
    const Message* stored = ada->context()->messages()->message(channel, message);
    QVERIFY(stored && stored->poll);

    PollCardViewModel card;
    card.attach(ada->context());
    card.setChannelId(channel);
    card.setMessageId(message);
    card.setPoll(*stored->poll);
    QCOMPARE(card.question(), QStringLiteral("Pizza or pasta?"));
    QCOMPARE(card.metaText(), QStringLiteral("Single choice"));
    // With no voters the share must read 0% and not come from a division by zero.
    QCOMPARE(card.options().value(0).toMap().value("countText").toString(), QStringLiteral("0 · 0%"));
    QCOMPARE(card.totalText(), QStringLiteral("0 voters"));

    // The option id is copied before voting, so it stays valid when the hub update replaces the
    // stored message.
    const QString pasta = stored->poll->options.at(1).id;
    const auto vote = card.vote(pasta);
    // The card is voting as soon as vote returns, and a second vote in that state fails without a
    // request. That is why one POST is counted below.
    QVERIFY(card.voting());
    QVERIFY(card.vote(pasta).error()); // every option waits while the vote runs
    QVERIFY(await(vote));
    QVERIFY(!card.voting());
    QCOMPARE(ada->network().count("POST", "/poll/votes"), 1);

    // The answer is not read: the counts come with the hub's message update.
    QTRY_VERIFY([&] {
      const Message* m = ada->context()->messages()->message(channel, message);
      return m && m->poll && m->poll->options.at(1).voteCount == 1;
    }());
    // The card shows the poll it was last given, so the updated one is passed in. One vote from
    // one voter then reads as 1 and 100%.
    card.setPoll(*ada->context()->messages()->message(channel, message)->poll);
    const QVariantMap option = card.options().value(1).toMap();
    QCOMPARE(option.value("countText").toString(), QStringLiteral("1 · 100%"));
    QVERIFY(option.value("selected").toBool());
    QCOMPARE(card.totalText(), QStringLiteral("1 voters"));
  }
};

// The class is declared in this source file, so the moc output has to be included here for its
// meta-object to be linked.
QTEST_MAIN(ReactionTrayTest)
#include "tst_reaction_tray.moc"
