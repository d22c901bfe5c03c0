#pragma once

#include "core/api/ApiCall.h"
#include "core/api/ServerRecords.h"

#include <QHash>
#include <QObject>

namespace murmela {
class ClientContext;
}

namespace murmela::home {

// Invite details by code for the client's lifetime. Only answers are kept: a failed lookup is asked
// again by the next card that shows the code. Cards showing the same code share one request.
class InviteDetailsCache : public QObject {
  Q_OBJECT
public:
  explicit InviteDetailsCache(ClientContext* context);
  // The one of a client layer, made on first use.
  static InviteDetailsCache* of(ClientContext* context);

  const InvitePreview* find(const QString& code) const;
  // The cached details at once; else the request already out for the code; else a new one.
  ApiCall<InvitePreview> fetch(const QString& code);

private:
  ClientContext* m_context;
  QHash<QString, InvitePreview> m_details;
  QHash<QString, ApiCall<InvitePreview>> m_pending;
};

} // namespace murmela::home
