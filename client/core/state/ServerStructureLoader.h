#pragma once

#include "core/api/ApiCall.h"
#include "core/api/ServerRecords.h"

#include <QHash>
#include <QObject>

namespace murmela {

class Localization;
class ReadStateStore;
class ServerApi;
class ServerStore;
class ToastStore;

// Who sits in which voice channel of a server when its structure was read: every voice channel of the
// server is listed, with its participants (none when the service named nobody).
struct VoiceChannelsSnapshot {
  QString serverId;
  QStringList voiceChannelIds;
  QHash<QString, QList<VoiceParticipantSummary>> participants;
};

// Reads a server's structure from the service into ServerStore and ReadStateStore, and pages the member
// directory. Loads of one server may overlap (opening it while a hub event refreshes it): an answer that
// is older than one already written is not written, so the lists never step back to an earlier reading;
// answers that arrive after a sign-out or after the server was removed are dropped.
class ServerStructureLoader : public QObject {
  Q_OBJECT
public:
  struct Deps {
    ServerApi* api;
    ServerStore* servers;
    ReadStateStore* readStates;
    ToastStore* toasts;
    const Localization* localization;
  };
  static constexpr int directoryPageSize = 120;

  ServerStructureLoader(const Deps& deps, QObject* parent);

  // The server, its categories, channels, members, first directory page, read states, roles, commands
  // and voice state, read in parallel and written only when all arrived. Ends with the channel list.
  ApiCall<QList<Channel>> loadServerStructure(const QString& serverId);
  // Loads the server, then, when it is the active server, moves a selection whose channel is gone to the
  // first text channel.
  ApiCall<NoContent> refreshServerStructure(const QString& serverId);
  // The next directory page, when there is one and none is loading; a failure is shown as a toast.
  Q_INVOKABLE void loadMoreMembers(const QString& serverId);

  // Forgets every load in flight (sign-out).
  void reset() { ++m_epoch; }

Q_SIGNALS:
  // The voice rosters read with a structure, after the stores were written; the voice state takes them.
  void voiceChannelsLoaded(const murmela::VoiceChannelsSnapshot& snapshot);

private:
  struct Reading;
  bool isCurrent(const QString& serverId, quint64 epoch, quint64 sequence) const;
  QList<Channel> write(const QString& serverId, quint64 sequence, const Reading& reading);

  Deps m_deps;
  quint64 m_epoch = 0;
  quint64 m_nextSequence = 0;
  // Per server: answers of loads started at or before this sequence are not written.
  QHash<QString, quint64> m_floor;
};

} // namespace murmela
