/*
 * Loads the LiveKit library at run time, sends it serialised requests and routes its events to
 * listeners. A request is answered at once through call(); slower work is confirmed later by an
 * event carrying an async id. Events arrive on engine threads: audio frames and microphone
 * confirmations are handled there under mutexes, and the rest is copied and queued to this
 * object's thread, where dispatch() looks up the listener. The listener tables have no lock, so
 * register and stop listening on that thread. Requests work only between a successful load() and
 * disposeAtExit().
 */
#include "LiveKitEngine.h"

#include "FfiHandle.h"
#include "ScratchCall.h"
#include "livekit_ffi.pb.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLoggingCategory>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <dlfcn.h>

namespace murmela::voice {

namespace proto = livekit::proto;

namespace {

// Engine logs at debug and trace level are many; they show only with QT_LOGGING_RULES asking for them.
Q_LOGGING_CATEGORY(lcEngine, "murmela.voice.engine", QtInfoMsg)

// The engine whose library is initialised: the one place its callback can reach. It is set once and
// cleared only when the engine is disposed at the end of the process.
std::atomic<LiveKitEngine*> s_running{nullptr};
// Kept outside the engine object so that an FfiHandle can be dropped from any thread without a
// pointer to the engine.
std::atomic<bool (*)(uint64_t)> s_drop{nullptr};
// Also tells whether the library is still running: call() refuses requests once this is null.
std::atomic<void (*)()> s_dispose{nullptr};

QString fromStd(const std::string& text) {
  return QString::fromStdString(text);
}

void logRecord(const proto::LogRecord& record) {
  const QString line =
      QStringLiteral("[voice] engine %1: %2").arg(fromStd(record.target()), fromStd(record.message()));
  switch (record.level()) {
  case proto::LOG_ERROR:
  case proto::LOG_WARN:
    qCWarning(lcEngine).noquote() << line;
    break;
  case proto::LOG_INFO:
    qCInfo(lcEngine).noquote() << line;
    break;
  default:
    qCDebug(lcEngine).noquote() << line;
    break;
  }
}

// Every handle an event hands over: these are the events that carry owned objects.
std::vector<uint64_t> handlesOf(const proto::FfiEvent& event) {
  // A successful connect with one remote participant who has two publications yields five ids: the
  // room, the local participant, the remote participant and both publications. An event type that
  // starts to carry handles must be added here, or giveBack() will leak them.
  std::vector<uint64_t> ids;
  const auto participant = [&](const proto::OwnedParticipant& owned) { ids.push_back(owned.handle().id()); };
  switch (event.message_case()) {
  case proto::FfiEvent::kConnect:
    if (event.connect().has_result()) {
      const auto& result = event.connect().result();
      ids.push_back(result.room().handle().id());
      participant(result.local_participant());
      for (const auto& entry : result.participants()) {
        participant(entry.participant());
        for (const auto& publication : entry.publications())
          ids.push_back(publication.handle().id());
      }
    }
    break;
  case proto::FfiEvent::kPublishTrack:
    if (event.publish_track().has_publication())
      ids.push_back(event.publish_track().publication().handle().id());
    break;
  case proto::FfiEvent::kRoomEvent: {
    const auto& room = event.room_event();
    if (room.has_participant_connected())
      participant(room.participant_connected().info());
    else if (room.has_track_published())
      ids.push_back(room.track_published().publication().handle().id());
    else if (room.has_track_subscribed())
      ids.push_back(room.track_subscribed().track().handle().id());
    else if (room.has_local_track_republished())
      ids.push_back(room.local_track_republished().publication_handle());
    break;
  }
  case proto::FfiEvent::kAudioStreamEvent:
    if (event.audio_stream_event().has_frame_received())
      ids.push_back(event.audio_stream_event().frame_received().frame().handle().id());
    break;
  default:
    break;
  }
  // An unset handle field reads as 0, which stands for no handle, so it must not be passed on for
  // dropping.
  std::erase(ids, uint64_t(0));
  return ids;
}

// Returns 0 for events that answer no request; dispatch() then looks for no listener and gives
// back what the event carries.
uint64_t callbackId(const proto::FfiEvent& event) {
  switch (event.message_case()) {
  case proto::FfiEvent::kConnect:
    return event.connect().async_id();
  case proto::FfiEvent::kDisconnect:
    return event.disconnect().async_id();
  case proto::FfiEvent::kDispose:
    return event.dispose().async_id();
  case proto::FfiEvent::kPublishTrack:
    return event.publish_track().async_id();
  case proto::FfiEvent::kUnpublishTrack:
    return event.unpublish_track().async_id();
  case proto::FfiEvent::kCaptureAudioFrame:
    return event.capture_audio_frame().async_id();
  default:
    return 0;
  }
}

} // namespace

// The id is zeroed before the drop, so a second reset() does nothing and the destructor cannot
// drop the handle twice.
void FfiHandle::reset() {
  if (m_id != 0)
    LiveKitEngine::dropHandle(std::exchange(m_id, 0));
}

LiveKitEngine::Paths LiveKitEngine::defaultPaths() {
  Paths paths{QStringLiteral(MURMELA_LIVEKIT_ENGINE_PATH), QStringLiteral(MURMELA_LIVEKIT_NAPI_STUB_PATH)};
  // Replaces the engine path only; the stub path stays as built in. An empty variable counts as
  // unset.
  const QString override = qEnvironmentVariable("MURMELA_LIVEKIT_LIB");
  if (!override.isEmpty())
    paths.engine = override;
  return paths;
}

// The object belongs to the thread that calls this first, and queued events are dispatched there.
// It is returned even when loading failed; requests are then refused with the load error.
LiveKitEngine* LiveKitEngine::shared() {
  static LiveKitEngine* engine = [] {
    // Deliberately never deleted: the library keeps calling into it until it is disposed at exit.
    auto* created = new LiveKitEngine(defaultPaths());
    created->load();
    return created;
  }();
  return engine;
}

// Does nothing before the library is loaded and after it is disposed, so handles that outlive the
// engine can still be destroyed.
void LiveKitEngine::dropHandle(uint64_t handle) {
  if (auto drop = s_drop.load())
    drop(handle);
}

LiveKitEngine::LiveKitEngine(Paths paths, QObject* parent) : QObject(parent), m_paths(std::move(paths)) {}

LiveKitEngine::~LiveKitEngine() {
  LiveKitEngine* self = this;
  // Only the object that initialised the library may dispose it. One that failed to load, or whose
  // library was already disposed at exit, finds another value in s_running and leaves things
  // alone.
  if (s_running.compare_exchange_strong(self, nullptr))
    disposeAtExit();
}

bool LiveKitEngine::load() {
  // Loading is tried once per object: later calls return the first outcome, even if the files have
  // appeared since.
  if (m_loadTried)
    return m_available;
  m_loadTried = true;

  const auto fail = [this](const QString& reason) {
    m_loadError = QStringLiteral("The LiveKit engine could not be loaded: %1").arg(reason);
    qWarning().noquote() << "[voice]" << m_loadError << "- voice is switched off";
    return false;
  };
  if (m_paths.engine.isEmpty() || !QFileInfo(m_paths.engine).isFile())
    return fail(QStringLiteral("no engine library at \"%1\"").arg(m_paths.engine));
  if (m_paths.napiStub.isEmpty() || !QFileInfo(m_paths.napiStub).isFile())
    return fail(QStringLiteral("no napi stub library at \"%1\"").arg(m_paths.napiStub));
  // The stub first and global, so that the engine's napi_* imports resolve when it is bound (BIND_NOW).
  if (!dlopen(QFile::encodeName(m_paths.napiStub).constData(), RTLD_NOW | RTLD_GLOBAL))
    return fail(QString::fromLocal8Bit(dlerror()));
  void* library = dlopen(QFile::encodeName(m_paths.engine).constData(), RTLD_NOW | RTLD_LOCAL);
  if (!library)
    return fail(QString::fromLocal8Bit(dlerror()));

  auto initialize = reinterpret_cast<InitializeFn>(dlsym(library, "livekit_ffi_initialize"));
  m_request = reinterpret_cast<RequestFn>(dlsym(library, "livekit_ffi_request"));
  m_drop = reinterpret_cast<DropFn>(dlsym(library, "livekit_ffi_drop_handle"));
  m_dispose = reinterpret_cast<DisposeFn>(dlsym(library, "livekit_ffi_dispose"));
  if (!initialize || !m_request || !m_drop || !m_dispose) {
    m_request = nullptr;
    return fail(QStringLiteral("\"%1\" lacks the livekit_ffi_* entry points").arg(m_paths.engine));
  }

  // The library has one global state: a second engine object cannot initialise it again.
  LiveKitEngine* none = nullptr;
  if (!s_running.compare_exchange_strong(none, this)) {
    m_request = nullptr;
    return fail(QStringLiteral("another engine already runs in this process"));
  }
  // These are set before initialize(), because the engine may call back from then on and handling
  // an event can already mean dropping a handle.
  s_drop.store(m_drop);
  s_dispose.store(m_dispose);
  initialize(&LiveKitEngine::onEngineEvent, true, "murmela",
             qPrintable(QCoreApplication::applicationVersion()));
  // Stop the engine's threads while the application still exists, before static objects go.
  qAddPostRoutine(&LiveKitEngine::disposeAtExit);
  m_available = true;
  qInfo().noquote() << "[voice] LiveKit engine loaded from" << m_paths.engine;
  return true;
}

void LiveKitEngine::disposeAtExit() {
  // The exchange lets one caller through, so the exit routine and the destructor cannot both
  // dispose the library. The other two pointers are cleared before dispose(), so that events
  // arriving during the shutdown are ignored and handles dropped meanwhile do not reach the
  // engine.
  auto dispose = s_dispose.exchange(nullptr);
  if (!dispose)
    return;
  s_running.store(nullptr);
  s_drop.store(nullptr);
  dispose();
}

std::optional<proto::FfiResponse> LiveKitEngine::request(const proto::FfiRequest& request,
                                                         QString* error) const {
  proto::FfiResponse response;
  if (!call(request.SerializeAsString(), &response, error))
    return std::nullopt;
  return response;
}

bool LiveKitEngine::call(const std::string& requestBytes, proto::FfiResponse* response,
                         QString* error) const {
  const auto refuse = [error](const QString& reason) {
    if (error)
      *error = reason;
    return false;
  };
  if (!m_available || !s_dispose.load())
    return refuse(m_loadError.isEmpty() ? QStringLiteral("The LiveKit engine is not running") : m_loadError);

  const uint8_t* answer = nullptr;
  size_t answerLength = 0;
  // The answer's bytes belong to the returned handle: they are parsed first, and the handle is
  // then dropped whether or not parsing worked.
  const uint64_t handle = m_request(reinterpret_cast<const uint8_t*>(requestBytes.data()),
                                    requestBytes.size(), &answer, &answerLength);
  if (handle == 0)
    return refuse(QStringLiteral("The LiveKit engine refused the request"));
  const bool parsed = response->ParseFromArray(answer, int(answerLength));
  m_drop(handle);
  if (!parsed)
    return refuse(QStringLiteral("The LiveKit engine's answer could not be read"));
  return true;
}

// Register right after the request returns, on this object's thread and before going back to its
// event loop. An answer that has already arrived is still queued behind the running code, so it
// cannot be missed.
void LiveKitEngine::expectCallback(uint64_t asyncId, QObject* receiver, EventHandler handler) {
  m_callbacks.insert(asyncId, Listener{receiver, std::move(handler)});
}

void LiveKitEngine::listenRoom(uint64_t roomHandle, QObject* receiver, EventHandler handler) {
  m_rooms.insert(roomHandle, Listener{receiver, std::move(handler)});
}

// A stream has two routes: frames go straight to the frame handler on an engine thread, while its
// other events are queued to the event handler on this object's thread.
void LiveKitEngine::listenAudioStream(uint64_t streamHandle, QObject* receiver, EventHandler handler,
                                      FrameHandler frames) {
  m_streams.insert(streamHandle, Listener{receiver, std::move(handler)});
  // Shared, so that deliverFrame() can keep the handler alive while calling it without the lock.
  auto shared = std::make_shared<const FrameHandler>(std::move(frames));
  std::lock_guard lock(m_framesMutex);
  m_frameHandlers[streamHandle] = std::move(shared);
}

void LiveKitEngine::stopListening(uint64_t handle) {
  m_rooms.remove(handle);
  if (m_streams.remove(handle)) {
    // Declared before the lock and so destroyed after it is released: destroying the handler may
    // run foreign code, which must not happen under the mutex. A frame being delivered holds its
    // own reference, so the handler may still be running when this returns.
    std::shared_ptr<const FrameHandler> gone;
    std::lock_guard lock(m_framesMutex);
    if (const auto it = m_frameHandlers.find(handle); it != m_frameHandlers.end()) {
      gone = std::move(it->second);
      m_frameHandlers.erase(it);
    }
  }
}

// Queues one microphone frame without waiting for the engine to take it. Each call needs a free
// slot, which holds the samples until settleCapture() frees it; with all slots busy the frame is
// refused. True means the request was accepted; a later failure is only logged.
bool LiveKitEngine::captureAudioFrame(uint64_t sourceHandle, const AudioFrame& frame, QString* error) {
  Capture* slot = nullptr;
  {
    std::lock_guard lock(m_capturesMutex);
    for (auto& capture : m_captures) {
      if (!capture.busy) {
        slot = &capture;
        break;
      }
    }
    if (!slot) {
      if (error)
        *error = QStringLiteral("The LiveKit engine is not taking microphone frames");
      return false;
    }
    slot->busy = true;
    // No id is known yet. A confirmation that arrives now matches no slot and is noted in
    // m_settledEarly.
    slot->asyncId = 0;
  }
  // The slot is this thread's until its id is set: the engine may read the samples until it confirms.
  slot->samples.assign(frame.samples.begin(), frame.samples.end());

  ScratchCall call;
  auto* capture = call.request().mutable_capture_audio_frame();
  capture->set_source_handle(sourceHandle);
  auto* buffer = capture->mutable_buffer();
  buffer->set_data_ptr(reinterpret_cast<uint64_t>(slot->samples.data()));
  buffer->set_num_channels(uint32_t(frame.channels));
  buffer->set_sample_rate(uint32_t(frame.sampleRate));
  buffer->set_samples_per_channel(uint32_t(frame.samplesPerChannel()));
  // Sent without holding m_capturesMutex, since the confirmation takes the same mutex on an engine
  // thread.
  const auto* response = call.send(*this, error);

  std::lock_guard lock(m_capturesMutex);
  if (!response || !response->has_capture_audio_frame()) {
    slot->busy = false;
    return false;
  }
  // The confirmation comes on an engine thread and may have come already.
  const uint64_t id = response->capture_audio_frame().async_id();
  // If the answer says id 42 and its confirmation came first, 42 is in the set: erase() returns 1
  // and the slot is free at once. Otherwise the slot stays busy until settleCapture(42).
  if (m_settledEarly.erase(id))
    slot->busy = false;
  else
    slot->asyncId = id;
  return true;
}

// Also counts slots that are still being filled or sent.
int LiveKitEngine::capturesInFlight() const {
  std::lock_guard lock(m_capturesMutex);
  return int(std::count_if(m_captures.begin(), m_captures.end(), [](const auto& c) { return c.busy; }));
}

void LiveKitEngine::settleCapture(uint64_t asyncId) {
  std::lock_guard lock(m_capturesMutex);
  for (auto& capture : m_captures) {
    if (capture.busy && capture.asyncId == asyncId) {
      capture.busy = false;
      capture.asyncId = 0;
      return;
    }
  }
  // No slot has this id yet, so the confirmation overtook the request's return;
  // captureAudioFrame() will find it here.
  m_settledEarly.insert(asyncId);
}

void LiveKitEngine::onEngineEvent(const uint8_t* data, size_t length) {
  LiveKitEngine* engine = s_running.load();
  if (!engine || engine->handleOnEngineThread(data, length))
    return;
  // The queued call runs after this callback has returned, so it needs its own copy of the bytes.
  QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(length));
  QMetaObject::invokeMethod(
      engine, [engine, bytes = std::move(bytes)] { engine->dispatch(bytes); }, Qt::QueuedConnection);
}

