#pragma once

#include "DraftText.h"
#include "core/api/ServerRecords.h"
#include "i18n/Language.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace murmela::composer {

struct Suggestion {
  QString id;
  MentionType type = MentionType::User;
  QString label;
  QString secondaryLabel;
  QString avatarUrl;
  QString color;
  QString status;      // users
  QStringList roleIds; // users
};

struct SuggestionSection {
  QString key; // "users" or "roles"
  QList<Suggestion> items;
};

struct SuggestionInputs {
  QList<Member> members;
  QList<Role> roles;
  QString selfId;
  Language language = Language::En;
  QString roleTypeLabel; // the secondary label of a role item
};

// Users (only for a non-empty query) then roles; empty sections are left out.
QList<SuggestionSection> buildMentionSuggestions(const QString& query, const SuggestionInputs& inputs);

// A member's label: the nickname when set, else the display name.
QString memberLabel(const Member& member);
// The member's name colour: the colour of their highest role that has one.
QString memberColor(const Member& member, const QList<Role>& roles);

} // namespace murmela::composer
