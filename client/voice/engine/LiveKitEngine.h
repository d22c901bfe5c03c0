#pragma once

#include "AudioFrame.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

#include <array>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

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
// object (the UI thread), except audio: stream frames go to their frame handler and capture
// confirmations are settled right on the engine's thread. Requests may be made from any thread;
// listeners are kept on this object's thread only.
class LiveKitEngine : public QObject {
  Q_OBJECT
public:
  struct Paths {
    QString engine;
    QString napiStub;
  };
  using EventHandler = std::function<void(const livekit::proto::FfiEvent&)>;
  // Called on the engine's threads with a frame that is only valid during the call.
  using FrameHandler = std::function<void(const AudioFrame&)>;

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

  // The same with the request already serialised and the answer read into response (ScratchCall).
  bool call(const std::string& requestBytes, livekit::proto::FfiResponse* response,
            QString* error = nullptr) const;

  // One-shot: the callback event carrying asyncId goes to handler while receiver lives. When the receiver
  // is gone by then, whatever the callback hands over (a connected room included) is given back.
  void expectCallback(uint64_t asyncId, QObject* receiver, EventHandler handler);
  // Room events of one room, and events of one audio stream, until stopListening(handle). A stream's
  // frames go to frames on the engine's threads; its other events (its end) to handler.
  void listenRoom(uint64_t roomHandle, QObject* receiver, EventHandler handler);
  void listenAudioStream(uint64_t streamHandle, QObject* receiver, EventHandler handler, FrameHandler frames);
  void stopListening(uint64_t handle);

  // Queues one frame into an audio source. The samples are copied into one of kMaxCapturesInFlight
  // buffers kept here until the engine has taken them, whoever asked for the capture; with all of them
  // in use (the engine is not keeping up, or is gone) the frame is refused. Any thread; allocates
  // nothing once the buffers have their size.
  static constexpr int kMaxCapturesInFlight = 20;
  bool captureAudioFrame(uint64_t sourceHandle, const AudioFrame& frame, QString* error = nullptr);
  int capturesInFlight() const;

Q_SIGNALS:
  // The engine hit an internal fault; it may end the process after this.
  void panicked(const QString& message);

private:
  struct Listener {
    QPointer<QObject> receiver;
    EventHandler handler;
  };

  void dispatch(const QByteArray& bytes);
  // True when the event was one for the engine's thread and is done with.
  bool handleOnEngineThread(const uint8_t* data, size_t length);
  void deliverFrame(const livekit::proto::FfiEvent& event);
  void settleCapture(uint64_t asyncId);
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
  // Touched by the engine's threads as well.
  mutable std::mutex m_framesMutex;
  std::unordered_map<uint64_t, std::shared_ptr<const FrameHandler>> m_frameHandlers;
  struct Capture {
    bool busy = false;
    uint64_t asyncId = 0; // 0 while its request is under way
    std::vector<int16_t> samples;
  };
  mutable std::mutex m_capturesMutex;
  std::array<Capture, kMaxCapturesInFlight> m_captures;
  // Confirmed before the request that queued them returned.
  std::unordered_set<uint64_t> m_settledEarly;
};

} // namespace murmela::voice
