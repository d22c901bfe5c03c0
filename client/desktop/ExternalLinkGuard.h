#pragma once

#include "core/api/ApiCall.h"

#include <QObject>
#include <QQmlEngine>

namespace murmela {

class ExternalLinkStore;
class HostBridge;
class Localization;
class ToastStore;

// Links never leave the application unasked: a request puts the link before the user, and only the
// dialog's Open hands it to the default browser (through the host's "open_external_url" when there is a
// host, else through the system's URL handling).
class ExternalLinkGuard : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
  Q_PROPERTY(bool opening READ opening NOTIFY openingChanged)
public:
  struct Deps {
    HostBridge* host = nullptr; // null: no desktop host
    ExternalLinkStore* store = nullptr;
    ToastStore* toasts = nullptr;
    Localization* localization = nullptr;
  };
  ExternalLinkGuard(Deps deps, QObject* parent);
  static ExternalLinkGuard* create(QQmlEngine* qml, QJSEngine* js);

  // Asks for confirmation of a web link (a message link or a link preview card); other links are ignored.
  Q_INVOKABLE void requestExternalLink(const QString& url, const QString& title = {});
  // Opens a web link in the default browser; fails for any other link or when it cannot be opened.
  ApiCall<NoContent> openExternalLink(const QString& url);

  // The dialog's buttons: Open runs the pending link; dismissing (Cancel, Escape, the backdrop) clears
  // it, except while an open is running.
  bool opening() const { return m_opening; }
  Q_INVOKABLE void openPendingLink();
  Q_INVOKABLE void dismiss();

Q_SIGNALS:
  void openingChanged();

private:
  void setOpening(bool opening);
  ApiCall<NoContent> openThroughHost(const QString& url);

  Deps m_deps;
  bool m_opening = false;
};

} // namespace murmela
