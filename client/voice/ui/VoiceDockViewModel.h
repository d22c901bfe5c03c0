#pragma once

#include "core/ContextBound.h"

#include <QVariantMap>

namespace murmela::voice {

// The user dock's logic: its two link badges, where the user is in voice and the dock's voice and
// presence actions.
class VoiceDockViewModel : public ContextBound {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QVariantMap hubBadge READ hubBadge NOTIFY changed)
  Q_PROPERTY(QVariantMap voiceBadge READ voiceBadge NOTIFY changed)
  // The joined room's label; empty when none is joined.
  Q_PROPERTY(QString location READ location NOTIFY changed)
  Q_PROPERTY(bool joined READ joined NOTIFY changed)
  // Joined to a server voice channel (not a conversation call).
  Q_PROPERTY(bool inChannel READ inChannel NOTIFY changed)
public:
  explicit VoiceDockViewModel(QObject* parent = nullptr);

  QVariantMap hubBadge() const;
  QVariantMap voiceBadge() const;
  QString location() const;
  bool joined() const;
  bool inChannel() const;

  // The presence menu's entries: status and its fixed label.
  Q_INVOKABLE static QVariantList presenceChoices();
  Q_INVOKABLE static QString presenceLabel(const QString& status);
  Q_INVOKABLE void setPresence(const QString& status);
  Q_INVOKABLE void toggleMicrophoneMute();
  Q_INVOKABLE void toggleDeafen();
  Q_INVOKABLE void leave();
  Q_INVOKABLE void signOut();

Q_SIGNALS:
  void changed();

private:
  void contextAttached() override;
};

} // namespace murmela::voice
