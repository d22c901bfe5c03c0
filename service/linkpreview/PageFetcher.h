#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QUrl>

#include <functional>

class QTcpSocket;

namespace murmela::service {

// Fetches the start of one web page for a link preview. Every hop (the URL and each redirect) is
// resolved first and only a public address is connected to, by address, so a name cannot re-resolve
// to an inside address in between; origins listed as trusted skip the address check. The whole fetch
// has one deadline and reads at most `maxBytes` of the body.
class PageFetcher : public QObject {
  Q_OBJECT
public:
  enum class Failure { None, InvalidUrl, ForbiddenAddress, Timeout, FetchFailed, NotHtml };
  struct Result {
    Failure failure = Failure::None;
    QUrl finalUrl;
    QByteArray body;
  };
  // Called for a hop before any network use; may answer it itself (the service's own pages).
  using LocalPage = std::function<std::optional<QByteArray>(const QUrl&)>;

  PageFetcher(int timeoutMs, qint64 maxBytes, QStringList trustedOrigins, LocalPage localPage,
              QObject* parent = nullptr);
  void fetch(const QUrl& url, std::function<void(const Result&)> done);

  static bool acceptableUrl(const QUrl& url);

private:
  void hop(const QUrl& url);
  void connectTo(const QUrl& url, const QHostAddress& address);
  void onData();
  void onClosed();
  void finish(Failure failure);
  bool headersComplete();

  int m_timeoutMs;
  qint64 m_maxBytes;
  QStringList m_trusted;
  LocalPage m_localPage;
  std::function<void(const Result&)> m_done;
  QTimer m_deadline;
  QPointer<QTcpSocket> m_socket;
  QUrl m_url;
  QByteArray m_buffer;
  int m_redirects = 0;
  int m_lookupId = -1;
  bool m_finished = false;
  // Parsed response head
  bool m_haveHead = false;
  int m_status = 0;
  QByteArray m_contentType;
  QByteArray m_location;
  bool m_chunked = false;
  QByteArray m_body;
};

} // namespace murmela::service
