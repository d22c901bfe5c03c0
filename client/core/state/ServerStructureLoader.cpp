/*
 * Reads everything that makes up one server through parallel API calls, gathers the answers in a
 * single Reading and writes them to the stores once all have arrived, so a failed or cancelled
 * load changes nothing there. Each load carries an epoch and a sequence number that are checked
 * before writing, which keeps out answers overtaken by a newer load or by the server's removal. A
 * refresh runs the same load and then repairs the selection. Further directory pages are fetched
 * one at a time, guarded by the stored cursor and loading flag.
 */
#include "ServerStructureLoader.h"

#include "ReadStateStore.h"
#include "ServerStore.h"
#include "ToastStore.h"
#include "core/api/ServerApi.h"
#include "i18n/Translate.h"

#include <QDebug>

#include <memory>

namespace murmela {

// Filled field by field in whatever order the answers arrive, and handed on only when complete.
struct ServerStructureLoader::Reading {
  Server server;
  QList<Category> categories;
  QList<Channel> channels;
  QList<Member> members;
  MemberDirectoryPage directory;
  QList<ChannelReadState> readStates;
  QList<Role> roles;
  QList<Command> commands;
  QList<VoiceChannelState> voice;
};

namespace {

// Runs calls side by side and ends once: with the collected value when all succeeded, with the first
// failure (the others are cancelled), or dropped when one of them was dropped.
template <typename Collected> class Join {
public:
  // The handlers hold the shared state and not the Join, which is a local of the loading method
  // and gone before later answers come in.
  explicit Join(QObject* receiver) : d(std::make_shared<State>()), m_receiver(receiver) {
    const auto state = d;
    d->out.setAbort([state] { cancelAll(*state); });
  }

  // The count rises with each call added and falls with each success: of nine calls, the ninth
  // success brings it to 0 and resolves. All calls must be added before the first one answers, or
  // a lone early success would reach 0 and resolve with a partly filled value.
  template <typename T, typename Assign> void add(ApiCall<T> call, Assign assign) {
    const auto state = d;
    ++state->remaining;
    state->cancels.push_back([call] { call.cancel(); });
    call.then(
        m_receiver,
        [state, assign](const T& value) {
          assign(state->collected, value);
          if (--state->remaining == 0)
            state->out.resolve(state->collected);
        },
        [state](const ApiError& error) {
          if (state->out.isFinished())
            return;
          // Rejecting comes before cancelling, so that calls which end as dropped through the
          // cancelling find the result finished and leave the error in place.
          state->out.reject(error);
          cancelAll(*state);
        });
    call.onEnded([state](bool dropped) {
      if (dropped && !state->out.isFinished()) {
        state->out.drop();
        cancelAll(*state);
      }
    });
  }

  ApiCall<Collected> result() const { return d->out; }

private:
  struct State {
    Collected collected;
    int remaining = 0;
    ApiCall<Collected> out;
    std::vector<std::function<void()>> cancels;
  };
  static void cancelAll(State& state) {
    // The list is moved out before it is walked, so a cancel that leads back here finds an empty
    // list and does not disturb the loop.
    auto cancels = std::move(state.cancels);
    state.cancels.clear();
    for (auto& cancel : cancels)
      cancel();
  }

  std::shared_ptr<State> d;
  QObject* m_receiver;
};

QStringList idsOfType(const QList<Channel>& channels, const QString& type) {
  QStringList ids;
  for (const Channel& channel : channels) {
    if (channel.type == type)
      ids.append(channel.id);
  }
  return ids;
}

} // namespace

// Removal raises the server's floor to the last number handed out. With loads 4 and 5 under way
// the floor becomes 5 and neither may write; a load started later gets 6 and passes.
ServerStructureLoader::ServerStructureLoader(const Deps& deps, QObject* parent) :
    QObject(parent), m_deps(deps) {
  // Whatever was still being read for a removed server must not bring it back.
  connect(m_deps.servers, &ServerStore::serverRemoved, this,
          [this](const QString& serverId) { m_floor.insert(serverId, m_nextSequence); });
}

// The comparison is strict because the floor is itself a used number: that of the last load
// written, or the last one started before a removal.
bool ServerStructureLoader::isCurrent(const QString& serverId, quint64 epoch, quint64 sequence) const {
  return epoch == m_epoch && sequence > m_floor.value(serverId, 0);
}

ApiCall<QList<Channel>> ServerStructureLoader::loadServerStructure(const QString& serverId) {
  ServerApi* api = m_deps.api;
  Join<Reading> join(this);
  join.add(api->getServer(serverId), [](Reading& r, const Server& v) { r.server = v; });
  join.add(api->getChannelCategories(serverId),
           [](Reading& r, const QList<Category>& v) { r.categories = v; });
  join.add(api->getChannels(serverId), [](Reading& r, const QList<Channel>& v) { r.channels = v; });
  join.add(api->getMembers(serverId), [](Reading& r, const QList<Member>& v) { r.members = v; });
  join.add(api->getMemberDirectoryPage(serverId, directoryPageSize),
           [](Reading& r, const MemberDirectoryPage& v) { r.directory = v; });
  join.add(api->getChannelReadStates(serverId),
           [](Reading& r, const QList<ChannelReadState>& v) { r.readStates = v; });
  join.add(api->getRoles(serverId), [](Reading& r, const QList<Role>& v) { r.roles = v; });
  join.add(api->getCommands(serverId), [](Reading& r, const QList<Command>& v) { r.commands = v; });
  join.add(api->getVoiceState(serverId), [](Reading& r, const QList<VoiceChannelState>& v) { r.voice = v; });

  // Epoch and sequence are fixed when the load starts and compared when it ends, so the order of
  // starting decides which load is newer, not the order of answering.
  const quint64 epoch = m_epoch;
  const quint64 sequence = ++m_nextSequence;
  ApiCall<QList<Channel>> out;
  const ApiCall<Reading> reading = join.result();
  out.setAbort([reading] { reading.cancel(); });
  reading.then(
      this,
      [this, out, serverId, epoch, sequence](const Reading& r) {
        // After a change of epoch the stored channels are not offered as a substitute, unlike in
        // the overtaken case below.
        if (epoch != m_epoch) {
          out.drop();
          return;
        }
        if (!isCurrent(serverId, epoch, sequence)) {
          // A newer reading was written first, or the server was removed since this load started.
          if (m_deps.servers->hasChannels(serverId))
            out.resolve(m_deps.servers->channels(serverId));
          else
            out.drop();
          return;
        }
        out.resolve(write(serverId, sequence, r));
      },
      [out](const ApiError& error) { out.reject(error); });
  reading.onEnded([out](bool dropped) {
    if (dropped)
      out.drop();
  });
  return out;
}

QList<Channel> ServerStructureLoader::write(const QString& serverId, quint64 sequence, const Reading& r) {
  // If load 5 is written before load 4 answers, the floor is 5 and load 4 is turned away; in the
  // other order both are written, 5 last. Raising it first means that it already holds while the
  // store's signals run.
  m_floor.insert(serverId, sequence);
  ServerStore* store = m_deps.servers;
  store->updateServer(r.server);
  store->setCategories(serverId, r.categories);
  store->setChannels(serverId, r.channels);
  store->setMembers(serverId, r.members);
  store->setMemberDirectoryPage(serverId, r.directory);
  store->setRoles(serverId, r.roles);
  store->setCommands(serverId, r.commands);
  m_deps.readStates->setServerSnapshots(idsOfType(r.channels, QStringLiteral("text")), r.readStates);

  // Every voice channel first gets an empty entry, so one that nobody is in is reported as empty
  // and not left out. With channels v1 and v2 and states for v2 and x9, v1 stays empty, v2 gets
  // its participants and x9 is ignored.
  VoiceChannelsSnapshot voice{serverId, idsOfType(r.channels, QStringLiteral("voice")), {}};
  for (const QString& channelId : voice.voiceChannelIds)
    voice.participants.insert(channelId, {});
  for (const VoiceChannelState& state : r.voice) {
    if (voice.participants.contains(state.channelId))
      voice.participants.insert(state.channelId, state.participants);
  }
  Q_EMIT voiceChannelsLoaded(voice);
  return r.channels;
}

// The selection is repaired only after the load has resolved, and only if this server is still the
// active one by then.
ApiCall<NoContent> ServerStructureLoader::refreshServerStructure(const QString& serverId) {
  const ApiCall<QList<Channel>> load = loadServerStructure(serverId);
  ApiCall<NoContent> out;
  out.setAbort([load] { load.cancel(); });
  load.then(
      this,
      [this, out, serverId](const QList<Channel>& channels) {
        ServerStore* store = m_deps.servers;
        if (store->activeServerId() == serverId) {
          QString firstText;
          QSet<QString> all, text;
          for (const Channel& channel : channels) {
            all.insert(channel.id);
            if (channel.type == QLatin1String("text")) {
              text.insert(channel.id);
              if (firstText.isEmpty())
                firstText = channel.id;
            }
          }
          // An empty selection is not in the set either, so a server opened before its channels
          // were loaded gets its first text channel here. Without text channels the id becomes
          // empty.
          if (!text.contains(store->activeTextChannelId()))
            store->setActiveTextChannel(firstText);
          // Any type of channel may be the active one, so a voice channel that still exists stays
          // selected. If it is gone, the first text channel takes its place; an empty id is left
          // empty.
          if (!store->activeChannelId().isEmpty() && !all.contains(store->activeChannelId()))
            store->setActiveChannel(firstText);
        }
        out.resolve({});
      },
      [out](const ApiError& error) { out.reject(error); });
  load.onEnded([out](bool dropped) {
    if (dropped)
      out.drop();
  });
  return out;
}

// Does nothing before the first page, after the last one or while a page is on its way. The flag
// is set before the request, so a second call in the meantime returns early.
void ServerStructureLoader::loadMoreMembers(const QString& serverId) {
  ServerStore* store = m_deps.servers;
  const auto state = store->memberDirectoryState(serverId);
  if (!state || !state->nextCursor || state->loading)
    return;
  const QString cursor = *state->nextCursor;
  store->setMemberDirectoryLoading(serverId, true);
  const quint64 epoch = m_epoch;
  // The page belongs to the directory it continues: once a reload has started the directory over, the
  // answer for the old cursor is not appended.
  auto stillContinues = [this, store, serverId, cursor, epoch] {
    const auto now = store->memberDirectoryState(serverId);
    // A reload stores its first page with loading off, so the old answer is refused even if the
    // new cursor happens to be the same.
    return epoch == m_epoch && now && now->loading && now->nextCursor == cursor;
  };
  m_deps.api->getMemberDirectoryPage(serverId, directoryPageSize, cursor)
      .then(
          this,
          [store, serverId, stillContinues](const MemberDirectoryPage& page) {
            if (stillContinues())
              store->appendMemberDirectoryPage(serverId, page);
          },
          [this, store, serverId, stillContinues](const ApiError& error) {
            if (!stillContinues())
              return;
            // Only the flag is taken back; the cursor stays, so the next call asks for the same
            // page again.
            store->setMemberDirectoryLoading(serverId, false);
            qWarning().noquote() << "[servers] member directory page failed:" << error.status << error.code;
            m_deps.toasts->error(resolveErrorMessage(m_deps.localization, &error,
                                                     i18nKey("social.memberDirectoryLoadFailed")));
          });
}

} // namespace murmela
