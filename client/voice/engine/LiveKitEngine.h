#pragma once

#include "AudioFrame.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

namespace livekit::proto {
class FfiEvent;
class FfiRequest;
class FfiResponse;
} // namespace livekit::proto

namespace murmela::voice {

// LiveKit's native engine, loaded at run time from its shared library. The library expects to live in a
// Node.js process: its napi_* imports are met by a stub library generated at build time, loaded with
// RTLD_GLOBAL before it. The library cannot be unloaded and keeps one global state, so the process has
// one engine (shared()) that stays loaded until the process ends.
//
// Events arrive on the engine's own threads; they are copied there and handled on the thread of this
// object (the UI thread). Requests may be made from any thread; listeners are kept on this object's
// thread only.
class LiveKitEngine : public QObject {
  Q_OBJECT
public:
  struct Paths {
    QString engine;
    QString napiStub;
  };
  using EventHandler = std::function<void(const livekit::proto::FfiEvent&)>;

  // The library built with the program; MURMELA_LIVEKIT_LIB names another engine library.
  static Paths defaultPaths();
  // The process's engine, loaded on first use. When it cannot be loaded, voice stays off for the rest
  // of the process and loadError() says why.
  static LiveKitEngine* shared();
  // Gives an engine handle back; does nothing when no engine runs (anymore).
  static void dropHandle(uint64_t handle);

  explicit LiveKitEngine(Paths paths, QObject* parent = nullptr);
  ~LiveKitEngine() override;

  // Loads and initialises the library once; later calls return the first outcome.
  bool load();
  bool isAvailable() const { return m_available; }
  QString loadError() const { return m_loadError; }

  // A synchronous request. Empty when the engine is not loaded or refused the request; error says why.
  std::optional<livekit::proto::FfiResponse> request(const livekit::proto::FfiRequest& request,
                                                     QString* error = nullptr) const;

  // One-shot: the callback event carrying asyncId goes to handler while receiver lives. When the receiver
  // is gone by then, whatever the callback hands over (a connected room included) is given back.
  void expectCallback(uint64_t asyncId, QObject* receiver, EventHandler handler);
  // Room events of one room, and frames of one audio stream, until stopListening(handle).
  void listenRoom(uint64_t roomHandle, QObject* receiver, EventHandler handler);
  void listenAudioStream(uint64_t streamHandle, QObject* receiver, EventHandler handler);
  void stopListening(uint64_t handle);

  // Queues one frame into an audio source. The samples stay alive here until the engine has taken them,
  // whoever asked for the capture.
  bool captureAudioFrame(uint64_t sourceHandle, AudioFrame frame, QString* error = nullptr);
  int capturesInFlight() const { return int(m_captures.size()); }

Q_SIGNALS:
  // The engine hit an internal fault; it may end the process after this.
  void panicked(const QString& message);

private:
  struct Listener {
    QPointer<QObject> receiver;
    EventHandler handler;
  };

  void dispatch(const QByteArray& bytes);
  void deliver(QHash<uint64_t, Listener>& listeners, uint64_t key, const livekit::proto::FfiEvent& event,
               bool once);
  void giveBack(const livekit::proto::FfiEvent& event);
  static void onEngineEvent(const uint8_t* data, size_t length);
  static void disposeAtExit();

  Paths m_paths;
  bool m_loadTried = false;
  bool m_available = false;
  QString m_loadError;

  using InitializeFn = void (*)(void (*)(const uint8_t*, size_t), bool, const char*, const char*);
  using RequestFn = uint64_t (*)(const uint8_t*, size_t, const uint8_t**, size_t*);
  using DropFn = bool (*)(uint64_t);
  using DisposeFn = void (*)();
  RequestFn m_request = nullptr;
  DropFn m_drop = nullptr;
  DisposeFn m_dispose = nullptr;

  QHash<uint64_t, Listener> m_callbacks;
  QHash<uint64_t, Listener> m_rooms;
  QHash<uint64_t, Listener> m_streams;
  QHash<uint64_t, AudioFrame> m_captures;
};

} // namespace murmela::voice
