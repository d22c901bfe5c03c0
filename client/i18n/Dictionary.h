#pragma once

#include "Language.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace murmela {

// One text of the dictionary. A plain or placeholder entry has only `text`; a template also names the
// defaults of its parameters and its optional parts (see README.md beside this file).
struct DictionaryEntry {
  struct OptionalPart {
    QString given;   // shown when the parameter has a value; may use the parameter itself
    QString missing; // shown otherwise
  };

  QString text;
  bool isTemplate = false;
  QHash<QString, QVariant> defaults;
  QHash<QString, OptionalPart> optionalParts;
};

// The built-in English and Turkish tables, read once from the compiled-in data files.
class Dictionary {
public:
  static const Dictionary& builtIn();

  const DictionaryEntry* find(Language language, const QString& key) const;
  QStringList keys(Language language) const;

  // Parses one language's data file; used for the built-in tables and by tests of the format.
  static QHash<QString, DictionaryEntry> parse(const QByteArray& json, QString* error = nullptr);

private:
  Dictionary();
  QHash<QString, DictionaryEntry> m_en;
  QHash<QString, DictionaryEntry> m_tr;
};

} // namespace murmela
