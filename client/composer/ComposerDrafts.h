#pragma once

#include <QDeadlineTimer>
#include <QHash>
#include <QObject>
#include <QString>

namespace murmela {

class ClientContext;

// The unsent text of each channel for this session (encoded, so mentions survive), so that switching
// channels loses nothing, and when each channel's slow mode lets the user send again. It belongs to the
// client context and is emptied on sign-out.
class ComposerDrafts : public QObject {
  Q_OBJECT
public:
  static ComposerDrafts* of(ClientContext* context);

  QString take(const QString& channelId) const { return m_drafts.value(channelId); }
  void keep(const QString& channelId, const QString& encoded);

  // Expired (never set) when the channel has no wait running.
  QDeadlineTimer slowmodeEnd(const QString& channelId) const {
    return m_slowmodeEnds.value(channelId, QDeadlineTimer(0));
  }
  void setSlowmodeEnd(const QString& channelId, QDeadlineTimer end);

private:
  explicit ComposerDrafts(QObject* parent) : QObject(parent) {}
  QHash<QString, QString> m_drafts;
  QHash<QString, QDeadlineTimer> m_slowmodeEnds;
};

} // namespace murmela
