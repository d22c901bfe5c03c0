/*
 * Denoises microphone frames on a thread of its own, fed and answered through the two queues of a
 * DenoiseChannel. run() builds the state with the factory, then on each pass turns a pending
 * toggle into a reply, denoises the waiting requests in place and sends the answers through
 * m_outbox. startDenoising() returns once the state exists or has failed.
 */
#include "DenoiseWorker.h"

#include "DenoiseState.h"
#include "SampleScaling.h"

namespace murmela::voice {

namespace {

// Long enough to cost nothing while idle, short enough that a toggle is seen without a frame to wake on.
constexpr int kIdleWakeMs = 20;

} // namespace

DenoiseWorker::DenoiseWorker(std::shared_ptr<DenoiseChannel> channel, StateFactory factory) :
    m_channel(std::move(channel)), m_factory(std::move(factory)) {
  if (!m_factory)
    m_factory = [] { return DenoiseState::create(DenoiseState::kFrameSize); };
  setObjectName(QStringLiteral("murmela-denoise"));
}

DenoiseWorker::~DenoiseWorker() {
  stop();
}

QString DenoiseWorker::startDenoising() {
  start();
  // run() releases this on success and on failure, after writing m_startError, so the read below
  // is ordered after that write.
  m_started.acquire();
  if (!m_startError.isEmpty())
    wait();
  return m_startError;
}

void DenoiseWorker::stop() {
  requestInterruption();
  // Ends the idle wait early, so the loop sees the interruption at once.
  m_channel->wake.release();
  wait();
}

void DenoiseWorker::setEnabled(bool enabled) {
  m_toggle.store(enabled ? 1 : 0);
  m_channel->wake.release();
}

DenoiseResult<float> DenoiseWorker::denoiseFrame(DenoiseState& state, std::span<float> frame) {
  toPcm16Range(frame);
  auto probability = state.processFrame(frame);
  if (probability)
    fromPcm16Range(frame);
  return probability;
}

void DenoiseWorker::run() {
  auto created = m_factory();
  if (!created) {
    m_startError = created.error().isEmpty() ? QStringLiteral("unknown error") : created.error();
    m_started.release();
    return;
  }
  m_state = std::move(created.value());
  m_started.release();

  while (!isInterruptionRequested()) {
    m_channel->wake.tryAcquire(1, kIdleWakeMs);
    // Taking the toggle leaves -1, meaning none; of two toggles set between passes only the later
    // is reported.
    if (const int toggle = m_toggle.exchange(-1); toggle >= 0)
      m_outbox.append({DenoiseReply::Kind::Toggle, 0, nullptr, toggle == 1});
    flushReplies();
    while (const auto request = m_channel->requests.tryPop())
      handle(*request);
    flushReplies();
  }
  m_state->destroy();
  m_state.reset();
}

void DenoiseWorker::handle(const DenoiseRequest& request) {
  if (!m_state || m_state->isDestroyed())
    return;
  // A frame that fails gets no answer: the processor plays its unprocessed copy.
  if (!denoiseFrame(*m_state, std::span<float>(request.frame, size_t(DenoiseState::kFrameSize))))
    return;
  m_outbox.append({DenoiseReply::Kind::Processed, request.id, request.frame, true});
}

void DenoiseWorker::flushReplies() {
  qsizetype sent = 0;
  // When the queue is full, the rest stays in order for the next flush.
  while (sent < m_outbox.size() && m_channel->replies.tryPush(m_outbox.at(sent)))
    ++sent;
  m_outbox.remove(0, sent);
}

} // namespace murmela::voice