// Returns true when the event is finished here. False sends it on to dispatch(), which includes
// unreadable events, so that the warning is logged there, and stream events without a frame.
bool LiveKitEngine::handleOnEngineThread(const uint8_t* data, size_t length) {
  // Kept per thread so that a steady stream of frames reuses the parsed message's memory.
  thread_local proto::FfiEvent event;
  event.Clear();
  if (!event.ParseFromArray(data, int(length)))
    return false;
  switch (event.message_case()) {
  case proto::FfiEvent::kAudioStreamEvent:
    if (!event.audio_stream_event().has_frame_received())
      return false;
    deliverFrame(event);
    return true;
  case proto::FfiEvent::kCaptureAudioFrame:
    settleCapture(event.capture_audio_frame().async_id());
    if (event.capture_audio_frame().has_error())
      qCDebug(lcEngine).noquote() << "[voice] a microphone frame was not taken:"
                                  << fromStd(event.capture_audio_frame().error());
    return true;
  default:
    return false;
  }
}

void LiveKitEngine::deliverFrame(const proto::FfiEvent& event) {
  const auto& streamEvent = event.audio_stream_event();
  const auto& buffer = streamEvent.frame_received().frame();
  // The engine's buffer goes back when this returns; the frame handed on is a copy.
  const FfiHandle bufferHandle(buffer.handle().id());
  std::shared_ptr<const FrameHandler> handler;
  {
    // The lock covers only the lookup. Calling the handler under it would block
    // listenAudioStream() and stopListening(), and deadlock if the handler called either.
    std::lock_guard lock(m_framesMutex);
    const auto it = m_frameHandlers.find(streamEvent.stream_handle());
    if (it == m_frameHandlers.end())
      return;
    handler = it->second;
  }
  const auto& info = buffer.info();
  // Samples are interleaved over the channels: 2 channels with 480 samples each make 960 values,
  // or 1920 bytes. Widening before multiplying keeps the product from wrapping at 32 bits.
  const size_t count = size_t(info.num_channels()) * info.samples_per_channel();
  if (info.data_ptr() == 0 || count == 0 || !*handler)
    return;
  // Reused for the next frame on this thread, so a handler that takes it by reference must copy
  // what it wants to keep.
  thread_local AudioFrame frame;
  frame.sampleRate = int(info.sample_rate());
  frame.channels = int(info.num_channels());
  frame.samples.resize(count);
  std::memcpy(frame.samples.data(), reinterpret_cast<const void*>(info.data_ptr()), count * sizeof(int16_t));
  (*handler)(frame);
}

