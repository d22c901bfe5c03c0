#pragma once

#include <QString>

#include <optional>
#include <utility>

namespace murmela::voice {

// A value or the one message saying why there is none. Plain data, so it can cross threads.
template <typename T> class DenoiseResult {
public:
  static DenoiseResult success(T value) {
    DenoiseResult result;
    result.m_value.emplace(std::move(value));
    return result;
  }
  static DenoiseResult failure(QString error) {
    DenoiseResult result;
    result.m_error = std::move(error);
    return result;
  }

  bool ok() const { return m_value.has_value(); }
  explicit operator bool() const { return ok(); }
  T& value() { return *m_value; }
  const T& value() const { return *m_value; }
  const QString& error() const { return m_error; }

private:
  std::optional<T> m_value;
  QString m_error;
};

} // namespace murmela::voice
