/*
 * Holds which workspace is open and the one selection inside the home space, and tells QML when
 * either changes. The selection setters and the draft update all pass through setSelection, which
 * compares first, then writes the three values and emits one signal for them together. QML reads
 * the optionals as QVariants, where an invalid one means nothing is selected. Since reset uses the
 * same setters, a store already at its defaults emits nothing.
 */
#include "WorkspaceStore.h"

#include "../ClientContext.h"
#include "../QmlSingleton.h"

#include <QDebug>
#include <QVariantMap>

namespace murmela {

WorkspaceStore::WorkspaceStore(QObject* parent) : QObject(parent) {}

WorkspaceStore* WorkspaceStore::create(QQmlEngine* qml, QJSEngine*) {
  return exposeToQml(ClientContext::of(qml)->workspace());
}

namespace {
// An empty optional turns into an invalid QVariant, undefined in QML, so an absent id stays
// distinct from an empty string.
QVariant optionalValue(const std::optional<QString>& value) {
  return value ? QVariant(*value) : QVariant();
}
} // namespace

QVariant WorkspaceStore::selectedFriendIdValue() const {
  return optionalValue(m_selectedFriendId);
}

QVariant WorkspaceStore::selectedConversationIdValue() const {
  return optionalValue(m_selectedConversationId);
}

QVariant WorkspaceStore::selectedDirectContactValue() const {
  if (!m_selectedDirectContact)
    return {};
  // Both keys are present even for a draft without a conversation; the second one then holds an
  // invalid value.
  return QVariantMap{
      {QStringLiteral("userId"), m_selectedDirectContact->userId},
      {QStringLiteral("directConversationId"), optionalValue(m_selectedDirectContact->directConversationId)}};
}

void WorkspaceStore::setActiveWorkspace(const QString& workspace) {
  if (workspace != server && workspace != friends) {
    qWarning().noquote() << "[app] unknown workspace ignored:" << workspace;
    return;
  }
  if (workspace == m_activeWorkspace)
    return;
  m_activeWorkspace = workspace;
  Q_EMIT activeWorkspaceChanged();
}

// The arguments are taken by value, so a caller can pass the store's own members. All three are
// written before the signal, so a slot never reads a half-changed selection.
void WorkspaceStore::setSelection(std::optional<QString> friendId, std::optional<QString> conversationId,
                                  std::optional<DirectContact> contact) {
  if (friendId == m_selectedFriendId && conversationId == m_selectedConversationId &&
      contact == m_selectedDirectContact)
    return;
  m_selectedFriendId = std::move(friendId);
  m_selectedConversationId = std::move(conversationId);
  m_selectedDirectContact = std::move(contact);
  Q_EMIT selectionChanged();
}

void WorkspaceStore::setSelectedFriendId(const std::optional<QString>& id) {
  setSelection(id, std::nullopt, std::nullopt);
}

void WorkspaceStore::setSelectedConversationId(const std::optional<QString>& id) {
  setSelection(std::nullopt, id, std::nullopt);
}

void WorkspaceStore::setSelectedDirectContact(const std::optional<DirectContact>& contact) {
  setSelection(std::nullopt, std::nullopt, contact);
}

void WorkspaceStore::updateSelectedDirectConversationId(const QString& userId,
                                                        const QString& conversationId) {
  if (!m_selectedDirectContact || m_selectedDirectContact->userId != userId)
    return;
  // Changed in a copy: an edit of the member itself would make setSelection compare the contact
  // with itself and find it equal.
  DirectContact contact = *m_selectedDirectContact;
  contact.directConversationId = conversationId;
  // The drafted contact stays beside the selected conversation, which is what the draft became.
  setSelection(m_selectedFriendId, conversationId, contact);
}

void WorkspaceStore::reset() {
  // The workspace signal goes out first, so its slots still read the old selection.
  setActiveWorkspace(server);
  setSelection(std::nullopt, std::nullopt, std::nullopt);
}

} // namespace murmela
