#pragma once

#include "core/ContextBound.h"
#include "core/api/ServerRecords.h"
#include "core/api/SocialRecords.h"

#include <QObject>
#include <QQmlEngine>
#include <QSet>

#include <functional>

namespace murmela {

class ClientContext;
struct WorkspaceStart;

// One life of the workspace page: its start (the four loads, the hub, the first server or the resumed
// voice room) behind the loading screen, the rules that hold while it is open, and the stop of the hub
// when it closes. Answers that arrive after the page closed are dropped.
class WorkspaceSession : public ContextBound {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
  // The server list could not be read: no servers, no notification centre, no hub until a reconnect.
  Q_PROPERTY(bool degraded READ degraded NOTIFY degradedChanged)
public:
  explicit WorkspaceSession(QObject* parent = nullptr);
  // For C++ callers (tests, the benchmark): the page of this context, started at once.
  WorkspaceSession(ClientContext* context, QObject* parent);
  ~WorkspaceSession() override;

  bool loading() const { return m_loading; }
  bool degraded() const { return m_degraded; }

Q_SIGNALS:
  void loadingChanged();
  void degradedChanged();
  // The start has ended (the loading screen is gone), degraded or not.
  void started();

private:
  void contextAttached() override;
  void start(std::function<void()> done);
  void continueStart(const WorkspaceStart& start, std::function<void()> done);
  void finishStart(std::function<void()> done);
  void setLoading(bool loading);
  void setDegraded(bool degraded);
  void loadInviterMemberLists();
  void keepHomeSelectionValid();

  bool m_loading = true;
  bool m_degraded = false;
  bool m_starting = false;
  QSet<QString> m_memberListsRequested;
};

} // namespace murmela
