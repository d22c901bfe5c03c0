#pragma once

#include "core/api/ApiCall.h"

#include <QEventLoop>
#include <QPointer>
#include <QTimer>

namespace murmela::testing {

// Runs the event loop until the call ends (or the time is up); true when it ended.
template <typename T> bool await(const ApiCall<T>& call, int timeoutMs = 15000) {
  if (call.isFinished())
    return true;
  QEventLoop loop;
  QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
  QPointer<QEventLoop> guard(&loop);
  call.onEnded([guard](bool) {
    if (guard)
      guard->quit();
  });
  loop.exec();
  return call.isFinished();
}

// A JSON Web Token whose payload is the given JSON; header and signature are placeholders.
inline QString fakeToken(const QByteArray& payloadJson) {
  return QStringLiteral("eyJhbGciOiJIUzI1NiJ9.") +
         QString::fromLatin1(
             payloadJson.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals)) +
         QStringLiteral(".signature");
}

} // namespace murmela::testing
