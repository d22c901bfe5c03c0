#pragma once

#include "Debouncer.h"
#include "FriendActions.h"
#include "core/ContextBound.h"
#include "core/api/ApiCall.h"

#include <QPointer>
#include <QSet>
#include <QVariantList>

namespace murmela::home {

// The contact panel's logic: the user search with its debounce, the incoming and outgoing requests,
// the selected person and the friend actions, each running once at a time per target.
//
// Rows are maps. A person: {userId, username, displayName, avatarUrl, presenceLabel, presenceColor};
// a request adds {friendshipId, requestTime}; a search result adds {relationshipState, chip}; each row
// has `actions`: [{action, targetId, label, running}] with the label for the button's current state.
class ContactPanelViewModel : public ContextBound {
  Q_OBJECT
  QML_ELEMENT
  // "short" (under 2 characters), "loading", "empty" (no results) or "results".
  Q_PROPERTY(QString searchState READ searchState NOTIFY changed)
  Q_PROPERTY(QVariantList results READ results NOTIFY changed)
  Q_PROPERTY(QVariantList incoming READ incoming NOTIFY changed)
  Q_PROPERTY(QVariantList outgoing READ outgoing NOTIFY changed)
  // Contact::toVariant() of the selected person, with `servers`: [{id, name, iconUrl, letter,
  // membersText}] and `actions` (remove friend); empty when none is selected.
  Q_PROPERTY(QVariantMap selected READ selected NOTIFY changed)
public:
  static constexpr int searchDelayMs = 240;
  static constexpr int minimumQueryLength = 2;

  explicit ContactPanelViewModel(QObject* parent = nullptr);
  ~ContactPanelViewModel() override;

  // The wait between the last change of the query and the search; the panel's own timer unless set.
  void setSearchDebouncer(Debouncer* debouncer);
  // The one in use; the panel's own again once a given one is gone.
  Debouncer* debouncer() const { return m_debouncer ? m_debouncer.data() : m_ownDebouncer; }

  QString searchState() const;
  QVariantList results() const;
  QVariantList incoming() const;
  QVariantList outgoing() const;
  QVariantMap selected() const;

  // Runs an action on a target (a user id or a friendship id). While the same action runs on the same
  // target, a second one fails at once and sends nothing.
  ApiCall<NoContent> start(FriendAction action, const QString& targetId);
  bool isRunning(FriendAction action, const QString& targetId) const;
  Q_INVOKABLE void run(const QString& action, const QString& targetId);
  Q_INVOKABLE void openNewGroupDialog();
  // The current query again at once (at least 2 characters), else the results cleared.
  void repeatSearch();

Q_SIGNALS:
  void changed();

private:
  void contextAttached() override;
  void queryChanged();
  void searchDue();
  void runSearch(const QString& query);
  void clearSearch();
  void finishSearch(const QList<UserSearchResult>& results);
  ApiCall<NoContent> call(FriendAction action, const QString& targetId);
  void succeeded(FriendAction action, const QString& targetId, const QString& acceptedUserId,
                 const ApiCall<NoContent>& out);
  QVariantMap personRow(const UserSummary& user) const;
  QVariantList buttons(const QList<RowAction>& rowActions) const;
  QString translate(const QString& key, const QVariantMap& params = {}) const;

  QPointer<Debouncer> m_debouncer;
  Debouncer* m_ownDebouncer = nullptr;
  quint64 m_searchGeneration = 0;
  ApiCall<QList<UserSearchResult>> m_search;
  bool m_searching = false;
  bool m_waiting = false; // for the debounce
  QSet<QString> m_running;
};

} // namespace murmela::home
