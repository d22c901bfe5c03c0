// The microphone half of VoiceService: capture, the stage in front of the published track, and the
// on/off state that mute, push-to-talk, deafen and server mute decide.
#include "VoiceService.h"

#include "core/ClientContext.h"
#include "core/settings/SettingsStore.h"
#include "core/state/ToastStore.h"
#include "core/state/VoiceStore.h"
#include "i18n/Localization.h"

#include <QDebug>
#include <QTimer>

namespace murmela::voice {

// Settings are read again for each capture start, so a device or gain changed while the microphone
// was off takes effect when it is next turned on.
VoiceAudioPort::CaptureRequest VoiceService::captureRequest() const {
  const SettingsStore* s = m_context->settings();
  return {s->micDeviceId(), s->echoCancellationEnabled(), s->autoGainControlEnabled(), s->inputGain()};
}

// Reports through done, at once if capture is already running, so callers must cope with done
// running before this returns. attempt is 0 for the first try and 1 for the retry; only a failure
// of the retry reaches the caller.
void VoiceService::captureMicrophone(std::function<void(bool ok, QString error)> done, int attempt) {
  if (m_audio->isCapturing()) {
    done(true, {});
    return;
  }
  // Either outcome has to drop both connections, its own included, so the handles are shared
  // between the two lambdas. A leftover connection would call this done again on a later capture.
  auto started = std::make_shared<QMetaObject::Connection>();
  auto failed = std::make_shared<QMetaObject::Connection>();
  *started = connect(m_audio, &VoiceAudioPort::captureStarted, this, [started, failed, done] {
    QObject::disconnect(*started);
    QObject::disconnect(*failed);
    done(true, {});
  });
  *failed = connect(m_audio, &VoiceAudioPort::captureFailed, this,
                    [this, started, failed, done, attempt](const QString& error) {
                      QObject::disconnect(*started);
                      QObject::disconnect(*failed);
                      // A device just released by another program is often free a moment later.
                      if (attempt == 0)
                        QTimer::singleShot(150, this, [this, done] { captureMicrophone(done, 1); });
                      else
                        done(false, error);
                    });
  // Called after both handlers are connected, so an answer emitted during the call itself is not
  // missed.
  m_audio->startCapture(captureRequest());
}

void VoiceService::markSelfSilent() {
  m_store->updateParticipant(selfId(), VoiceStore::Patch::speaking(false));
}

// The microphone step of a join. done runs on success and on failure alike, since a user without a
// working microphone may still listen. If the room was replaced meanwhile, the callbacks return
// without calling it.
void VoiceService::startMicrophone(MediaRoom* room, std::function<void()> done) {
  const auto skip = [this, room, done](const QString& error) {
    qWarning().noquote() << "[voice] microphone publish skipped" << error;
    releaseMicrophone(room);
    m_store->setMuted(true);
    m_store->updateParticipant(selfId(), VoiceStore::Patch{true, false});
    m_context->toasts()->info(
        m_context->localization()->translate(QStringLiteral("voice.service.joinMicFailed")));
    done();
  };
  captureMicrophone([this, room, done, skip](bool ok, const QString& error) {
    if (room != m_room)
      return;
    if (!ok) {
      skip(error);
      return;
    }
    // Must be set before publishing: publishMicrophonePipeline otherwise only leaves a pending
    // mark and reports success without a track.
    m_captured = true;
    publishMicrophonePipeline(room, [this, room, done, skip](bool published, const QString& publishError) {
      if (room != m_room)
        return;
      if (!published) {
        skip(publishError);
        return;
      }
      // A noise suppression change that arrived during capture or publishing was only marked, and
      // is applied now that the track exists.
      if (m_pendingRefresh)
        refreshMicrophonePipeline();
      syncMicrophoneEnabled();
      refreshParticipantFlags(room->localParticipant());
      // The empty key stands for the user's own microphone; onVoiceActivity maps it back to
      // selfId().
      m_audio->startSpeakingMonitor(QString());
      done();
    });
  });
}

// Sets the noise suppression stage and publishes the track unless one is already out. done(true)
// does not prove that a track exists: it is also the answer when nothing is captured or a publish
// is still under way, with m_pendingRefresh left as a reminder. A caller that needs the track
// checks m_published, as recoverMicrophone does.
void VoiceService::publishMicrophonePipeline(MediaRoom* room,
                                             std::function<void(bool ok, QString error)> done) {
  if (!m_captured || room != m_room) {
    m_pendingRefresh = true;
    done(true, {});
    return;
  }
  const bool preference = m_context->settings()->noiseSuppressionEnabled();
  // Kept so that a failed publish can restore it. No value means no stage had been set for this
  // track before, and then the stage is switched off as well.
  const std::optional<bool> previous = m_publishedPreference;
  m_audio->setNoiseSuppression(preference);
  m_publishedPreference = preference;
  // Mutes the track at once if the user should be silent. In the other case m_appliedEnabled is
  // left alone, so the next sync decides whether to apply the on state.
  const auto settle = [this, room] {
    if (m_store->isMuted() || !desiredMicrophoneEnabled()) {
      room->setMicrophoneMuted(true);
      m_appliedEnabled = false;
    }
  };
  if (m_publishing) {
    m_pendingRefresh = true;
    done(true, {});
    return;
  }
  if (m_published) {
    // The published track stays; only the stage feeding it changed.
    settle();
    done(true, {});
    return;
  }
  auto published = std::make_shared<QMetaObject::Connection>();
  auto failed = std::make_shared<QMetaObject::Connection>();
  *published = connect(room, &MediaRoom::localTrackPublished, this,
                       [this, room, published, failed, settle, done](const TrackPublication& p) {
                         // Another local track must not be taken for the microphone and end this
                         // wait.
                         if (p.source != TrackSource::Microphone)
                           return;
                         QObject::disconnect(*published);
                         QObject::disconnect(*failed);
                         m_publishing = false;
                         m_published = true;
                         settle();
                         done(true, {});
                       });
  *failed = connect(room, &MediaRoom::microphonePublishFailed, this,
                    [this, published, failed, previous, done](const QString& error) {
                      QObject::disconnect(*published);
                      QObject::disconnect(*failed);
                      m_publishing = false;
                      m_publishedPreference = previous;
                      if (!previous)
                        teardownNoiseSuppression();
                      done(false, error);
                    });
  // Set before the call, so that an answer emitted during it can clear the flag without being
  // overwritten.
  m_publishing = true;
  room->publishMicrophone();
}

// Brings the stage in line with the noise suppression setting. Until the microphone is captured
// and published it only leaves a mark, which startMicrophone picks up; while a refresh is running,
// the mark makes that one go round again.
void VoiceService::refreshMicrophonePipeline() {
  if (!m_room)
    return;
  if (!m_store->canPublishMicrophone()) {
    m_pendingRefresh = false;
    return;
  }
  if (!m_captured || !m_published) {
    m_pendingRefresh = true;
    return;
  }
  const auto wanted = [this] { return m_context->settings()->noiseSuppressionEnabled(); };
  if (!m_pendingRefresh && m_publishedPreference == wanted())
    return;
  if (m_refreshRunning) {
    m_pendingRefresh = true;
    return;
  }
  m_refreshRunning = true;
  auto step = std::make_shared<std::function<void()>>();
  *step = [this, step, wanted] {
    if (!m_room) {
      m_refreshRunning = false;
      return;
    }
    // Cleared before the pass, so a request that arrives during it counts as new and causes
    // another pass.
    m_pendingRefresh = false;
    publishMicrophonePipeline(m_room, [this, step, wanted](bool ok, const QString&) {
      if (ok && m_room && (m_pendingRefresh || m_publishedPreference != wanted()))
        (*step)();
      else
        m_refreshRunning = false;
    });
  };
  (*step)();
}

// Combines the reasons for silence. Deafen, manual mute and server mute beat push-to-talk: with a
// server mute set, holding the key still gives false.
bool VoiceService::desiredMicrophoneEnabled() const {
  if (m_store->isDeafened() || m_manualMute || isSelfServerMuted())
    return false;
  if (m_context->settings()->voiceActivationMode() == QLatin1String("push-to-talk"))
    return m_pushToTalkPressed;
  return true;
}

// Calls are merged: while one sync runs, others only set m_pendingSync. Three calls during one
// recovery lead to a single further pass, which works from the state at that time.
void VoiceService::syncMicrophoneEnabled() {
  if (!m_room)
    return;
  m_pendingSync = true;
  if (m_syncRunning)
    return;
  m_syncRunning = true;
  auto step = std::make_shared<std::function<void()>>();
  *step = [this, step] {
    if (!m_pendingSync || !m_room) {
      m_syncRunning = false;
      return;
    }
    m_pendingSync = false;
    recoverMicrophone(m_room, [this, step](bool) {
      // The wanted state is worked out after the recovery, because a push-to-talk key may have
      // been released while it ran.
      if (m_room)
        applyMicrophoneEnabled(m_room, desiredMicrophoneEnabled());
      (*step)();
    });
  };
  (*step)();
}

// Gets a track published, starting from the step that is missing: capture and publish, or publish
// alone. A failure releases everything, so the next sync starts again from capture.
void VoiceService::recoverMicrophone(MediaRoom* room, std::function<void(bool published)> done) {
  if (!m_store->canPublishMicrophone() || room != m_room) {
    done(false);
    return;
  }
  if (m_captured && m_published) {
    done(true);
    return;
  }
  const auto fail = [this, room, done](const QString& error) {
    qWarning().noquote() << "[voice] microphone recovery failed" << error;
    releaseMicrophone(room);
    done(false);
  };
  const auto publish = [this, room, done, fail] {
    publishMicrophonePipeline(room, [this, room, done, fail](bool ok, const QString& error) {
      if (!ok) {
        fail(error);
        return;
      }
      if (m_published && room == m_room)
        m_audio->startSpeakingMonitor(QString());
      // The pipeline also answers ok while another publish is under way, so m_published is what
      // counts here.
      done(m_published);
    });
  };
  if (m_captured) {
    publish();
    return;
  }
  captureMicrophone([this, room, done, fail, publish](bool ok, const QString& error) {
    if (room != m_room) {
      done(false);
      return;
    }
    if (!ok) {
      fail(error);
      return;
    }
    m_captured = true;
    publish();
  });
}

// Applies the on/off state to the track, the store and the capture device. Without a published
// track the user is shown as muted, whatever on says.
void VoiceService::applyMicrophoneEnabled(MediaRoom* room, bool on) {
  if (!m_published) {
    m_appliedEnabled = false;
    m_store->setMuted(true);
    m_store->updateParticipant(selfId(), VoiceStore::Patch{true, false});
    return;
  }
  // After a release m_appliedEnabled has no value, which equals neither true nor false, so the
  // next call always goes through.
  if (m_appliedEnabled == on)
    return;
  room->setMicrophoneMuted(!on);
  m_appliedEnabled = on;
  m_store->setMuted(!on);
  const std::optional<VoiceParticipant> self = m_store->participant(selfId());
  // Turning on keeps the current speaking mark, turning off clears it.
  m_store->updateParticipant(selfId(), VoiceStore::Patch{!on, on && self && self->isSpeaking});
  // Nothing is captured while the microphone is off, so the system shows it unused.
  if (!on) {
    m_audio->stopCapture();
  } else if (!m_audio->isCapturing()) {
    captureMicrophone([this, room](bool ok, const QString& error) {
      if (ok || room != m_room)
        return;
      qWarning().noquote() << "[voice] microphone recovery failed" << error;
      // The release clears m_published, so the call after it takes the first branch and shows the
      // user as muted.
      releaseMicrophone(room);
      applyMicrophoneEnabled(room, false);
    });
  }
}

// Forgets all publish state and stops capture; room may be null, and then nothing is unpublished.
// wasPublished is read first because the next line resets the flag it comes from.
void VoiceService::releaseMicrophone(MediaRoom* room) {
  const bool wasPublished = m_published;
  m_captured = m_published = m_publishing = false;
  m_publishedPreference.reset();
  m_pendingRefresh = m_pendingSync = false;
  m_appliedEnabled.reset();
  if (room && wasPublished)
    room->unpublishMicrophone();
  m_audio->stopCapture();
}

// Each intent is held both here and in the store, so both copies are cleared together; otherwise
// the next session would begin with an old mute or a held key.
void VoiceService::resetMicrophoneIntent() {
  m_manualMute = m_pushToTalkPressed = false;
  m_store->setManualMutePreference(false);
  m_store->setPushToTalkPressed(false);
  m_pendingSync = false;
  m_appliedEnabled.reset();
}

void VoiceService::teardownNoiseSuppression() {
  m_audio->setNoiseSuppression(false);
}

void VoiceService::toggleMicrophoneMute() {
  if (!m_room)
    return;
  const Localization* l = m_context->localization();
  if (isSelfServerMuted()) {
    m_context->toasts()->info(l->translate(QStringLiteral("voice.service.serverMutedBlocked")));
    return;
  }
  if (!m_store->canPublishMicrophone()) {
    m_context->toasts()->info(l->translate(QStringLiteral("voice.service.noSpeakPermission")));
    return;
  }
  // This flips the wish, not the result: in push-to-talk mode with the key up, unmuting leaves the
  // microphone off.
  m_manualMute = !m_manualMute;
  m_store->setManualMutePreference(m_manualMute);
  syncMicrophoneEnabled();
}

// The key state is recorded without a room too, so a key already held when a join completes
// counts.
void VoiceService::setPushToTalkActive(bool pressed) {
  m_pushToTalkPressed = pressed;
  m_store->setPushToTalkPressed(pressed);
  if (m_room)
    syncMicrophoneEnabled();
}

} // namespace murmela::voice
