// The dock's link badges, the avatar colours, the joined room's label and what a participant card says.
#include "core/content/AvatarColor.h"
#include "voice/ui/LinkBadges.h"
#include "voice/ui/ParticipantCardState.h"
#include "voice/ui/VoiceLocation.h"

#include <QTest>

using namespace murmela;
using namespace murmela::voice;

namespace {
using Latency = std::optional<int>;
}
// Makes the optional known to Qt's metatype system, through which addColumn and QFETCH store and
// read back the latency column. The macro specialises a template outside this file's unnamed
// namespace, so it stands at global scope.
Q_DECLARE_METATYPE(Latency)

class VoiceUiLogicTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  // QTest stores plain string literals as QString, decoded from UTF-8, so they fit the QString
  // columns. A latency has to be written as Latency(...), because a bare int would not match the
  // column's type.
  void hubBadge_data() {
    QTest::addColumn<QString>("status");
    QTest::addColumn<Latency>("latency");
    QTest::addColumn<int>("bars");
    QTest::addColumn<QString>("variant");
    QTest::addColumn<QString>("tooltip");
    // Carries a good latency on purpose: the status has to win over it.
    QTest::newRow("disconnected") << "disconnected" << Latency(20) << 4 << "offline"
                                  << "Ping • bağlantı yok";
    QTest::newRow("error") << "error" << Latency() << 4 << "offline"
                           << "Ping • bağlantı yok";
    QTest::newRow("connecting") << "connecting" << Latency(20) << 0 << "neutral"
                                << "Ping • bağlanıyor";
    // "connected" is not a status hubLinkBadge tests for; it stands for whatever falls through to
    // the latency cases.
    QTest::newRow("not measured") << "connected" << Latency() << 3 << "online"
                                  << "Ping";
    // The rows from here on sit on the edges of the latency steps: 80 and 81 straddle the first,
    // 140 shows that the second bound is inclusive, and 220 and 221 straddle the last.
    QTest::newRow("80") << "connected" << Latency(80) << 4 << "online"
                        << "Ping • 80 ms";
    QTest::newRow("81") << "connected" << Latency(81) << 3 << "online"
                        << "Ping • 81 ms";
    QTest::newRow("140") << "connected" << Latency(140) << 3 << "online"
                         << "Ping • 140 ms";
    QTest::newRow("220") << "connected" << Latency(220) << 2 << "online"
                         << "Ping • 220 ms";
    QTest::newRow("221") << "connected" << Latency(221) << 1 << "online"
                         << "Ping • 221 ms";
  }
  void hubBadge() {
    QFETCH(QString, status);
    QFETCH(Latency, latency);
    QFETCH(int, bars);
    QFETCH(QString, variant);
    QFETCH(QString, tooltip);
    // Compares all three fields at once through the defaulted operator==. The extra parentheses
    // keep the preprocessor from splitting the braced list at its commas.
    QCOMPARE(hubLinkBadge(status, latency), (LinkBadge{bars, variant, tooltip}));
  }

  void voiceBadge_data() {
    QTest::addColumn<QString>("scope");
    QTest::addColumn<QString>("channel");
    QTest::addColumn<QString>("conversation");
    QTest::addColumn<bool>("connecting");
    QTest::addColumn<QString>("quality");
    QTest::addColumn<int>("bars");
    QTest::addColumn<QString>("variant");
    QTest::addColumn<QString>("tooltip");
    // Connecting and an excellent quality are both set, yet neither may show while no channel or
    // conversation is given.
    QTest::newRow("nothing joined") << ""
                                    << ""
                                    << "" << true << "excellent" << 0 << "neutral"
                                    << "Ses sunucusu • bağlı değil";
    // The tooltip names the voice server even for a call, because the connecting case returns
    // before the label is chosen by scope.
    QTest::newRow("connecting a call") << "conversation"
                                       << ""
                                       << "c1" << true << "excellent" << 0 << "neutral"
                                       << "Ses sunucusu • bağlanıyor";
    QTest::newRow("channel excellent") << "channel"
                                       << "v1"
                                       << "" << false << "excellent" << 4 << "online"
                                       << "Ses sunucusu • çok iyi";
    // Scope "conversation" changes only the label; bars and look follow the quality as they do for
    // a channel.
    QTest::newRow("call good") << "conversation"
                               << ""
                               << "c1" << false << "good" << 3 << "online"
                               << "Sesli sohbet • iyi";
    QTest::newRow("poor") << "channel"
                          << "v1"
                          << "" << false << "poor" << 2 << "online"
                          << "Ses sunucusu • zayıf";
    // A lost link lights all 4 bars like an excellent one, so the variant is what tells them
    // apart.
    QTest::newRow("call lost") << "conversation"
                               << ""
                               << "c1" << false << "lost" << 4 << "offline"
                               << "Sesli sohbet • bağlantı koptu";
    // Not a value the function looks for: it stands for any quality that reaches the final return.
    QTest::newRow("unknown") << "channel"
                             << "v1"
                             << "" << false << "unknown" << 1 << "neutral"
                             << "Ses sunucusu • ölçülüyor";
  }
  void voiceBadge() {
    QFETCH(QString, scope);
    QFETCH(QString, channel);
    QFETCH(QString, conversation);
    QFETCH(bool, connecting);
    QFETCH(QString, quality);
    QFETCH(int, bars);
    QFETCH(QString, variant);
    QFETCH(QString, tooltip);
    QCOMPARE(voiceLinkBadge(scope, channel, conversation, connecting, quality),
             (LinkBadge{bars, variant, tooltip}));
  }

  // The expected colours are fixed values, so any change in how avatarColor maps an id shows up as
  // a failure here.
  void avatarColors_data() {
    QTest::addColumn<QString>("userId");
    QTest::addColumn<QString>("color");
    // An empty id must still yield a colour.
    QTest::newRow("empty") << ""
                           << "#4b8eff";
    QTest::newRow("one letter") << "a"
                                << "#5a78c9";
    QTest::newRow("two letters") << "ab"
                                 << "#6f88c9";
    QTest::newRow("negative hash") << "user-1"
                                   << "#6f88c9";
    // The sum leaves the 32-bit range here; only the shift wraps.
    QTest::newRow("uuid") << "3f2b1c9e-8a7d-4e1f-9b2a-5c6d7e8f9a01"
                          << "#44629d";
    QTest::newRow("long") << QString(46, QLatin1Char('z')) << "#3f567a";
    // Ids may share a colour: this one matches the empty id, and the row below matches "a".
    QTest::newRow("non-ASCII") << QStringLiteral("ğüşİ") << "#4b8eff";
    QTest::newRow("surrogate pair") << QStringLiteral("😀x") << "#5a78c9";
  }
  void avatarColors() {
    QFETCH(QString, userId);
    QFETCH(QString, color);
    // name() gives the colour as lowercase #rrggbb, the form used in the rows.
    QCOMPARE(avatarColor(userId).name(), color);
  }

  // One input is altered step by step, so each check depends on the assignments before it and the
  // blocks can't be reordered freely.
  void location() {
    const auto server = [](const QString& id, const QString& name) {
      Server out;
      out.id = id;
      out.name = name;
      return out;
    };
    const QList<Server> servers{server("s1", "Lounge"), server("s2", "Guild")};
    QHash<QString, QList<Channel>> channels;
    Channel voice;
    voice.id = "v1";
    voice.name = "Quiet Room";
    voice.type = "voice";
    // Copied so that both channels share the name "Quiet Room" and differ only in id and type.
    Channel text = voice;
    text.id = "t1";
    text.type = "text";
    // The voice channel sits in the second server, so the search has to go past "Lounge" to find
    // it.
    channels["s1"] = {text};
    channels["s2"] = {voice};
    VoiceLocationInput input;
    input.servers = servers;
    // Captures the hash by reference; channels is declared before input and so outlives it. An
    // unknown server id gives an empty list.
    input.channels = [&channels](const QString& id) { return channels.value(id); };

    // With no scope set, neither branch applies and the label is empty.
    QCOMPARE(voiceLocation(input), QString());
    input.scope = "channel";
    input.channelId = "v1";
    QCOMPARE(voiceLocation(input), QStringLiteral("Guild / Quiet Room"));
    // The id is found in "Lounge", but the type test rejects it.
    input.channelId = "t1"; // a text channel is no room
    QCOMPARE(voiceLocation(input), QString());

    input.scope = "conversation";
    input.channelId.clear();
    input.conversationId = "c1";
    // input.conversation is still null here, which leads straight to the fixed text.
    QCOMPARE(voiceLocation(input), QStringLiteral("Sesli sohbet")); // summary not loaded
    ConversationSummary summary;
    summary.id = "c1";
    // Four members, one more than the label names, so "Deniz" must be dropped.
    for (const char* name : {"Ada", "Bruno", "Cem", "Deniz"}) {
      ConversationMember member;
      member.userId = QString::fromLatin1(name).toLower();
      member.displayName = QString::fromLatin1(name);
      summary.members << member;
    }
    // input keeps a pointer, so the later edits to summary take effect without assigning it again.
    input.conversation = &summary;
    QCOMPARE(voiceLocation(input), QStringLiteral("Ada, Bruno, Cem"));
    // Checks two things: the call's own name beats the member list, and the spaces around it are
    // trimmed.
    summary.name = QStringLiteral("  Weekend plans ");
    QCOMPARE(voiceLocation(input), QStringLiteral("Weekend plans"));
    // A name of only spaces counts as none, and with the members gone as well only the fixed text
    // is left.
    summary.name = QStringLiteral("   ");
    summary.members.clear();
    QCOMPARE(voiceLocation(input), QStringLiteral("Sesli sohbet"));
  }

  // The first four columns are the arguments of participantCardState in order; lit, state and note
  // are what the card must then say.
  void cards_data() {
    QTest::addColumn<bool>("self");
    QTest::addColumn<bool>("listed");
    QTest::addColumn<bool>("muted");
    QTest::addColumn<bool>("speaking");
    QTest::addColumn<bool>("lit");
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("note");
    QTest::newRow("speaking") << false << false << false << true << true << "voice.view.stateSpeaking"
                              << "voice.view.noteLineOpen";
    // isSpeaking is true, but the local mute keeps the card unlit and takes over both texts.
    QTest::newRow("locally muted speaker")
        << false << true << false << true << false << "voice.view.stateLocallyMuted"
        << "voice.view.noteOnlyYouMuted";
    // A muted microphone also overrides isSpeaking, this time with the microphone texts.
    QTest::newRow("muted speaker") << false << false << true << true << false << "voice.view.stateMicOff"
                                   << "voice.view.noteMicOff";
    // Same flags as the locally muted speaker except self, which alone turns the card back to
    // speaking.
    QTest::newRow("own card ignores the list")
        << true << true << false << true << true << "voice.view.stateSpeaking"
        << "voice.view.noteLineOpen";
    // Shares its note with the speaking row; only the state key and the highlight differ.
    QTest::newRow("quiet") << false << false << false << false << false << "voice.view.stateReady"
                           << "voice.view.noteLineOpen";
  }
  // locallyMuted is not compared directly; it shows through the state and note keys.
  void cards() {
    QFETCH(bool, self);
    QFETCH(bool, listed);
    QFETCH(bool, muted);
    QFETCH(bool, speaking);
    QFETCH(bool, lit);
    QFETCH(QString, state);
    QFETCH(QString, note);
    const ParticipantCardState card = participantCardState(self, listed, muted, speaking);
    QCOMPARE(card.speaking, lit);
    QCOMPARE(card.stateKey, state);
    QCOMPARE(card.noteKey, note);
  }
};

// Runs the slots without creating an application object, which is enough for functions that work
// on their arguments alone. The include below brings in the moc output, needed because a class
// with Q_OBJECT is defined in this .cpp file.
QTEST_APPLESS_MAIN(VoiceUiLogicTest)
#include "tst_voice_ui_logic.moc"
