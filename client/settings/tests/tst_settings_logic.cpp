// The pure parts of the settings tabs: key names as shortcut capture reads them, and the microphone
// test's analyser.
#include "settings/KeyNames.h"
#include "settings/LevelAnalyser.h"

#include <QTest>

#include <cmath>
#include <numbers>
#include <vector>

using namespace murmela;

namespace {

std::vector<float> sine(double amplitude, int bin, int count) {
  std::vector<float> samples(count);
  for (int i = 0; i < count; ++i)
    samples[i] = float(amplitude * std::sin(2 * std::numbers::pi * bin * i / LevelAnalyser::fftSize));
  return samples;
}

} // namespace

class SettingsLogicTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void keyNames_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("name");
    QTest::newRow("letter") << int(Qt::Key_K) << "k"
                            << "k";
    QTest::newRow("letter under control") << int(Qt::Key_K) << "\x0b"
                                          << "k";
    QTest::newRow("shifted letter") << int(Qt::Key_K) << "K"
                                    << "K";
    QTest::newRow("letter without text") << int(Qt::Key_V) << ""
                                         << "v";
    QTest::newRow("space bar") << int(Qt::Key_Space) << " "
                               << " ";
    QTest::newRow("arrow") << int(Qt::Key_Up) << ""
                           << "ArrowUp";
    QTest::newRow("function key") << int(Qt::Key_F5) << ""
                                  << "F5";
    QTest::newRow("escape") << int(Qt::Key_Escape) << "\x1b"
                            << "Escape";
    QTest::newRow("return") << int(Qt::Key_Return) << "\r"
                            << "Enter";
    QTest::newRow("shift") << int(Qt::Key_Shift) << ""
                           << "Shift";
    QTest::newRow("control") << int(Qt::Key_Control) << ""
                             << "Control";
    QTest::newRow("sharp s") << int(Qt::Key_ssharp) << "ß"
                             << "ß";
    QTest::newRow("digit") << int(Qt::Key_7) << "7"
                           << "7";
  }
  void keyNames() {
    QFETCH(int, key);
    QFETCH(QString, text);
    QFETCH(QString, name);
    QCOMPARE(producedKeyName(key, text), name);
  }

  // A tone fills its own bin and not the far ones; silence gives zeros; the smoothing lets a tone fade
  // over several frames instead of dropping at once.
  void analyserFollowsTheSignal() {
    LevelAnalyser analyser;
    std::vector<float> silence(LevelAnalyser::fftSize, 0.f);
    analyser.push(silence.data(), int(silence.size()));
    QCOMPARE(analyser.level(), 0.0);

    const std::vector<float> tone = sine(0.5, 32, LevelAnalyser::fftSize * 2);
    analyser.push(tone.data(), int(tone.size()));
    std::array<std::uint8_t, LevelAnalyser::binCount> bytes{};
    for (int frame = 0; frame < 40; ++frame)
      bytes = analyser.byteFrequencyData();
    // Half scale under the Blackman window's gain (0.42) halved by the one-sided spectrum: about -19.6 dB,
    // above the -30 dB ceiling.
    QCOMPARE(int(bytes[32]), 255);
    QVERIFY2(bytes[100] < 60, qPrintable(QString::number(bytes[100])));
    const double loud = analyser.level();
    QVERIFY2(loud > 10 && loud <= 100, qPrintable(QString::number(loud)));

    analyser.push(silence.data(), int(silence.size()));
    const double fading = analyser.level();
    QVERIFY2(fading > 0 && fading < loud, qPrintable(QString::number(fading)));
    for (int frame = 0; frame < 200; ++frame)
      analyser.level();
    QCOMPARE(analyser.level(), 0.0);
  }

  // A full-scale square wave across all bins drives the level to its cap.
  void levelIsCappedAt100() {
    LevelAnalyser analyser;
    std::vector<float> noise(LevelAnalyser::fftSize);
    unsigned seed = 1;
    for (float& s : noise) {
      seed = seed * 1103515245 + 12345;
      s = (seed >> 16) & 1 ? 1.f : -1.f;
    }
    analyser.push(noise.data(), int(noise.size()));
    for (int frame = 0; frame < 40; ++frame)
      analyser.level();
    QCOMPARE(analyser.level(), 100.0);
  }
};

QTEST_GUILESS_MAIN(SettingsLogicTest)
#include "tst_settings_logic.moc"
