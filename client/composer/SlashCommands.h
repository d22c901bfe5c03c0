#pragma once

#include "core/api/ServerRecords.h"
#include "i18n/Language.h"

#include <QList>
#include <QString>

#include <optional>

namespace murmela::composer {

// A draft whose text, leading whitespace ignored, starts with "/".
struct SlashDraft {
  bool isSlash = false;
  QString name; // the first word after "/", lower-cased; empty when there is none
  QString arguments;
};
SlashDraft parseSlashDraft(const QString& text);

// The command word the caret stands in: [wordStart, wordEnd) holds the name after "/"; query is the part
// before the caret, trimmed and lower-cased.
struct CommandWord {
  int wordStart = 0;
  int wordEnd = 0;
  QString query;
};
std::optional<CommandWord> commandWordAt(const QString& text, int caret);

QList<Command> filterCommands(const QList<Command>& commands, const QString& query, Language language);

// "/name <required> [optional]".
QString commandSyntax(const Command& command);

// Puts the command's name in place of the word and a space after it; returns the new caret.
int applyCommand(QString& text, const CommandWord& word, const Command& command);

// The chosen command when its name is the parsed one, else the only command of that name.
std::optional<Command> resolveCommand(const QList<Command>& commands, const QString& parsedName,
                                      const QString& chosenId);
int commandsNamed(const QList<Command>& commands, const QString& name);

} // namespace murmela::composer
