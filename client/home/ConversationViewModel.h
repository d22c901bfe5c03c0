#pragma once

#include "ConversationInEffect.h"
#include "core/ContextBound.h"
#include "core/api/ApiCall.h"
#include "core/api/SocialRecords.h"
#include "core/state/ConversationStore.h"

#include <QObject>
#include <QQmlEngine>
#include <QVariantList>

namespace murmela {

struct VoiceParticipant;

// The centre of the home space: which conversation is open (and the loads, hub group and read marks
// that go with opening it), its header, its pages of messages, its voice call and the owner's changes
// (adding people, renaming). Everything shown is derived from the stores on each change.
class ConversationViewModel : public ContextBound {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString conversationId READ conversationId NOTIFY conversationChanged)
  Q_PROPERTY(murmela::ConversationMessages* page READ page NOTIFY conversationChanged)
  Q_PROPERTY(QString currentUserId READ currentUserId NOTIFY changed)
  Q_PROPERTY(bool hasSelection READ hasSelection NOTIFY changed)
  Q_PROPERTY(bool hasSummary READ hasSummary NOTIFY changed)
  Q_PROPERTY(bool isGroup READ isGroup NOTIFY changed)
  Q_PROPERTY(bool isDraft READ isDraft NOTIFY changed)
  Q_PROPERTY(QString title READ title NOTIFY changed)
  Q_PROPERTY(QString kicker READ kicker NOTIFY changed)
  Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
  Q_PROPERTY(QString avatarText READ avatarText NOTIFY changed)
  Q_PROPERTY(QString avatarUrl READ avatarUrl NOTIFY changed)
  // The chips: type (empty without a summary), people in voice (empty at 0), last message (empty without).
  Q_PROPERTY(QString typeChip READ typeChip NOTIFY changed)
  Q_PROPERTY(QString voiceChip READ voiceChip NOTIFY changed)
  Q_PROPERTY(QString lastMessageChip READ lastMessageChip NOTIFY changed)
  Q_PROPERTY(bool inVoice READ inVoice NOTIFY changed)
  Q_PROPERTY(bool voiceConnecting READ voiceConnecting NOTIFY changed)
  Q_PROPERTY(QString callLabel READ callLabel NOTIFY changed)
  Q_PROPERTY(QString joinLeaveLabel READ joinLeaveLabel NOTIFY changed)
  Q_PROPERTY(bool canAddPeople READ canAddPeople NOTIFY changed)
  Q_PROPERTY(bool canRename READ canRename NOTIFY changed)
  Q_PROPERTY(QString summaryLine READ summaryLine NOTIFY changed)
  // [{userId, label}] with " / owner" for the owner.
  Q_PROPERTY(QVariantList memberPills READ memberPills NOTIFY changed)
  Q_PROPERTY(QString draftServerLabel READ draftServerLabel NOTIFY changed)
  // [{userId, label}] with " / muted" for muted people.
  Q_PROPERTY(QVariantList voicePills READ voicePills NOTIFY changed)
  Q_PROPERTY(bool fullyLoaded READ fullyLoaded NOTIFY changed)
  Q_PROPERTY(bool loading READ loading NOTIFY changed)
  Q_PROPERTY(bool hasMore READ hasMore NOTIFY changed)
  Q_PROPERTY(QString introLine READ introLine NOTIFY changed)
  Q_PROPERTY(QString leadText READ leadText NOTIFY changed)
  Q_PROPERTY(QString typingText READ typingText NOTIFY typingChanged)
  // Adding people: the friends who are not members, and the dialog's texts.
  Q_PROPERTY(QStringList addPeopleOfferedIds READ addPeopleOfferedIds NOTIFY changed)
  Q_PROPERTY(QString addPeopleTitle READ addPeopleTitle NOTIFY changed)
  Q_PROPERTY(QString addPeopleDescription READ addPeopleDescription NOTIFY changed)
  Q_PROPERTY(QString addPeopleConfirmLabel READ addPeopleConfirmLabel NOTIFY changed)
  Q_PROPERTY(QString addPeopleInitialName READ addPeopleInitialName NOTIFY changed)
  Q_PROPERTY(bool addingPeople READ addingPeople NOTIFY busyChanged)
  Q_PROPERTY(QString renameInitialName READ renameInitialName NOTIFY changed)
  Q_PROPERTY(bool renaming READ renaming NOTIFY busyChanged)
  // Colours for the rendered message text: link, broadcast, broadcastSurface.
  Q_PROPERTY(QVariantMap contentColors READ contentColors WRITE setContentColors NOTIFY contentColorsChanged)
public:
  explicit ConversationViewModel(QObject* parent = nullptr);
  ~ConversationViewModel() override;

