#pragma once

// Engine clients for the voice media tests: each fed with a steady tone, keeping what it hears.
#include "HeardAudio.h"
#include "voice/engine/EngineMediaRoom.h"
#include "voice/engine/LiveKitEngine.h"

#include <QElapsedTimer>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <initializer_list>
#include <memory>
#include <numbers>
#include <optional>

namespace murmela::voice::testing {

struct ToneClient {
  explicit ToneClient(double toneHz) : frequency(toneHz) { room.setRemoteAudioSink(heard); }

  void feed() {
    AudioFrame frame;
    frame.samples.resize(AudioFrame::kSamplesPer10Ms);
    for (int16_t& s : frame.samples) {
      s = int16_t(9000 * std::sin(phase));
      phase += 2 * std::numbers::pi * frequency / AudioFrame::kSampleRate;
    }
    phase = std::fmod(phase, 2 * std::numbers::pi);
    room.pushMicrophoneFrame(frame);
  }

  // Connects with a grant of the service and publishes the microphone; the failure, or empty.
  QString connectAndPublish(const QJsonObject& grant) {
    QSignalSpy connected(&room, &MediaRoom::connected);
    QSignalSpy failed(&room, &MediaRoom::connectFailed);
    room.connect(grant.value("url").toString(), grant.value("token").toString());
    QElapsedTimer waited;
    waited.start();
    while (connected.isEmpty() && failed.isEmpty() && waited.elapsed() < 20000)
      QTest::qWait(20);
    if (!failed.isEmpty())
      return failed.first().value(0).toString();
    if (connected.isEmpty())
      return QStringLiteral("not connected within 20 s");
    QSignalSpy published(&room, &MediaRoom::localTrackPublished);
    room.publishMicrophone();
    return published.wait(20000) ? QString() : QStringLiteral("the microphone was not published within 20 s");
  }

  // The frames heard from index `from` on (the last 100 ms when none is given).
  std::vector<int16_t> heardSince(qsizetype from = -1) const { return heard->since(from); }
  std::vector<int16_t> recent() const { return heard->recent(); }
  bool hearsTone(double hz) const {
    const std::vector<int16_t> block = heardSince();
    return heard->size() > 20 && rms(block) > 1000 && power(block, hz) > 20 * power(block, frequency);
  }
  std::optional<TrackPublication> microphoneOf(const QString& identity) const {
    const auto p = room.remoteParticipant(identity);
    return p ? p->publication(TrackSource::Microphone) : std::nullopt;
  }

  EngineMediaRoom room{LiveKitEngine::shared()};
  double frequency;
  double phase = 0;
  std::shared_ptr<Heard> heard = std::make_shared<Heard>();
};

// Feeds the clients' microphones by the clock rather than by timer ticks: on a loaded machine ticks come
// late, and a talker whose microphone runs dry sends silence, which the gateway rightly does not count as
// talking. A long stall is not made up in one burst: the engine's queue would drop most of it anyway.
class ClockFeeder {
public:
  ClockFeeder(std::initializer_list<ToneClient*> clients) : m_clients(clients) {
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(5);
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
      const qint64 due = m_clock.elapsed() / 10;
      m_fed = std::max(m_fed, due - 5);
      for (; m_fed < due; ++m_fed)
        for (ToneClient* c : m_clients)
          c->feed();
    });
    m_clock.start();
    m_timer.start();
  }
  void stop() { m_timer.stop(); }

private:
  QList<ToneClient*> m_clients;
  QTimer m_timer;
  QElapsedTimer m_clock;
  qint64 m_fed = 0;
};

} // namespace murmela::voice::testing
