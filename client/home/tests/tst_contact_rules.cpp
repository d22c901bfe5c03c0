// The contact panel's and the invite card's pure rules: what a search result offers by relationship,
// how an invite stands, and a server's initials.
#include "home/FriendActions.h"
#include "home/InviteStatus.h"

#include <QtTest>

using namespace murmela;
using namespace murmela::home;

// Lets InviteState travel through QVariant, which the data columns and QFETCH rely on.
Q_DECLARE_METATYPE(murmela::home::InviteState)

class ContactRulesTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  // Each row gives a relationship, a friendship id or none, and whether a conversation exists,
  // then the buttons and chip expected for them. The user is always u1 and the friendship f1, so
  // the target in a button shows which id was chosen.
  void searchResultActionsByRelationship_data() {
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("friendshipId");
    QTest::addColumn<bool>("hasDirect");
    QTest::addColumn<QStringList>("buttons"); // action:target:label
    QTest::addColumn<QString>("chip");
    const QString open = "openDirectMessage:u1:social.actions.open";
    QTest::newRow("friend with a conversation") << "friends"
                                                << "" << true << QStringList{open} << "";
    // The action and its target stay the same as with a conversation; only the label changes.
    QTest::newRow("friend without one")
        << "friends"
        << "" << false << QStringList{"openDirectMessage:u1:social.actions.startMessage"} << "";
    // Even with a friendship id at hand, a blocked user gets no button.
    QTest::newRow("blocked: chip only") << "blocked"
                                        << "f1" << false << QStringList{} << "social.state.blocked";
    QTest::newRow("stranger") << "none"
                              << "" << false << QStringList{"sendRequest:u1:social.actions.sendRequest"}
                              << "";
    QTest::newRow("rejected may ask again")
        << "rejected"
        << "" << false << QStringList{"sendRequest:u1:social.actions.sendRequest"} << "";
    QTest::newRow("incoming: on the friendship")
        << "incoming"
        << "f1" << false << QStringList{"accept:f1:social.actions.accept", "reject:f1:social.actions.reject"}
        << "";
    // Accept and reject act on the friendship, so without its id there is nothing to aim them at
    // and neither is offered.
    QTest::newRow("incoming without a friendship") << "incoming"
                                                   << "" << false << QStringList{} << "";
    QTest::newRow("outgoing") << "outgoing"
                              << "f1" << false << QStringList{"withdraw:f1:social.actions.cancel"} << "";
    // Has both a friendship and a conversation, to show that neither brings up a button when the
    // state is not recognised.
    QTest::newRow("unknown state: nothing") << "muted"
                                            << "f1" << true << QStringList{} << "";
  }
  void searchResultActionsByRelationship() {
    QFETCH(QString, state);
    QFETCH(QString, friendshipId);
    QFETCH(bool, hasDirect);
    QFETCH(QStringList, buttons);
    QFETCH(QString, chip);
    UserSearchResult result;
    result.user.userId = QStringLiteral("u1");
    result.relationshipState = state;
    // An empty column stands for an absent id, so the optional stays unset instead of holding an
    // empty string.
    if (!friendshipId.isEmpty())
      result.friendshipId = friendshipId;
    const ResultActions actions = resultActions(result, hasDirect);
    QStringList got;
    // Flattens each button into one string, so a single comparison covers action, target, label
    // and order.
    for (const RowAction& button : actions.buttons)
      got << actionName(button.action) + ':' + button.targetId + ':' + button.labelKey;
    QCOMPARE(got, buttons);
    QCOMPARE(actions.chipKey, chip);
  }

  void actionNamesRoundTrip() {
    // The list is written out by hand, so a new action has to be added here to be covered.
    for (FriendAction action :
         {FriendAction::SendRequest, FriendAction::Accept, FriendAction::Reject, FriendAction::Withdraw,
          FriendAction::RemoveFriend, FriendAction::OpenDirectMessage})
      QCOMPARE(actionNamed(actionName(action)), std::optional<FriendAction>(action));
    // A name that belongs to no action must give an empty optional and not some default action.
    QVERIFY(!actionNamed(QStringLiteral("delete")));
  }

  void inviteStatus_data() {
    QTest::addColumn<QString>("expiresAt");
    QTest::addColumn<int>("maxUses"); // 0: none
    QTest::addColumn<int>("useCount");
    QTest::addColumn<InviteState>("state");
    QTest::addColumn<QString>("key");
    QTest::newRow("expired") << "2026-05-01T11:00:00.000Z" << 0 << 0 << InviteState::Expired
                             << "social.inviteCard.expired";
    // Expiry equals the test's fixed time of 12:00 UTC, which pins the comparison as "at or
    // before", not "before".
    QTest::newRow("expiring at this instant")
        << "2026-05-01T12:00:00.000Z" << 0 << 0 << InviteState::Expired << "social.inviteCard.expired";
    QTest::newRow("10/10 used") << "" << 10 << 10 << InviteState::Exhausted
                                << "social.inviteCard.maxUsesReached";
    // One use is left and the expiry is a day ahead. The time has no milliseconds, so this also
    // checks that the shorter form is read.
    QTest::newRow("9/10 used, with expiry")
        << "2026-05-02T12:00:00Z" << 10 << 9 << InviteState::Temporary << "social.inviteCard.temporary";
    // Past both limits: the expiry has to win over the used-up count.
    QTest::newRow("expired and used up")
        << "2026-04-30T12:00:00Z" << 1 << 1 << InviteState::Expired << "social.inviteCard.expired";
    // Five uses do not exhaust an invite that has no limit.
    QTest::newRow("permanent") << "" << 0 << 5 << InviteState::Permanent << "social.inviteCard.permanent";
  }
  void inviteStatus() {
    QFETCH(QString, expiresAt);
    QFETCH(int, maxUses);
    QFETCH(int, useCount);
    QFETCH(InviteState, state);
    QFETCH(QString, key);
    InvitePreview invite;
    if (!expiresAt.isEmpty())
      invite.expiresAt = expiresAt;
    // Zero must leave the limit unset. A real limit of 0 would make every invite exhausted, as any
    // count reaches it.
    if (maxUses > 0)
      invite.maxUses = maxUses;
    invite.useCount = useCount;
    // A fixed time in place of the clock keeps the rows true on whatever day the test runs.
    const QDateTime now = QDateTime::fromString(QStringLiteral("2026-05-01T12:00:00Z"), Qt::ISODate);
    QCOMPARE(inviteState(invite, now), state);
    QCOMPARE(inviteStatusKey(state), key);
    QCOMPARE(inviteUsable(state), state == InviteState::Temporary || state == InviteState::Permanent);
  }

  void serverInitials_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("initials");
    QTest::newRow("two words") << "Murmela Lounge"
                               << "ML";
    QTest::newRow("more words: first two") << "night owls club"
                                           << "NO";
    QTest::newRow("one word") << "gamers"
                              << "G";
    // Leading and repeated spaces must not produce empty words, which would have no first letter
    // to take.
    QTest::newRow("extra spaces") << "  open   source "
                                  << "OS";
    // Upper-casing does not follow the system's language: "ş" becomes "Ş" and the dotless "ı" a
    // plain "I".
    QTest::newRow("Turkish letters") << "şehir ışıkları"
                                     << "ŞI";
    // The emoji takes two QChars, so cutting after one would leave half a character.
    QTest::newRow("emoji first") << "🎮 night"
                                 << "🎮N";
    QTest::newRow("empty") << ""
                           << "";
  }
  void serverInitials() {
    QFETCH(QString, name);
    QFETCH(QString, initials);
    // The namespace is needed because this slot has the same name and would hide the function.
    QCOMPARE(home::serverInitials(name), initials);
  }
};

// Nothing here draws, so a core application without a display is enough.
QTEST_GUILESS_MAIN(ContactRulesTest)
#include "tst_contact_rules.moc"
