/*
 * Starts the service and adds a channel to the lounge that start() looked up.
 */
#include "ChannelFixture.h"

namespace murmela::testing {

bool ChannelFixture::startWithChannel(const QString& name) {
  if (!m_service.start())
    return false;
  m_channelId = m_service.createTextChannel(ids().lounge, name);
  return !m_channelId.isEmpty();
}

} // namespace murmela::testing
