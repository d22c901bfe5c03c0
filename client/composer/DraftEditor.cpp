/*
 * Holds a message while it is written, as text plus mention ranges, and derives from text and
 * caret which suggestions to show and which slash command is meant. Changes from the field come in
 * through edit() and moveCaret(); a loaded draft or an accepted suggestion goes back out through
 * replaceText. The draft and the caret are updated before the signals go out, and
 * refreshSuggestions() then rebuilds the lists from that state. Keys are offered to an open list
 * first and count as submit only when no list takes them.
 */
#include "DraftEditor.h"

#include "core/ClientContext.h"
#include "core/session/AuthStore.h"
#include "core/state/ServerStore.h"
#include "i18n/Localization.h"

namespace murmela {

using namespace composer;

namespace {

QString typeName(MentionType type) {
  return type == MentionType::Role ? QStringLiteral("role") : QStringLiteral("user");
}

// The optional avatar becomes an empty string. The badge is the first letter of the name in upper
// case, so "poll" gives "P".
QVariantMap commandValue(const Command& command) {
  return {{"id", command.id},
          {"name", command.name},
          {"description", command.description},
          {"botDisplayName", command.botDisplayName},
          {"botAvatarUrl", command.botAvatarUrl.value_or(QString())},
          {"badge", command.name.left(1).toUpper()},
          {"syntax", commandSyntax(command)}};
}

} // namespace

DraftEditor::DraftEditor(QObject* parent) : ContextBound(parent) {}

void DraftEditor::contextAttached() {
  ServerStore* servers = context()->servers();
  // The store signals carry the id of the server that changed; other servers leave the lists
  // alone.
  const auto refreshFor = [this](const QString& serverId) {
    if (serverId == m_serverId)
      refreshSuggestions();
  };
  connect(servers, &ServerStore::membersChanged, this, refreshFor);
  connect(servers, &ServerStore::rolesChanged, this, refreshFor);
  // A changed command list can also alter what the name already typed resolves to, so the command
  // is resolved again too.
  connect(servers, &ServerStore::commandsChanged, this, [this, refreshFor](const QString& serverId) {
    refreshFor(serverId);
    if (serverId == m_serverId)
      refreshCommand();
  });
}

// The text stays as it is, but its suggestions and command are worked out again. A command picked
// on the previous server is dropped in refreshCommand() unless the new server lists the same id.
void DraftEditor::setServerId(const QString& serverId) {
  if (serverId == m_serverId)
    return;
  m_serverId = serverId;
  Q_EMIT serverIdChanged();
  refreshSuggestions();
  refreshCommand();
}

void DraftEditor::setSlashCommands(bool on) {
  if (on == m_slashCommands)
    return;
  m_slashCommands = on;
  Q_EMIT slashCommandsChanged();
  refreshSuggestions();
  refreshCommand();
}

// Without a context everything stays at its default. Without a server only the members and roles
// are missing; the user's own id, the language and the role label are still filled in.
SuggestionInputs DraftEditor::inputs() const {
  SuggestionInputs in;
  if (!context())
    return in;
  if (!m_serverId.isEmpty()) {
    in.members = context()->servers()->members(m_serverId);
    in.roles = context()->servers()->roles(m_serverId);
  }
  in.selfId = context()->authStore()->currentUserId().value_or(QString());
  in.language = context()->localization()->currentLanguage();
  in.roleTypeLabel = context()->localization()->translate(QStringLiteral("mentions.roleTypeLabel"));
  return in;
}

QList<Command> DraftEditor::commands() const {
  if (!context() || m_serverId.isEmpty())
    return {};
  return context()->servers()->commands(m_serverId);
}

void DraftEditor::setCaret(int caret) {
  if (caret == m_caret)
    return;
  m_caret = caret;
  Q_EMIT caretChanged();
}

void DraftEditor::edit(const QString& text, int selectionStart) {
  // A negative position means the end of the text, and one past the end is cut back to it: for
  // "hi", both -1 and 5 give 2.
  const int caret = selectionStart < 0 ? int(text.size()) : std::min<int>(selectionStart, int(text.size()));
  // Text that equals the draft, such as the field reporting back what replaceText gave it, is only
  // a caret move. Neither textChanged nor edited is emitted for it.
  if (text == m_draft.text) {
    moveCaret(caret);
    return;
  }
  // The ranges are adjusted by comparing old and new text, so this has to happen before the
  // draft's text is overwritten.
  m_draft.ranges = adjustRanges(m_draft.text, text, m_draft.ranges);
  m_draft.text = text;
  // Typing lifts an earlier Escape, so suggestions may appear again.
  m_escaped = false;
  setCaret(caret);
  Q_EMIT textChanged();
  Q_EMIT edited();
  refreshSuggestions();
  setActive(0);
  setActiveCommand(0);
  refreshCommand();
}

void DraftEditor::moveCaret(int caret) {
  // Returning early keeps the lists hidden after Escape until the caret really moves or the text
  // changes.
  if (caret == m_caret)
    return;
  m_escaped = false;
  setCaret(caret);
  refreshSuggestions();
}

// Replaces the whole draft with decoded content and puts the caret at its end. It does not emit
// edited, so listeners can tell a loaded draft from one the user changed.
void DraftEditor::reset(const QString& content) {
  const Localization* l10n = context() ? context()->localization() : nullptr;
  const QString userFallback = l10n ? l10n->translate(QStringLiteral("mentions.labelFallback")) : QString();
  const QString roleFallback = l10n ? l10n->translate(QStringLiteral("mentions.roleFallback")) : QString();
  const SuggestionInputs in = inputs();
  // Ids are matched without regard to case. An id that is not among the current members or roles
  // yields no label; the translated fallbacks are handed to decodeDraft alongside.
  const MentionLookup lookup = [&in](MentionType type, const QString& id) -> std::optional<QString> {
    if (type == MentionType::Role) {
      for (const Role& role : in.roles) {
        if (role.id.compare(id, Qt::CaseInsensitive) == 0)
          return role.name;
      }
      return std::nullopt;
    }
    for (const Member& member : in.members) {
      if (member.userId.compare(id, Qt::CaseInsensitive) == 0)
        return memberLabel(member);
    }
    return std::nullopt;
  };
  m_draft = decodeDraft(content, lookup, userFallback, roleFallback);
  m_escaped = false;
  m_chosenCommandId.clear();
  setCaret(int(m_draft.text.size()));
  Q_EMIT textChanged();
  Q_EMIT replaceText(m_draft.text, m_caret);
  refreshSuggestions();
  setActive(0);
  refreshCommand();
}

// Rebuilds both lists from text and caret. They are emptied first, so an Escape in force leaves
// nothing to show. Commands come first and a mention is looked for only when no command matches,
// so at most one of the two lists has entries.
void DraftEditor::refreshSuggestions() {
  m_trigger.reset();
  m_flat.clear();
  m_suggestionItems.clear();
  m_commandWord.reset();
  m_commandMatches.clear();
  if (!m_escaped && m_caret >= 0) {
    if (m_slashCommands && parseSlashDraft(m_draft.text).isSlash) {
      m_commandWord = commandWordAt(m_draft.text, m_caret);
      if (m_commandWord) {
        const Language language = context() ? context()->localization()->currentLanguage() : Language::En;
        m_commandMatches = filterCommands(commands(), m_commandWord->query, language);
      }
    }
    if (m_commandMatches.isEmpty())
      m_trigger = findMentionTrigger(m_draft.text, m_caret);
  }
  if (m_trigger) {
    const Localization* l10n = context() ? context()->localization() : nullptr;
    for (const SuggestionSection& section : buildMentionSuggestions(m_trigger->query, inputs())) {
      bool first = true;
      for (const Suggestion& item : section.items) {
        // Only the first item of a section carries its title: two users and one role give a title,
        // an empty string and a title.
        const QString title = !first || !l10n ? QString()
                              : section.key == QLatin1String("users")
                                  ? l10n->translate(QStringLiteral("mentions.section.users"))
                                  : l10n->translate(QStringLiteral("mentions.section.roles"));
        first = false;
        m_suggestionItems.append(QVariantMap{{"id", item.id},
                                             {"type", typeName(item.type)},
                                             {"label", item.label},
                                             {"secondaryLabel", item.secondaryLabel},
                                             {"avatarUrl", item.avatarUrl},
                                             {"color", item.color},
                                             {"status", item.status},
                                             {"section", section.key},
                                             {"sectionTitle", title},
                                             {"index", int(m_flat.size())}});
        // Appended after its map is built, so the "index" above is the item's position in m_flat,
        // counted across sections.
        m_flat.append(item);
      }
    }
  }
  Q_EMIT suggestionsChanged();
  Q_EMIT commandSuggestionsChanged();
  // A shorter list pulls the selection back to its last entry: index 4 with three items left
  // becomes 2. An empty list gives 0.
  if (m_activeIndex >= m_flat.size())
    setActive(std::max<int>(0, int(m_flat.size()) - 1));
  if (m_activeCommand >= m_commandMatches.size())
    setActiveCommand(std::max<int>(0, int(m_commandMatches.size()) - 1));
}

void DraftEditor::setActive(int index) {
  if (index == m_activeIndex)
    return;
  m_activeIndex = index;
  Q_EMIT activeIndexChanged();
}

void DraftEditor::setActiveCommand(int index) {
  if (index == m_activeCommand)
    return;
  m_activeCommand = index;
  Q_EMIT activeCommandIndexChanged();
}

void DraftEditor::hideSuggestions() {
  // The flag alone hides nothing; the refresh reads it and leaves the lists empty.
  m_escaped = true;
  refreshSuggestions();
}

int DraftEditor::handleKey(int key, int modifiers) {
  const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
  const bool shift = modifiers & Qt::ShiftModifier;
  if (!m_commandMatches.isEmpty()) {
    const int count = int(m_commandMatches.size());
    if (key == Qt::Key_Down) {
      // Both directions wrap around. With three entries, Down from 2 gives 0, and Up from 0 gives
      // (0 - 1 + 3) % 3 = 2. Adding the count keeps the remainder from going negative.
      setActiveCommand((m_activeCommand + 1) % count);
      return Handled;
    }
    if (key == Qt::Key_Up) {
      setActiveCommand((m_activeCommand - 1 + count) % count);
      return Handled;
    }
    // Tested before the submit below, so Enter accepts the entry instead of sending while a list
    // is open, even with Shift held.
    if (enter || key == Qt::Key_Tab) {
      applyCommandSuggestion(m_activeCommand);
      return Handled;
    }
  }
  if (!m_flat.isEmpty()) {
    const int count = int(m_flat.size());
    if (key == Qt::Key_Down) {
      setActive((m_activeIndex + 1) % count);
      return Handled;
    }
    if (key == Qt::Key_Up) {
      setActive((m_activeIndex - 1 + count) % count);
      return Handled;
    }
    if (enter || key == Qt::Key_Tab) {
      applySuggestion(m_activeIndex);
      return Handled;
    }
  }
  if (key == Qt::Key_Escape) {
    const bool shown = !m_flat.isEmpty() || !m_commandMatches.isEmpty();
    if (shown)
      hideSuggestions();
    return Cancel;
  }
  // With no list open, Shift+Enter is no submit and ends up as Ignored.
  if (enter && !shift)
    return Submit;
  return Ignored;
}

void DraftEditor::applySuggestion(int index) {
  if (!m_trigger || index < 0 || index >= m_flat.size())
    return;
  // A copy, because refreshSuggestions() below empties the list it comes from.
  const Suggestion item = m_flat.at(index);
  // m_caret is still the position before the insertion here; the returned one follows the inserted
  // mention's text change.
  const int caret = applyMention(m_draft, *m_trigger, m_caret, {item.id, item.type, item.label, 0, 0});
  setCaret(caret);
  Q_EMIT textChanged();
  Q_EMIT replaceText(m_draft.text, caret);
  Q_EMIT edited();
  refreshSuggestions();
  setActive(0);
}

void DraftEditor::applyCommandSuggestion(int index) {
  if (!m_commandWord || index < 0 || index >= m_commandMatches.size())
    return;
  const Command command = m_commandMatches.at(index);
  // The command is applied to a copy, so that adjustRanges can still compare the old text with the
  // new one.
  QString text = m_draft.text;
  const int caret = applyCommand(text, *m_commandWord, command);
  m_draft.ranges = adjustRanges(m_draft.text, text, m_draft.ranges);
  m_draft.text = text;
  // Remembered because the name in the text cannot tell two commands of the same name apart. It
  // must be set before refreshCommand() resolves the draft.
  m_chosenCommandId = command.id;
  setCaret(caret);
  Q_EMIT textChanged();
  Q_EMIT replaceText(text, caret);
  Q_EMIT edited();
  refreshSuggestions();
  setActiveCommand(0);
  refreshCommand();
}

// Drops only the pick from the list. The text stays, and its name may still resolve to a command.
void DraftEditor::forgetCommand() {
  m_chosenCommandId.clear();
  refreshCommand();
}

// Looks at the text alone, whether or not slash commands are switched on.
bool DraftEditor::isSlashDraft() const {
  return parseSlashDraft(m_draft.text).isSlash;
}

std::optional<Command> DraftEditor::resolvedCommand() const {
  if (!m_slashCommands)
    return std::nullopt;
  const SlashDraft parsed = parseSlashDraft(m_draft.text);
  if (!parsed.isSlash)
    return std::nullopt;
  return resolveCommand(commands(), parsed.name, m_chosenCommandId);
}

void DraftEditor::refreshCommand() {
  // The choice from the list lasts only while the typed name still names it.
  if (!m_chosenCommandId.isEmpty()) {
    const SlashDraft parsed = parseSlashDraft(m_draft.text);
    bool same = false;
    // A chosen command that is no longer listed leaves same at false and is dropped as well.
    // Changing "/poll" to "/pol" also drops the choice, and typing the last letter again does not
    // bring it back.
    for (const Command& command : commands()) {
      if (command.id == m_chosenCommandId)
        same = parsed.isSlash && command.name.compare(parsed.name, Qt::CaseInsensitive) == 0;
    }
    if (!same)
      m_chosenCommandId.clear();
  }
  const auto resolved = resolvedCommand();
  const QString id = resolved ? resolved->id : QString();
  // Compared by id, so typing arguments after an unchanged command name emits nothing.
  if (id != m_resolvedId) {
    m_resolvedId = id;
    Q_EMIT commandChanged();
  }
}

QVariantList DraftEditor::commandSuggestions() const {
  QVariantList out;
  for (const Command& command : m_commandMatches)
    out.append(commandValue(command));
  return out;
}

// An empty map means that no command resolves.
QVariantMap DraftEditor::resolvedCommandValue() const {
  const auto resolved = resolvedCommand();
  return resolved ? commandValue(*resolved) : QVariantMap();
}

} // namespace murmela
