// The conversation view and its composer against the local service with the demo data: the header by
// kind, late answers of a conversation no longer open, sending (blocked, to a drafted contact), adding
// people and renaming.
#include "Await.h"
#include "DemoService.h"
#include "ServiceClient.h"
#include "TestClient.h"
#include "core/api/FriendsApi.h"
#include "core/content/LinkPreviewResolver.h"
#include "core/state/ConversationStore.h"
#include "core/state/FriendsStore.h"
#include "core/state/QuietReloaders.h"
#include "core/state/ToastStore.h"
#include "core/state/WorkspaceStore.h"
#include "home/ConversationComposerViewModel.h"
#include "home/ConversationViewModel.h"
#include "shell/Navigation.h"

#include <QtTest>

using namespace murmela;
using namespace murmela::testing;

namespace {

// Gives an empty string when there is no toast, so comparing with QString() checks that nothing
// was shown.
QString lastToast(ClientContext* context) {
  const auto& toasts = context->toasts()->toasts();
  return toasts.isEmpty() ? QString() : toasts.last().message;
}

// True means that the reload has finished, not that it succeeded: await() also returns true for
// calls that end in an error, as the refused sends below show. The friends it loads decide who can
// be added to a conversation and how a drafted contact is named.
bool overviewLoaded(ClientContext* context) {
  return await(context->quietReloaders()->reloadFriendsOverview());
}

// Selects the conversation in the home space and waits until the view has read it.
bool openIn(ConversationViewModel& view, ClientContext* context, const QString& conversationId) {
  context->workspace()->setActiveWorkspace(WorkspaceStore::friends);
  context->workspace()->setSelectedConversationId(conversationId);
  // The view must take over the id at once, since that part is not waited for. Only the page gets
  // up to 15 seconds to load, and the summary must be in the store by then. The order matters: a
  // view still on another conversation fails here instead of passing with that one's loaded page.
  return view.conversationId() == conversationId &&
         QTest::qWaitFor([&] { return view.page()->loaded() && !view.loading(); }, 15000) &&
         context->conversations()->summary(conversationId) != nullptr;
}

// Counts exact matches in the selected conversation instead of just looking for one, so a message
// that is stored twice, once by the send and once by a page load, shows up as 2.
int sentWith(ClientContext* context, const QString& text) {
  int count = 0;
  for (const Message& m :
       context->conversations()->messages(context->workspace()->selectedConversationId().value_or(QString())))
    count += m.content == text ? 1 : 0;
  return count;
}

} // namespace

// The tests that leave the demo data as it is share one service, started once; those that block,
// befriend, send or rename start their own, so the order of the tests does not matter. Each test
// signs in its own clients, so no store or selection carries over. A typical test loads the
// friends, attaches a view and perhaps a composer to the client's context, selects a conversation
// through the workspace and then checks view, stores and toasts.
class ConversationViewTest : public QObject {
  Q_OBJECT
  DemoService m_service;

private Q_SLOTS:
  // Runs before the data functions, which already read the ids of the demo conversations from the
  // service.
  void initTestCase() { QVERIFY(m_service.start()); }

