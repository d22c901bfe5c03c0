#pragma once

#include "DraftText.h"
#include "MentionSuggestions.h"
#include "SlashCommands.h"
#include "core/ContextBound.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QVariant>

namespace murmela {

class ClientContext;

// The draft behind a message field: its text with the mention ranges, the mention suggestions for the
// "@" before the caret and, where enabled, the slash-command suggestions. Used by the channel composer
// and the editor of own messages; the field reports edits and caret moves, and takes back the text and
// caret this model sets (`replaceText`).
class DraftEditor : public ContextBound {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString serverId READ serverId WRITE setServerId NOTIFY serverIdChanged)
  Q_PROPERTY(bool slashCommands READ slashCommands WRITE setSlashCommands NOTIFY slashCommandsChanged)
  Q_PROPERTY(QString text READ text NOTIFY textChanged)
  Q_PROPERTY(int caret READ caret NOTIFY caretChanged)
  Q_PROPERTY(QVariantList suggestions READ suggestions NOTIFY suggestionsChanged)
  Q_PROPERTY(int activeIndex READ activeIndex NOTIFY activeIndexChanged)
  Q_PROPERTY(QVariantList commandSuggestions READ commandSuggestions NOTIFY commandSuggestionsChanged)
  Q_PROPERTY(int activeCommandIndex READ activeCommandIndex NOTIFY activeCommandIndexChanged)
  Q_PROPERTY(QVariantMap resolvedCommand READ resolvedCommandValue NOTIFY commandChanged)
  Q_PROPERTY(bool slashDraft READ isSlashDraft NOTIFY textChanged)
public:
  enum KeyResult { Ignored, Handled, Submit, Cancel };
  Q_ENUM(KeyResult)

  explicit DraftEditor(QObject* parent = nullptr);

  QString serverId() const { return m_serverId; }
  void setServerId(const QString& serverId);
  bool slashCommands() const { return m_slashCommands; }
  void setSlashCommands(bool on);
  QString text() const { return m_draft.text; }
  const composer::Draft& draft() const { return m_draft; }
  int caret() const { return m_caret; }
  QVariantList suggestions() const { return m_suggestionItems; }
  int activeIndex() const { return m_activeIndex; }
  QVariantList commandSuggestions() const;
  int activeCommandIndex() const { return m_activeCommand; }
  QVariantMap resolvedCommandValue() const;
  std::optional<Command> resolvedCommand() const;
  bool isSlashDraft() const;
  composer::SlashDraft slash() const { return composer::parseSlashDraft(m_draft.text); }
  QList<Command> commands() const;

  // The field's text changed (typing, paste, cut, or set by the program) with its selection start
  // (-1 when it has none).
  Q_INVOKABLE void edit(const QString& text, int selectionStart);
  Q_INVOKABLE void moveCaret(int caret);
  // Starts again from stored content; the caret goes to the end.
  Q_INVOKABLE void reset(const QString& content = {});
  Q_INVOKABLE QString encodedText() const { return composer::encodeDraft(m_draft); }
  // Qt key and modifiers of a key press in the field.
  Q_INVOKABLE int handleKey(int key, int modifiers);
  Q_INVOKABLE void applySuggestion(int index);
  Q_INVOKABLE void applyCommandSuggestion(int index);
  Q_INVOKABLE void hideSuggestions();
  void forgetCommand();
  QString chosenCommandId() const { return m_chosenCommandId; }

Q_SIGNALS:
  void serverIdChanged();
  void slashCommandsChanged();
  void textChanged();
  void caretChanged();
  void suggestionsChanged();
  void activeIndexChanged();
  void commandSuggestionsChanged();
  void activeCommandIndexChanged();
  void commandChanged();
  // The model changed the text itself: the field takes this text and caret.
  void replaceText(const QString& text, int caret);
  // The user changed the text (not a reset).
  void edited();

private:
  void refreshSuggestions();
  void setActive(int index);
  void setActiveCommand(int index);
  void setCaret(int caret);
  void refreshCommand();
  composer::SuggestionInputs inputs() const;
  void contextAttached() override;

  QString m_serverId;
  bool m_slashCommands = false;
  composer::Draft m_draft;
  int m_caret = -1;
  bool m_escaped = false;
  QList<composer::Suggestion> m_flat;
  QVariantList m_suggestionItems;
  int m_activeIndex = 0;
  std::optional<composer::MentionTrigger> m_trigger;
  QList<Command> m_commandMatches;
  std::optional<composer::CommandWord> m_commandWord;
  int m_activeCommand = 0;
  QString m_chosenCommandId;
  QString m_resolvedId;
};

} // namespace murmela
