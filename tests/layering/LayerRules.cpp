/*
 * Checks that source files use only the folders their layer may use. Rules text is first turned
 * into a table from each folder to those it reaches, directly or through others. The tree check
 * then reads C++ and QML files line by line, takes one folder from the file's path and the other
 * from the include or import, and looks the pair up in that table. Pairs the table does not allow
 * are collected as violations.
 */
#include "LayerRules.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

namespace murmela::layering {

// Bad input gives empty rules. The error text is left untouched on success, so a caller that tests
// it must pass it in empty.
LayerRules LayerRules::parse(const QString& text, QString* error) {
  QHash<QString, QStringList> direct;
  const QStringList lines = text.split(QLatin1Char('\n'));
  for (int i = 0; i < lines.size(); ++i) {
    const QString line = lines.at(i).section(QLatin1Char('#'), 0, 0).trimmed();
    if (line.isEmpty())
      continue;
    const qsizetype colon = line.indexOf(QLatin1Char(':'));
    // Zero is refused too, since such a line names no folder. Nothing after the colon is fine:
    // "core:" uses no other folder.
    if (colon <= 0) {
      if (error)
        *error = QStringLiteral("line %1: expected \"folder: lower folders\"").arg(i + 1);
      return {};
    }
    // A second line for the same folder replaces the first.
    direct.insert(line.left(colon).trimmed(),
                  line.mid(colon + 1).split(QLatin1Char(' '), Qt::SkipEmptyParts));
  }
  LayerRules rules;
  // Closing over the lower folders; a cycle would make the walk below endless, so it is an error.
  for (auto it = direct.cbegin(); it != direct.cend(); ++it) {
    // With "app: shell", "shell: core" and "core:", the walk from app takes shell, then core from
    // shell's line, so app reaches both.
    QSet<QString> reach;
    QStringList pending = it.value();
    while (!pending.isEmpty()) {
      const QString next = pending.takeLast();
      // Catches only loops through the starting folder; one further down is caught when the walk
      // starts inside it.
      if (next == it.key()) {
        if (error)
          *error = QStringLiteral("folder \"%1\" reaches itself").arg(next);
        return {};
      }
      if (!direct.contains(next)) {
        if (error)
          *error = QStringLiteral("folder \"%1\" (below \"%2\") has no line").arg(next, it.key());
        return {};
      }
      // Expanding each folder once ends the walk even if a loop lies below the start.
      if (!reach.contains(next)) {
        reach.insert(next);
        pending += direct.value(next);
      }
    }
    rules.m_reach.insert(it.key(), reach);
  }
  return rules;
}

bool LayerRules::allows(const QString& from, const QString& to) const {
  return from == to || m_reach.value(from).contains(to);
}

QString Violation::describe() const {
  // The last three go in together, so a "%4" inside the quoted source line is not replaced.
  return QStringLiteral("%1:%2: %3 (%4 may not use %5)").arg(file).arg(line).arg(text, from, to);
}

namespace {

// The folder a file belongs to, or empty for files that are not checked.
QString folderOf(const QString& relativePath) {
  const QStringList parts = relativePath.split(QLatin1Char('/'));
  if (parts.contains(QStringLiteral("tests")) || parts.contains(QStringLiteral("testing")))
    return {};
  // "client/core/A.h" gives "core"; "client/main.cpp" has only two parts and is not checked.
  if (parts.size() >= 3 && parts.at(0) == QLatin1String("client"))
    return parts.at(1);
  if (parts.size() >= 3 && parts.at(0) == QLatin1String("src") && parts.at(1) == QLatin1String("host"))
    return QStringLiteral("host");
  return {};
}

// "import Murmela.Core" names client/core; "import Murmela" the top, client/app.
QString folderOfImport(const QString& uri) {
  if (uri == QLatin1String("Murmela"))
    return QStringLiteral("app");
  // "Murmela.Core.Controls" gives "core".
  return uri.mid(int(qstrlen("Murmela."))).section(QLatin1Char('.'), 0, 0).toLower();
}

} // namespace

QList<Violation> checkTree(const QString& root, const LayerRules& rules) {
  static const QRegularExpression include(QStringLiteral(R"(^\s*#\s*include\s+"([^"/]+)/[^"]*")"));
  static const QRegularExpression import(QStringLiteral(R"(^\s*import\s+(Murmela(?:\.[A-Za-z0-9]+)*)\b)"));
  const QDir base(root);
  QList<Violation> found;
  for (const QString& top : {QStringLiteral("client"), QStringLiteral("src/host")}) {
    QDirIterator files(base.filePath(top),
                       {QStringLiteral("*.h"), QStringLiteral("*.cpp"), QStringLiteral("*.qml")}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
      const QString path = files.next();
      const QString relative = base.relativeFilePath(path);
      const QString from = folderOf(relative);
      if (from.isEmpty())
        continue;
      QFile file(path);
      if (!file.open(QIODevice::ReadOnly))
        continue;
      const bool qml = path.endsWith(QLatin1String(".qml"));
      int number = 0;
      while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        ++number;
        QString to;
        if (qml) {
          const auto match = import.match(line);
          if (match.hasMatch())
            to = folderOfImport(match.captured(1));
        } else {
          const auto match = include.match(line);
          // Only the project's own folders: "core/...", "shell/..." and the host's "host/...".
          if (match.hasMatch() && (rules.knows(match.captured(1))))
            to = match.captured(1);
        }
        if (to.isEmpty())
          continue;
        // An unknown target can only come from QML here, as includes are filtered above.
        if (!rules.knows(from) || !rules.knows(to) || !rules.allows(from, to))
          found.append({relative, number, line, from, to});
      }
    }
  }
  return found;
}

} // namespace murmela::layering