  void headerFollowsTheKind_data() {
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("selection"); // a conversation, or "draft:" and a username
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("kicker");
    QTest::addColumn<QString>("subtitle");
    QTest::addColumn<QString>("placeholder");
    QTest::addColumn<bool>("voiceButtons");
    QTest::addColumn<bool>("addPeople");
    QTest::addColumn<bool>("rename");
    // ada's friends are bruno and chen: chen can join her direct conversation with bruno.
    QTest::newRow("direct") << "ada" << m_service.ids().adaBrunoDirect << "Bruno"
                            << "Direct message"
                            << "Direct message line with @bruno"
                            << "Send a message to @bruno" << true << true << false;
    QTest::newRow("group owner") << "ada" << m_service.ids().weekendPlans << "Weekend Plans"
                                 << "Group chat"
                                 << "3 members / group chat"
                                 << "Send a message to Weekend Plans" << true << false << true;
    // The same group as in the row above, seen by a member who does not own it: only the right to
    // rename differs.
    QTest::newRow("group member") << "bruno" << m_service.ids().weekendPlans << "Weekend Plans"
                                  << "Group chat"
                                  << "3 members / group chat"
                                  << "Send a message to Weekend Plans" << true << false << false;
    // A draft has no conversation behind it yet, so there is nothing to call in, add people to or
    // rename. The title uses the display name, the other lines the username.
    QTest::newRow("draft") << "ada"
                           << "draft:chen"
                           << "Chen Wei"
                           << "Direct message"
                           << "New conversation with @chen"
                           << "Start a chat with @chen" << false << false << false;
  }
  void headerFollowsTheKind() {
    QFETCH(QString, user);
    QFETCH(QString, selection);
    TestClient client(m_service.baseUrl());
    QVERIFY(client.signIn(user));
    ClientContext* context = client.context();
    QVERIFY(overviewLoaded(context));
    ConversationViewModel view;
    view.attach(context);
    ConversationComposerViewModel composer;
    // The composer is never given a conversation id in this test, so its placeholder has to follow
    // the workspace's selection by itself.
    composer.attach(context);
    QVERIFY(!view.hasSelection());
    QCOMPARE(view.title(), QStringLiteral("Choose a conversation"));

    if (selection.startsWith("draft:")) {
      // mid(6) cuts off "draft:", which is six characters long, so "draft:chen" gives "chen", and
      // the service's table turns that into the user id.
      context->workspace()->setSelectedDirectContact(
          DirectContact{m_service.ids().userIds.value(selection.mid(6)), std::nullopt});
      QVERIFY(view.isDraft());
      QVERIFY(view.conversationId().isEmpty());
      // There is no history to fetch for a draft, so it counts as loaded from the start.
      QVERIFY(view.fullyLoaded());
      QCOMPARE(view.introLine(), "@" + selection.mid(6));
      QCOMPARE(view.draftServerLabel(), QStringLiteral("Ortak sunucu yok")); // no server loaded here
    } else {
      QVERIFY(openIn(view, context, selection));
      QCOMPARE(context->conversations()->activeConversationId(), selection);
      QVERIFY(!view.page()->items().isEmpty());
      QVERIFY(!view.isDraft());
    }
    // QTEST compares with the named column of the current data row, which is why only the user and
    // the selection are fetched above.
    QTEST(view.title(), "title");
    QTEST(view.kicker(), "kicker");
    QTEST(view.subtitle(), "subtitle");
    QTEST(composer.placeholder(), "placeholder");
    QTEST(!view.conversationId().isEmpty(), "voiceButtons");
    QTEST(view.canAddPeople(), "addPeople");
    QTEST(view.canRename(), "rename");
  }

