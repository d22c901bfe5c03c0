#pragma once

#include "DemoService.h"

#include <QObject>

namespace murmela::testing {

// The demo service with a new text channel in the lounge, made by ada (the owner): what the QML tests of
// one channel stand on, handed to QML as `fixture`. Subclasses add the client layers.
class ChannelFixture : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString serverId READ serverId CONSTANT)
  Q_PROPERTY(QString channelId READ channelId CONSTANT)
public:
  QString serverId() const { return ids().lounge; }
  QString channelId() const { return m_channelId; }

protected:
  explicit ChannelFixture(QObject* parent = nullptr) : QObject(parent) {}
  // Starts the service and makes the channel; false when either fails.
  bool startWithChannel(const QString& name);
  const DemoIds& ids() const { return m_service.ids(); }

  DemoService m_service;
  QString m_channelId;
};

} // namespace murmela::testing
