#pragma once

#include "core/state/KeyedListModel.h"

#include <optional>

namespace murmela::home {

// One row of the conversation inbox: a conversation, or the direct message being drafted.
struct InboxEntry {
  QString key; // the conversation id, or "draft:" and the contact's user id
  bool draft = false;
  QString conversationId; // empty for the draft
  QString title;
  QString avatarLetters; // "GR" for groups, else the title's first letter
  std::optional<QString> avatarUrl;
  QString time;
  QString kindLabel; // group / direct message, or "new direct message" for the draft
  int voiceCount = 0;
  QString voiceLabel; // "In voice {count}", empty when nobody is in the call
  int unread = 0;
  QString preview; // the last message, or the draft contact's shared servers
  bool group = false;
  bool selected = false;
};

// The inbox rows. Changes arrive as row operations, so typing in the search moves only the rows that
// appear or disappear.
class ConversationInboxModel : public KeyedListModel<InboxEntry> {
public:
  explicit ConversationInboxModel(QObject* parent = nullptr);
};

} // namespace murmela::home