  void aConversationNoLongerOpenDropsItsAnswers() {
    TestClient client(m_service.baseUrl());
    QVERIFY(client.signIn("ada"));
    ClientContext* context = client.context();
    ConversationViewModel view;
    view.attach(context);
    context->workspace()->setActiveWorkspace(WorkspaceStore::friends);

    const QString group = m_service.ids().weekendPlans;
    const QString direct = m_service.ids().adaBrunoDirect;
    // Holding starts before the selection, so the requests made for opening the group are the ones
    // caught.
    client.network().setHolding(true);
    context->workspace()->setSelectedConversationId(group);
    QVERIFY(view.loading());
    // Waiting for at least two held replies makes sure that the group's answers really are
    // outstanding when the other conversation is opened.
    QTRY_VERIFY(client.network().heldCount() >= 2);
    // Stops the holding for new replies only. Those already held stay back until release(), so the
    // direct conversation can load while the group's answers are still pending.
    client.network().setHolding(false);

    QVERIFY(openIn(view, context, direct));
    const int directMessages = view.page()->items().size();
    // The held answers have arrived; released, they are handled at once.
    QTRY_COMPARE(client.network().finished, int(client.network().sent().size()));
    // Now the group's answers reach a client that has moved on. They are handled within this call,
    // so the checks below need no waiting.
    client.network().release();

    QCOMPARE(context->conversations()->activeConversationId(), direct);
    QVERIFY(!context->conversations()->pageOf(group)->loaded());
    // Dropping an answer must also end the loading state, or the group's page would look busy with
    // no request left to finish it.
    QVERIFY(!context->conversations()->pageOf(group)->loading());
    QCOMPARE(view.page()->items().size(), directMessages);
    QCOMPARE(lastToast(context), QString());
    // The network finds held replies among its children twice when it goes with them still there.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  // Each of these changes the service's data: a service of their own.
  void aBlockRefusesTheNextSendAndGivesTheTextBack() {
    DemoService service;
    QVERIFY(service.start());
    // Two signed-in users on the same service, each with a context and stores of their own.
    TestClient ada(service.baseUrl()), bruno(service.baseUrl());
    QVERIFY(ada.signIn("ada"));
    QVERIFY(bruno.signIn("bruno"));
    ClientContext* context = ada.context();
    QVERIFY(overviewLoaded(context));
    ConversationViewModel view;
    view.attach(context);
    ConversationComposerViewModel composer;
    composer.attach(context);
    QVERIFY(openIn(view, context, service.ids().adaBrunoDirect));
    composer.setConversationId(view.conversationId());

    // The spaces at both ends are trimmed before sending, so the stored message is "sent before
    // the block".
    composer.setText("  sent before the block ");
    QVERIFY(composer.canSend());
    auto sent = composer.submit();
    // Checked before any event loop runs: the field is emptied by submit() itself and not by the
    // answer, so the user can go on typing at once.
    QVERIFY(composer.text().isEmpty()); // cleared at once
    QVERIFY(composer.busy());
    QVERIFY(await(sent));
    QVERIFY(sent.value());
    QCOMPARE(sentWith(context, "sent before the block"), 1);
    QVERIFY(!composer.busy());

    const auto block = bruno.context()->friendsApi()->blockUser(ada.userId());
    QVERIFY(await(block) && !block.error());
    // Taken after the block and just before the send, so the one extra read expected below is the
    // one that the refusal sets off.
    const int overviewReads = ada.network().count("GET", "/api/friends");
    composer.setText("after the block");
    const auto refused = composer.submit();
    QVERIFY(await(refused));
    QVERIFY(refused.error());
    QCOMPARE(refused.error()->status, 403);
    // The field was emptied on submit, so the refused text has to be put back for the user to keep
    // it.
    QCOMPARE(composer.text(), QStringLiteral("after the block"));
    QVERIFY(!composer.busy());
    QCOMPARE(context->toasts()->toasts().last().type, ToastStore::Type::Error);
    // The refusal makes the client read the friends again, and that read tells it who has blocked
    // ada. It goes on after the send has finished, hence the waiting comparisons.
    QTRY_COMPARE(ada.network().count("GET", "/api/friends"), overviewReads + 1);
    QTRY_COMPARE(context->friends()->blockedByUsers().size(), 1);

    // Text typed while the send ran stays as the user left it.
    composer.setText("third try");
    const auto again = composer.submit();
    composer.setText("typed meanwhile");
    QVERIFY(await(again));
    QVERIFY(again.error());
    // The refused text comes back only into a field that is still empty. Here "typed meanwhile"
    // was entered between submit and answer, so "third try" is not restored over it.
    QCOMPARE(composer.text(), QStringLiteral("typed meanwhile"));
  }

  void theFirstMessageToADraftedContactCreatesTheConversation() {
    DemoService service;
    QVERIFY(service.start());
    TestClient ada(service.baseUrl());
    QVERIFY(ada.signIn("ada"));
    ClientContext* context = ada.context();
    const auto overview = context->friendsApi()->getOverview();
    QVERIFY(await(overview) && overview.value());
    // Stops the test here if the demo data has no request, since the lines below take the first
    // one without looking.
    QCOMPARE(overview.value()->incomingRequests.size(), 1);
    const QString dana = overview.value()->incomingRequests.first().user.userId;
    QVERIFY(await(context->friendsApi()->acceptRequest(overview.value()->incomingRequests.first().id)));
    // Loaded after the request is accepted, so that dana is among the friends and the draft can
    // show her name.
    QVERIFY(overviewLoaded(context));

    ConversationViewModel view;
    view.attach(context);
    ConversationComposerViewModel composer;
    composer.attach(context);
    // Passes the view's conversation on to the composer, as the first message changes it from none
    // to the new one. With the composer as the context object, the connection ends when the
    // composer is destroyed, which happens before the view goes.
    QObject::connect(&view, &ConversationViewModel::conversationChanged, &composer,
                     [&] { composer.setConversationId(view.conversationId()); });
    context->workspace()->setActiveWorkspace(WorkspaceStore::friends);
    context->workspace()->setSelectedDirectContact(DirectContact{dana, std::nullopt});
    QCOMPARE(view.title(), QStringLiteral("Dana"));
    QCOMPARE(view.leadText(), QStringLiteral("Send the first message to start the conversation."));

    composer.setText("Hello Dana");
    // The composer has no conversation id yet, so this creates the conversation with the selected
    // contact and then sends into it. The answer is the message, which carries the new
    // conversation's id.
    const auto sent = composer.submit();
    QVERIFY(await(sent));
    QVERIFY2(sent.value(), sent.error() ? qPrintable(sent.error()->message) : "");
    const QString made = sent.value()->conversationId;
    // The selection has already moved from the contact to the new conversation when the call
    // finishes; nothing is waited for here.
    QCOMPARE(context->workspace()->selectedConversationId(), std::optional<QString>(made));
    QCOMPARE(view.conversationId(), made);
    QVERIFY(!view.isDraft());
    QCOMPARE(view.subtitle(), QStringLiteral("Direct message line with @dana"));
    QTRY_VERIFY(view.page()->loaded() && !view.loading());
    // Checked after the page has loaded, so a second copy added by the load would be counted.
    QCOMPARE(sentWith(context, "Hello Dana"), 1);
    // The friend's record learns of the conversation separately from the send, so this may come a
    // little later.
    QTRY_COMPARE(context->friends()->findFriend(dana)->directConversationId, std::optional<QString>(made));
  }

  void addingPeopleToADirectConversationSelectsTheGroup() {
    DemoService service;
    QVERIFY(service.start());
    TestClient ada(service.baseUrl());
    QVERIFY(ada.signIn("ada"));
    ClientContext* context = ada.context();
    QVERIFY(overviewLoaded(context));
    ConversationViewModel view;
    view.attach(context);
    QVERIFY(openIn(view, context, service.ids().adaBrunoDirect));
    const QString chen = service.ids().userIds.value("chen");
    // Ada's friends are bruno and chen, and bruno is in this conversation already, which leaves
    // chen.
    QCOMPARE(view.addPeopleOfferedIds(), QStringList{chen});
    QCOMPARE(view.addPeopleTitle(), QStringLiteral("Turn into a group"));
    QCOMPARE(view.addPeopleInitialName(), QString());

    // Nobody chosen: nothing is asked.
    const int posts = ada.network().count("POST", "/members");
    // The error is there without waiting, and the unchanged count shows that no request went out.
    QVERIFY(view.addPeopleTo({}, "x").error());
    QCOMPARE(ada.network().count("POST", "/members"), posts);

    QSignalSpy finished(&view, &ConversationViewModel::addPeopleFinished);
    const auto call = view.addPeopleTo({chen}, "  Trio ");
    QVERIFY(view.addingPeople());
    QVERIFY(await(call));
    QVERIFY(call.value());
    QCOMPARE(call.value()->type, QStringLiteral("group"));
    // The group is a new conversation with its own id; the direct one is not changed into it.
    QVERIFY(call.value()->id != service.ids().adaBrunoDirect);
    QCOMPARE(finished.count(), 1);
    // The signal's argument tells whether adding succeeded; a dialog can close on true and stay
    // open on false.
    QCOMPARE(finished.first().first().toBool(), true);
    QCOMPARE(context->workspace()->selectedConversationId(), std::optional<QString>(call.value()->id));
    QCOMPARE(view.conversationId(), call.value()->id);
    QCOMPARE(view.title(), QStringLiteral("Trio"));
    QCOMPARE(view.subtitle(), QStringLiteral("3 members / group chat"));
    QCOMPARE(lastToast(context), QStringLiteral("The conversation is now a group"));
    // With chen in the group, none of ada's friends is left to offer, and so adding is no longer
    // possible.
    QVERIFY(view.addPeopleOfferedIds().isEmpty());
    QVERIFY(!view.canAddPeople());

    // A refusal keeps the dialog (no success) and says so.
    const auto refused = view.addPeopleTo({QStringLiteral("no-such-user")}, {});
    QVERIFY(await(refused));
    QVERIFY(refused.error());
    QCOMPARE(finished.last().first().toBool(), false);
    QCOMPARE(context->toasts()->toasts().last().type, ToastStore::Type::Error);
  }

  void onlyTheOwnerRenamesAndTheSummaryFollows() {
    DemoService service;
    QVERIFY(service.start());
    TestClient ada(service.baseUrl()), bruno(service.baseUrl());
    QVERIFY(ada.signIn("ada"));
    QVERIFY(bruno.signIn("bruno"));
    const QString group = service.ids().weekendPlans;
    ConversationViewModel member;
    member.attach(bruno.context());
    QVERIFY(openIn(member, bruno.context(), group));
    QVERIFY(!member.canRename());

    ClientContext* context = ada.context();
    ConversationViewModel view;
    view.attach(context);
    QVERIFY(openIn(view, context, group));
    QVERIFY(view.canRename());
    QCOMPARE(view.renameInitialName(), QStringLiteral("Weekend Plans"));

    // Counts the requests whose path has the group's id, so that the blank name below can be shown
    // to fail without one.
    const int patches = ada.network().count("PATCH", group);
    QVERIFY(view.renameTo("   ").error());
    QCOMPARE(ada.network().count("PATCH", group), patches);

    QSignalSpy finished(&view, &ConversationViewModel::renameFinished);
    // The name is trimmed before it is sent: the store and the title get "Autumn Plans" without
    // the spaces.
    const auto call = view.renameTo("  Autumn Plans ");
    QVERIFY(await(call));
    QVERIFY(call.value());
    QCOMPARE(finished.count(), 1);
    // The title has to come from the store's summary, so both are checked: the rename must update
    // the shared record and not just the view.
    QCOMPARE(context->conversations()->summary(group)->name, std::optional<QString>("Autumn Plans"));
    QCOMPARE(view.title(), QStringLiteral("Autumn Plans"));
    QCOMPARE(view.subtitle(), QStringLiteral("3 members / group chat"));
    QCOMPARE(lastToast(context), QStringLiteral("Group name updated"));
  }

  void aCallJoinsFirstThenRingsTheOthers_data() {
    QTest::addColumn<bool>("ringFails");
    QTest::addColumn<QString>("toast");
    QTest::newRow("rung") << false << "Group call notification sent";
    QTest::newRow("refused") << true << "The call notification could not be sent.";
  }
  void aCallJoinsFirstThenRingsTheOthers() {
    QFETCH(bool, ringFails);
    TestClient client(m_service.baseUrl());
    QVERIFY(client.signIn("ada"));
    ClientContext* context = client.context();
    QStringList steps;
    // The voice functions are replaced by ones that only note their name and the conversation, so
    // the order of the calls can be compared without joining any voice.
    auto& hooks = Navigation::of(context)->voiceHooks();
    hooks.joinConversationVoice = [&](const QString& id) { steps << "join " + id; };
    hooks.refreshConversationVoiceParticipants = [&](const QString& id) { steps << "refresh " + id; };
    hooks.pingConversationVoice = [&](const QString& id) {
      steps << "ping " + id;
      // The failure carries an empty message, so the text expected in the toast cannot have come
      // from the error.
      return ringFails ? ApiCall<NoContent>::failed(ApiError::withMessage(500, {}))
                       : ApiCall<NoContent>::resolved({});
    };
    ConversationViewModel view;
    view.attach(context);
    const QString group = m_service.ids().weekendPlans;
    QVERIFY(openIn(view, context, group));
    // Opening a conversation may use these hooks as well; only the steps of the call itself are to
    // be compared.
    steps.clear();

    // The ping answers with a call that is already finished, so the whole sequence has run when
    // this returns.
    view.call();
    // The participants are read again after joining, before the others are rung. They are read a
    // second time only when the ringing succeeded, so a refused call ends after the ping.
    QStringList expected{"join " + group, "refresh " + group, "ping " + group};
    if (!ringFails)
      expected << "refresh " + group;
    QCOMPARE(steps, expected);
    QTEST(lastToast(context), "toast");
  }

  void nothingIsSentWithoutTextOrPlace() {
    TestClient client(m_service.baseUrl());
    QVERIFY(client.signIn("ada"));
    ConversationComposerViewModel composer;
    composer.attach(client.context());
    composer.setText("no conversation and no draft");
    // There is neither a conversation nor a drafted contact to send to. The error comes at once,
    // and the text stays in the field.
    QVERIFY(composer.submit().error());
    QCOMPARE(composer.text(), QStringLiteral("no conversation and no draft"));
    composer.setConversationId(m_service.ids().adaBrunoDirect);
    // A null string and one of nothing but whitespace both count as no text, even with a
    // conversation set.
    for (const QString& text : {QString(), QStringLiteral(" \n\t ")}) {
      composer.setText(text);
      QVERIFY(!composer.canSend());
      QVERIFY(composer.submit().error());
    }
    // Covers all three attempts above: each was turned down in the client, before a request was
    // made.
    QCOMPARE(client.network().count("POST", "/messages"), 0);
  }
};

QTEST_MAIN(ConversationViewTest)
#include "tst_conversation_view.moc"
