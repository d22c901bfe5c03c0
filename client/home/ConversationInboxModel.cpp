#include "ConversationInboxModel.h"

namespace murmela::home {

ConversationInboxModel::ConversationInboxModel(QObject* parent) :
    KeyedListModel<InboxEntry>([](const InboxEntry& e) { return e.key; }, parent) {
  addRole("key", &InboxEntry::key);
  addRole("draft", &InboxEntry::draft);
  addRole("conversationId", &InboxEntry::conversationId);
  addRole("title", &InboxEntry::title);
  addRole("avatarLetters", &InboxEntry::avatarLetters);
  addRole("avatarUrl", [](const InboxEntry& e) { return QVariant(e.avatarUrl.value_or(QString())); });
  addRole("time", &InboxEntry::time);
  addRole("kindLabel", &InboxEntry::kindLabel);
  addRole("voiceCount", &InboxEntry::voiceCount);
  addRole("voiceLabel", &InboxEntry::voiceLabel);
  addRole("unread", &InboxEntry::unread);
  addRole("preview", &InboxEntry::preview);
  addRole("group", &InboxEntry::group);
  addRole("selected", &InboxEntry::selected);
}

} // namespace murmela::home
