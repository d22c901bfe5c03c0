/*
 * Works out an invite's state, its text key and a server's initials purely from the values passed
 * in.
 */
#include "InviteStatus.h"

#include <QRegularExpression>

namespace murmela::home {

InviteState inviteState(const InvitePreview& invite, const QDateTime& now) {
  if (invite.expiresAt) {
    const QDateTime expiry = QDateTime::fromString(*invite.expiresAt, Qt::ISODateWithMs);
    // A text that does not parse never counts as expired, but the invite still ranks as Temporary
    // below its use limit. Expiry comes first, so an invite past both limits is Expired.
    if (expiry.isValid() && expiry <= now)
      return InviteState::Expired;
  }
  if (invite.maxUses && invite.useCount >= *invite.maxUses)
    return InviteState::Exhausted;
  return invite.expiresAt ? InviteState::Temporary : InviteState::Permanent;
}

QString inviteStatusKey(InviteState state) {
  switch (state) {
  case InviteState::Expired:
    return QStringLiteral("social.inviteCard.expired");
  case InviteState::Exhausted:
    return QStringLiteral("social.inviteCard.maxUsesReached");
  case InviteState::Temporary:
    return QStringLiteral("social.inviteCard.temporary");
  case InviteState::Permanent:
    break;
  }
  return QStringLiteral("social.inviteCard.permanent");
}

QString serverInitials(const QString& name) {
  static const QRegularExpression spaces(QStringLiteral("\\s+"));
  const QStringList words = name.split(spaces, Qt::SkipEmptyParts);
  QString out;
  for (qsizetype i = 0; i < words.size() && i < 2; ++i)
    out += words[i].left(words[i].at(0).isHighSurrogate() ? 2 : 1);
  return out.toUpper();
}

} // namespace murmela::home
