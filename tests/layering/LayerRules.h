#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

namespace murmela::layering {

// The allowed edges between the client's folders, with each folder's reach closed over the folders
// below it.
class LayerRules {
public:
  // Lines "folder: lower folders"; '#' starts a comment. Errors name the line.
  static LayerRules parse(const QString& text, QString* error);

  bool knows(const QString& folder) const { return m_reach.contains(folder); }
  bool allows(const QString& from, const QString& to) const;
  QStringList folders() const { return m_reach.keys(); }

private:
  QHash<QString, QSet<QString>> m_reach;
};

// One wrong-way edge: the file, its line, what it names and the two folders.
struct Violation {
  QString file;
  int line = 0;
  QString text;
  QString from;
  QString to;

  QString describe() const;
};

// Checks every C++ and QML file of the client (under root/client) and the host (root/src/host) against
// the rules: `#include "folder/..."` and `import Murmela.Folder`.
QList<Violation> checkTree(const QString& root, const LayerRules& rules);

} // namespace murmela::layering
