#pragma once

#include "core/ClientContext.h"
#include "core/ContextBound.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QStringList>

#include <optional>

namespace murmela {

class ClientContext;

namespace composer {

// The durations offered, in hours; none means no deadline.
QList<std::optional<int>> pollDurations();
// A poll can be sent with a question, at least two non-blank options and no two equal ignoring case.
bool pollIsValid(const QString& question, const QStringList& options);

} // namespace composer

// The poll dialog's form: question, 2 to 8 options, multiple choice and duration; sending posts a
// message with empty content and the poll.
class PollComposerViewModel : public ContextBound {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString channelId READ channelId WRITE setChannelId NOTIFY changed)
  Q_PROPERTY(QString question READ question WRITE setQuestion NOTIFY changed)
  Q_PROPERTY(QStringList options READ options NOTIFY optionsChanged)
  Q_PROPERTY(bool multipleChoice READ multipleChoice WRITE setMultipleChoice NOTIFY changed)
  Q_PROPERTY(int durationIndex READ durationIndex WRITE setDurationIndex NOTIFY changed)
  Q_PROPERTY(bool canCreate READ canCreate NOTIFY changed)
  Q_PROPERTY(bool creating READ creating NOTIFY changed)
public:
  explicit PollComposerViewModel(QObject* parent = nullptr);

  QString channelId() const { return m_channelId; }
  void setChannelId(const QString& id);
  QString question() const { return m_question; }
  void setQuestion(const QString& question);
  QStringList options() const { return m_options; }
  bool multipleChoice() const { return m_multipleChoice; }
  void setMultipleChoice(bool on);
  int durationIndex() const { return m_durationIndex; }
  void setDurationIndex(int index);
  bool canCreate() const;
  bool creating() const { return m_creating; }

  Q_INVOKABLE void setOption(int index, const QString& text);
  Q_INVOKABLE void addOption();
  Q_INVOKABLE void removeOption(int index);
  Q_INVOKABLE void reset();
  Q_INVOKABLE void create();

Q_SIGNALS:
  void changed();
  void optionsChanged();
  void created();

private:
  QString m_channelId;
  QString m_question;
  QStringList m_options{QString(), QString()};
  bool m_multipleChoice = false;
  int m_durationIndex = 4; // one day
  bool m_creating = false;
};

} // namespace murmela
