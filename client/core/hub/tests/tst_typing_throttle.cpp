/*
 * Checks that TypingThrottle lets one draft change through per window, here 150 ms, and that blank
 * drafts neither pass nor open a window.
 */
#include "core/hub/TypingThrottle.h"

#include <QtTest>

using namespace murmela;

class TypingThrottleTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void oneSendPerWindow() {
    TypingThrottle throttle(150);
    QVERIFY(!throttle.draftChanged(QString()));
    QVERIFY(!throttle.draftChanged("   ")); // only a non-empty draft counts
    QVERIFY(throttle.draftChanged("h"));
    QVERIFY(!throttle.draftChanged("he"));
    QVERIFY(!throttle.draftChanged("hel"));
    // Longer than the 150 ms window, so the next change may pass.
    QTest::qWait(200);
    QVERIFY(throttle.draftChanged("hell"));
    QVERIFY(!throttle.draftChanged("hello"));
    // Opens the window at once, without waiting.
    throttle.reset();
    QVERIFY(throttle.draftChanged("hello!"));
  }
};

QTEST_GUILESS_MAIN(TypingThrottleTest)
#include "tst_typing_throttle.moc"
