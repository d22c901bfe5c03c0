#pragma once

#include "DenoiseChannel.h"
#include "DenoiseResult.h"

#include <QList>
#include <QSemaphore>
#include <QThread>

#include <atomic>
#include <functional>
#include <memory>
#include <span>

namespace murmela::voice {

class DenoiseState;

// The denoise thread ("murmela-denoise"): owns the DenoiseState, takes frames from the processor,
// denoises them and sends them back. It sleeps on the channel's semaphore, which the processor releases
// per frame; a short timeout lets it notice toggles and being stopped.
class DenoiseWorker : public QThread {
public:
  using StateFactory = std::function<DenoiseResult<std::unique_ptr<DenoiseState>>()>;

  // The factory runs on the denoise thread; by default a 480-sample state with a module of its own.
  explicit DenoiseWorker(std::shared_ptr<DenoiseChannel> channel, StateFactory factory = {});
  ~DenoiseWorker() override;

  // Starts the thread and returns once its state exists (empty) or could not be made (the error; the
  // thread has then ended).
  QString startDenoising();
  // Destroys the state on the denoise thread and ends it.
  void stop();
  // Sends a toggle to the processor; from any thread.
  void setEnabled(bool enabled);

  // One frame as the thread denoises it: -1..1 scaled to the 16-bit range, denoised, and back to -1..1.
  static DenoiseResult<float> denoiseFrame(DenoiseState& state, std::span<float> frame);

protected:
  void run() override;

private:
  void handle(const DenoiseRequest& request);
  void flushReplies();

  std::shared_ptr<DenoiseChannel> m_channel;
  StateFactory m_factory;
  std::unique_ptr<DenoiseState> m_state;
  QString m_startError;
  QSemaphore m_started;
  // -1: nothing to send, otherwise the value of the toggle to send.
  std::atomic<int> m_toggle{-1};
  // Replies the full queue could not take yet; the denoise thread's own.
  QList<DenoiseReply> m_outbox;
};

} // namespace murmela::voice