void LiveKitEngine::dispatch(const QByteArray& bytes) {
  proto::FfiEvent event;
  if (!event.ParseFromArray(bytes.constData(), int(bytes.size()))) {
    qWarning().noquote() << "[voice] an engine event could not be read";
    return;
  }
  switch (event.message_case()) {
  case proto::FfiEvent::kLogs:
    for (const auto& record : event.logs().records())
      logRecord(record);
    return;
  case proto::FfiEvent::kPanic:
    qCritical().noquote() << "[voice] the LiveKit engine failed:" << fromStd(event.panic().message());
    Q_EMIT panicked(fromStd(event.panic().message()));
    return;
  case proto::FfiEvent::kRoomEvent:
    // Room and stream listeners stay until stopListening(); those for an async id serve one event.
    deliver(m_rooms, event.room_event().room_handle(), event, false);
    return;
  case proto::FfiEvent::kAudioStreamEvent:
    deliver(m_streams, event.audio_stream_event().stream_handle(), event, false);
    return;
  default:
    if (const uint64_t id = callbackId(event))
      deliver(m_callbacks, id, event, true);
    else
      giveBack(event);
    return;
  }
}

void LiveKitEngine::deliver(QHash<uint64_t, Listener>& listeners, uint64_t key, const proto::FfiEvent& event,
                            bool once) {
  auto it = listeners.find(key);
  if (it == listeners.end() || !it->receiver) {
    if (it != listeners.end())
      listeners.erase(it);
    // Nobody will take over the objects in this event, so their handles are dropped here.
    giveBack(event);
    return;
  }
  // The handler may add or remove listeners; keep a copy of it for the call.
  const EventHandler handler = it->handler;
  // Removed before the call, so that the handler can register anew without its entry being erased
  // afterwards. From here on the handler is responsible for the handles in the event.
  if (once)
    listeners.erase(it);
  handler(event);
}

void LiveKitEngine::giveBack(const proto::FfiEvent& event) {
  // A room that connected for a receiver that has gone would stay in the call: leave it first.
  if (event.has_connect() && event.connect().has_result()) {
    proto::FfiRequest leave;
    leave.mutable_disconnect()->set_room_handle(event.connect().result().room().handle().id());
    leave.mutable_disconnect()->set_reason(proto::CLIENT_INITIATED);
    // Sent before the loop below drops the room handle that the request names. No listener is
    // registered for the answer; when it arrives it carries no handles, so it ends in this method
    // without further effect.
    request(leave);
  }
  for (const uint64_t handle : handlesOf(event))
    dropHandle(handle);
}

} // namespace murmela::voice
