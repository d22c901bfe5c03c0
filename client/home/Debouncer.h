#pragma once

#include <QObject>
#include <QTimer>

namespace murmela::home {

// Calls back once, a delay after the last request for it. Virtual so a test can stand in for the
// clock and fire it when it chooses.
class Debouncer : public QObject {
  Q_OBJECT
public:
  explicit Debouncer(QObject* parent = nullptr);

  // (Re)starts the wait: `due` comes `ms` after the last call.
  virtual void schedule(int ms);
  virtual void cancel();
  virtual bool pending() const;

Q_SIGNALS:
  void due();

private:
  QTimer m_timer;
};

} // namespace murmela::home