  QString conversationId() const { return m_openId; }
  ConversationMessages* page() const;
  QString currentUserId() const { return m_state.currentUserId; }
  bool hasSelection() const { return m_state.hasSelection(); }
  bool hasSummary() const { return m_state.summary.has_value(); }
  bool isGroup() const { return m_state.group(); }
  bool isDraft() const { return !m_state.summary && m_state.draft.has_value(); }
  QString title() const;
  QString kicker() const;
  QString subtitle() const;
  QString avatarText() const;
  QString avatarUrl() const;
  QString typeChip() const;
  QString voiceChip() const;
  QString lastMessageChip() const;
  bool inVoice() const;
  bool voiceConnecting() const;
  QString callLabel() const;
  QString joinLeaveLabel() const;
  bool canAddPeople() const;
  bool canRename() const;
  QString summaryLine() const;
  QVariantList memberPills() const;
  QString draftServerLabel() const;
  QVariantList voicePills() const;
  bool fullyLoaded() const;
  bool loading() const;
  bool hasMore() const;
  QString introLine() const;
  QString leadText() const;
  QString typingText() const;
  QStringList addPeopleOfferedIds() const;
  QString addPeopleTitle() const;
  QString addPeopleDescription() const;
  QString addPeopleConfirmLabel() const;
  QString addPeopleInitialName() const;
  bool addingPeople() const { return m_addingPeople; }
  QString renameInitialName() const;
  bool renaming() const { return m_renaming; }
  QVariantMap contentColors() const { return m_contentColors; }
  void setContentColors(const QVariantMap& colors);

  // The conversation's older page; false when nothing was asked for (loading, nothing older, no cursor).
  Q_INVOKABLE bool loadOlder();
  Q_INVOKABLE void joinVoice();
  Q_INVOKABLE void leaveVoice();
  Q_INVOKABLE void call();
  // The chosen friends, and a name when it is not blank; the resulting summary is selected.
  ApiCall<ConversationSummary> addPeopleTo(const QStringList& userIds, const QString& name);
  Q_INVOKABLE void addPeople(const QStringList& userIds, const QString& name) { addPeopleTo(userIds, name); }
  // The group's new name, trimmed; a blank one is refused without a request.
  ApiCall<ConversationSummary> renameTo(const QString& name);
  Q_INVOKABLE void rename(const QString& name) { renameTo(name); }

  // Message rows.
  Q_INVOKABLE QString contentHtml(const QString& content) const;
  // The reply line's text: deleted, a server invite, else the collapsed content cut to 72 characters.
  Q_INVOKABLE QString replyText(const QVariant& replyTo) const;
  // The code of a server invite message, else empty.
  Q_INVOKABLE QString inviteCodeOf(const QString& content) const;
  Q_INVOKABLE QString timeText(const QString& iso) const;
  Q_INVOKABLE QString displayHost(const QString& url) const;
  Q_INVOKABLE void openLink(const QString& url, const QString& title = {});

Q_SIGNALS:
  void conversationChanged();
  void changed();
  void typingChanged();
  void busyChanged();
  void contentColorsChanged();
  // An older page was put in front (the list keeps its top message in place), or could not be read.
  void olderLoaded(bool ok);
  // The add-people dialog's outcome: closed on success, kept open on failure.
  void addPeopleFinished(bool ok);
  void renameFinished(bool ok);

private:
  void contextAttached() override;
  void refresh();
  void open(const QString& id);
  void leaveHubGroup();
  QList<VoiceParticipant> voiceParticipants() const;
  QString tr(const QString& key, const QVariantMap& params = {}) const;

  home::ConversationInEffect m_state;
  QString m_openId;
  quint64 m_generation = 0;
  bool m_addingPeople = false;
  bool m_renaming = false;
  QVariantMap m_contentColors;
};

} // namespace murmela
