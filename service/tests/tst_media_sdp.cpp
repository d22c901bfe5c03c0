/*
 * Checks two pure text functions on SDP: one reads the client's track ids out of its offer, the
 * other replaces the stream and track names in an offer from Janus. The fixtures hold one media
 * section for each case that matters, and a helper cuts single sections out of the result for
 * comparison.
 */
#include "media/Sdp.h"

#include <QTest>

using namespace murmela::service;

namespace {

// The data channel comes first and takes mid 0, so the microphone has mid 1. The data section has
// no msid and must yield no entry, which is why exactly one id is expected.
const QString kPublisherOffer = "v=0\r\n"
                                "o=- 1 2 IN IP4 127.0.0.1\r\n"
                                "s=-\r\n"
                                "t=0 0\r\n"
                                "a=group:BUNDLE 0 1\r\n"
                                "m=application 9 UDP/DTLS/SCTP webrtc-datachannel\r\n"
                                "a=mid:0\r\n"
                                "m=audio 9 UDP/TLS/RTP/SAVPF 111\r\n"
                                "a=mid:1\r\n"
                                "a=sendonly\r\n"
                                "a=msid:stream-x mic-cid\r\n"
                                "a=ssrc:42 cname:abc\r\n";

// Three cases in turn: mid 0 has msid lines to replace, mid 1 has none, and mid 2 is a disabled
// section (port 0) absent from the mapping.
const QString kJanusOffer = "v=0\r\n"
                            "o=- 1 2 IN IP4 127.0.0.1\r\n"
                            "s=VideoRoom\r\n"
                            "t=0 0\r\n"
                            "a=msid-semantic: WMS janus\r\n"
                            "m=audio 9 UDP/TLS/RTP/SAVPF 111\r\n"
                            "a=mid:0\r\n"
                            "a=sendonly\r\n"
                            "a=msid:janus janus0\r\n"
                            "a=ssrc:7 cname:janus\r\n"
                            "a=ssrc:7 msid:janus janus0\r\n"
                            "m=audio 9 UDP/TLS/RTP/SAVPF 111\r\n"
                            "a=mid:1\r\n"
                            "a=sendonly\r\n"
                            "m=audio 0 UDP/TLS/RTP/SAVPF 111\r\n"
                            "a=mid:2\r\n"
                            "a=inactive\r\n";

// Returns the lines from the mid line up to the next "m=" line. The mid line is therefore at index
// 0 and whatever follows it at index 1; the "m=" line itself is left out.
QStringList section(const QString& sdp, const QString& mid) {
  const QStringList lines = sdp.split("\r\n");
  QStringList out;
  bool in = false;
  for (const QString& line : lines) {
    if (line.startsWith("m="))
      in = false;
    if (line == "a=mid:" + mid) {
      in = true;
      out.clear();
    }
    if (in)
      out << line;
  }
  return out;
}

} // namespace

// The two SDP edits the gateway makes between the voice client and Janus.
class MediaSdpTest : public QObject {
  Q_OBJECT
private slots:
  void clientTrackIdsAreFoundByMid() {
    const QHash<QString, QString> ids = sdp::trackIdsByMid(kPublisherOffer);
    QCOMPARE(ids.size(), 1);
    QCOMPARE(ids.value("1"), QString("mic-cid"));
    // An ssrc msid line serves when the section has no msid line of its own.
    const QHash<QString, QString> fromSsrc =
        sdp::trackIdsByMid("m=audio 9 RTP/AVP 0\r\na=mid:a\r\na=ssrc:1 msid:s t-from-ssrc\r\n");
    QCOMPARE(fromSsrc.value("a"), QString("t-from-ssrc"));
  }

  void subscriberMsidsNameParticipantAndTrack() {
    // Each mid maps to the stream name and then the track name, so "0" becomes "PA_a|TR_a TR_a".
    const QString out =
        sdp::rewriteMsid(kJanusOffer, {{"0", {"PA_a|TR_a", "TR_a"}}, {"1", {"PA_b|TR_b", "TR_b"}}});
    const QStringList first = section(out, "0");
    QVERIFY(first.contains("a=msid:PA_a|TR_a TR_a"));
    QVERIFY(first.contains("a=ssrc:7 msid:PA_a|TR_a TR_a"));
    QVERIFY(first.contains("a=ssrc:7 cname:janus"));
    QCOMPARE(first.filter("a=msid:").size(), 1);
    // A section without an msid line gets one right after its mid.
    const QStringList second = section(out, "1");
    QCOMPARE(second.at(1), QString("a=msid:PA_b|TR_b TR_b"));
    // Sections we know nothing of stay as they were, and so does the session part.
    QCOMPARE(section(out, "2"), section(kJanusOffer, "2"));
    QVERIFY(out.startsWith("v=0\r\no=- 1 2 IN IP4 127.0.0.1\r\ns=VideoRoom\r\n"));
    QVERIFY(out.endsWith("a=inactive\r\n"));
    // Splitting and joining lines can easily leave an empty line behind, which SDP does not allow.
    QVERIFY(!out.contains("\r\n\r\n"));
  }
};

QTEST_GUILESS_MAIN(MediaSdpTest)
#include "tst_media_sdp.moc"
