#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QVariant>

#include <optional>

namespace murmela {

// A user for whom a direct conversation is being drafted; the id is set once the conversation exists.
struct DirectContact {
  QString userId;
  std::optional<QString> directConversationId;
  bool operator==(const DirectContact&) const = default;
};

// Where the user is: the home space or a server, and what is selected in the home space. In memory
// only; every start begins from the defaults.
class WorkspaceStore : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
  Q_PROPERTY(
      QString activeWorkspace READ activeWorkspace WRITE setActiveWorkspace NOTIFY activeWorkspaceChanged)
  Q_PROPERTY(QVariant selectedFriendId READ selectedFriendIdValue NOTIFY selectionChanged)
  Q_PROPERTY(QVariant selectedConversationId READ selectedConversationIdValue NOTIFY selectionChanged)
  Q_PROPERTY(QVariant selectedDirectContact READ selectedDirectContactValue NOTIFY selectionChanged)
public:
  static inline const QString server = QStringLiteral("server");
  static inline const QString friends = QStringLiteral("friends");

  // No default constructor: QML would build its own instance instead of calling create().
  explicit WorkspaceStore(QObject* parent);
  static WorkspaceStore* create(QQmlEngine* qml, QJSEngine* js);

  QString activeWorkspace() const { return m_activeWorkspace; }
  bool isHome() const { return m_activeWorkspace == friends; }
  const std::optional<QString>& selectedFriendId() const { return m_selectedFriendId; }
  const std::optional<QString>& selectedConversationId() const { return m_selectedConversationId; }
  const std::optional<DirectContact>& selectedDirectContact() const { return m_selectedDirectContact; }

  QVariant selectedFriendIdValue() const;
  QVariant selectedConversationIdValue() const;
  QVariant selectedDirectContactValue() const;

  // Only "server" and "friends" are accepted.
  Q_INVOKABLE void setActiveWorkspace(const QString& workspace);
  // Each selection clears the other two.
  void setSelectedFriendId(const std::optional<QString>& id);
  void setSelectedConversationId(const std::optional<QString>& id);
  void setSelectedDirectContact(const std::optional<DirectContact>& contact);
  Q_INVOKABLE void selectFriend(const QString& id) { setSelectedFriendId(nonEmpty(id)); }
  Q_INVOKABLE void selectConversation(const QString& id) { setSelectedConversationId(nonEmpty(id)); }
  // When the drafted contact is that user, the new conversation becomes the selection and the contact's id.
  void updateSelectedDirectConversationId(const QString& userId, const QString& conversationId);
  void reset();

Q_SIGNALS:
  void activeWorkspaceChanged();
  void selectionChanged();

private:
  static std::optional<QString> nonEmpty(const QString& id) {
    return id.isEmpty() ? std::nullopt : std::optional<QString>(id);
  }
  void setSelection(std::optional<QString> friendId, std::optional<QString> conversationId,
                    std::optional<DirectContact> contact);

  QString m_activeWorkspace = server;
  std::optional<QString> m_selectedFriendId;
  std::optional<QString> m_selectedConversationId;
  std::optional<DirectContact> m_selectedDirectContact;
};

} // namespace murmela
