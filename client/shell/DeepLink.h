#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace murmela {

// What a "murmela:" link carries: a sign-in handoff code and an invite code, each trimmed and non-empty.
struct DeepLinkCodes {
  std::optional<QString> handoffCode;
  std::optional<QString> inviteCode;

  bool isEmpty() const { return !handoffCode && !inviteCode; }
  bool operator==(const DeepLinkCodes&) const = default;
};

// "murmela://auth?code=H&invite=I" and "murmela://invite/CODE"; any other link gives neither code.
DeepLinkCodes parseDeepLink(const QString& link);
// The codes of the first link that yields any.
DeepLinkCodes parseDeepLinks(const QStringList& links);

} // namespace murmela
