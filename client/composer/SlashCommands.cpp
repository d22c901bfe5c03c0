/*
 * Handles slash commands in a message draft, from typing to resolving. While the user types,
 * commandWordAt finds the word under the caret, filterCommands ranks suggestions for its query,
 * and applyCommand writes the picked name into the text. The finished draft is split by
 * parseSlashDraft, and resolveCommand maps its name to one command. The functions keep no state
 * between calls.
 */
#include "SlashCommands.h"

#include "i18n/Formatting.h"

#include <algorithm>

namespace murmela::composer {

namespace {

// Gives text.size() for empty or blank text, so callers check the range before they index.
int firstNonSpace(const QString& text) {
  int at = 0;
  while (at < text.size() && text[at].isSpace())
    ++at;
  return at;
}

} // namespace

SlashDraft parseSlashDraft(const QString& text) {
  const int slash = firstNonSpace(text);
  if (slash >= text.size() || text[slash] != QLatin1Char('/'))
    return {};
  SlashDraft out;
  out.isSlash = true;
  int end = slash + 1;
  while (end < text.size() && !text[end].isSpace())
    ++end;
  // For "/Roll 2d6 " the slash is at 0 and end is 5, giving the name "roll" and the arguments
  // "2d6".
  out.name = text.mid(slash + 1, end - slash - 1).toLower();
  out.arguments = text.mid(end).trimmed();
  return out;
}

std::optional<CommandWord> commandWordAt(const QString& text, int caret) {
  const int slash = firstNonSpace(text);
  if (slash >= text.size() || text[slash] != QLatin1Char('/'))
    return std::nullopt;
  const int start = slash + 1;
  int end = start;
  while (end < text.size() && !text[end].isSpace())
    ++end;
  // A caret right after the last letter still counts as inside, one before the slash does not. In
  // "/roll" with the caret at 3, the query is "ro" but the range covers the whole word, 1 to 5.
  if (caret < start || caret > end)
    return std::nullopt;
  return CommandWord{start, end, text.mid(start, caret - start).trimmed().toLower()};
}

QList<Command> filterCommands(const QList<Command>& commands, const QString& query, Language language) {
  QList<Command> out;
  for (const Command& command : commands) {
    // The query is compared as it stands, so it must arrive lower-cased, as commandWordAt delivers
    // it.
    if (query.isEmpty() || command.name.toLower().contains(query) ||
        lowerCaseText(command.description, language).contains(query) ||
        lowerCaseText(command.botDisplayName, language).contains(query))
      out.append(command);
  }
  // Names that start with the query come first, then names in language order, then bot names. An
  // empty query is a prefix of every name, which leaves plain name order.
  std::stable_sort(out.begin(), out.end(), [&](const Command& a, const Command& b) {
    const bool aStarts = a.name.toLower().startsWith(query);
    const bool bStarts = b.name.toLower().startsWith(query);
    if (aStarts != bStarts)
      return aStarts;
    if (const int byName = compareText(a.name, b.name, language))
      return byName < 0;
    return compareText(a.botDisplayName, b.botDisplayName, language) < 0;
  });
  // The cut follows the sort, so the eight best matches stay and not the first eight found.
  return out.mid(0, 8);
}

QString commandSyntax(const Command& command) {
  QString out = QLatin1Char('/') + command.name;
  for (const CommandOption& option : command.options)
    out +=
        option.required ? QStringLiteral(" <%1>").arg(option.name) : QStringLiteral(" [%1]").arg(option.name);
  return out;
}

int applyCommand(QString& text, const CommandWord& word, const Command& command) {
  text = text.left(word.wordStart) + command.name + text.mid(word.wordEnd);
  // With "/ro x" and the command "roll" the text becomes "/roll x" and caret is 5. The space
  // already there is reused, and the result 6 lies just behind it.
  int caret = word.wordStart + int(command.name.size());
  if (caret >= text.size())
    text += QLatin1Char(' ');
  else if (!text[caret].isSpace())
    text.insert(caret, QLatin1Char(' '));
  return caret + 1;
}

int commandsNamed(const QList<Command>& commands, const QString& name) {
  return int(std::count_if(commands.begin(), commands.end(),
                           [&](const Command& c) { return c.name.compare(name, Qt::CaseInsensitive) == 0; }));
}

std::optional<Command> resolveCommand(const QList<Command>& commands, const QString& parsedName,
                                      const QString& chosenId) {
  if (parsedName.isEmpty())
    return std::nullopt;
  for (const Command& command : commands) {
    // The chosen id counts only while the name still matches, so editing the word after a pick
    // drops the choice.
    if (!chosenId.isEmpty() && command.id == chosenId &&
        command.name.compare(parsedName, Qt::CaseInsensitive) == 0)
      return command;
  }
  // A name shared by several commands stays unresolved without a valid choice, instead of going to
  // whichever comes first.
  if (commandsNamed(commands, parsedName) != 1)
    return std::nullopt;
  for (const Command& command : commands) {
    if (command.name.compare(parsedName, Qt::CaseInsensitive) == 0)
      return command;
  }
  return std::nullopt;
}

} // namespace murmela::composer
