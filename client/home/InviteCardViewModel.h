#pragma once

#include "core/ContextBound.h"
#include "core/api/ApiCall.h"
#include "core/api/ServerRecords.h"

#include <optional>

namespace murmela::home {

// One invite card: the invite's details (from the client's cache, else looked up), its status, and
// joining its server from the home space.
class InviteCardViewModel : public ContextBound {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString code READ code WRITE setCode NOTIFY codeChanged)
  // "loading", "ready" or "failed".
  Q_PROPERTY(QString phase READ phase NOTIFY changed)
  Q_PROPERTY(QString serverId READ serverId NOTIFY changed)
  Q_PROPERTY(QString serverName READ serverName NOTIFY changed)
  Q_PROPERTY(QString serverIconUrl READ serverIconUrl NOTIFY changed)
  Q_PROPERTY(QString initials READ initials NOTIFY changed)
  Q_PROPERTY(QString membersText READ membersText NOTIFY changed)
  // The loading text, the unavailable text, or the invite's status line.
  Q_PROPERTY(QString statusText READ statusText NOTIFY changed)
  // Failed, expired or exhausted.
  Q_PROPERTY(bool unavailable READ unavailable NOTIFY changed)
  Q_PROPERTY(bool running READ running NOTIFY changed)
  Q_PROPERTY(bool member READ member NOTIFY changed)
  Q_PROPERTY(QString buttonText READ buttonText NOTIFY changed)
  Q_PROPERTY(bool buttonEnabled READ buttonEnabled NOTIFY changed)
public:
  explicit InviteCardViewModel(QObject* parent = nullptr);

  QString code() const { return m_code; }
  void setCode(const QString& code);

  QString phase() const;
  QString serverId() const;
  QString serverName() const;
  QString serverIconUrl() const;
  QString initials() const;
  QString membersText() const;
  QString statusText() const;
  bool unavailable() const;
  bool running() const { return m_running; }
  bool member() const;
  QString buttonText() const;
  bool buttonEnabled() const { return !m_running && !unavailable() && m_details.has_value(); }

  // Joins (or opens) the invite's server; refused while it runs or when the invite is unavailable.
  ApiCall<NoContent> join();
  Q_INVOKABLE void open() { join(); }

Q_SIGNALS:
  void codeChanged();
  void changed();

private:
  void contextAttached() override;
  void load();
  QString translate(const QString& key, const QVariantMap& params = {}) const;

  QString m_code;
  std::optional<InvitePreview> m_details;
  bool m_failed = false;
  bool m_running = false;
  quint64 m_generation = 0;
};

} // namespace murmela::home
