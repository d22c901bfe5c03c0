/*
 * Turns start at login on and off by writing or removing a desktop entry in the user's autostart
 * directory. That file is the only record of the setting: isEnabled() checks that it exists and
 * does not read its content. call() maps operation names onto these methods and passes their error
 * text back in a failed result.
 */
#include "AutostartService.h"

#include "AppIdentity.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>

namespace murmela::host {

namespace {
// Desktop entries quote arguments that hold spaces or reserved characters.
QString quoteExecArgument(const QString& argument) {
  static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
  // An empty argument must be quoted, or it would vanish between the spaces that join the Exec
  // line.
  bool needsQuotes = argument.isEmpty();
  for (const QChar c : argument)
    needsQuotes = needsQuotes || reserved.contains(c);
  if (!needsQuotes)
    return argument;
  QString escaped;
  for (const QChar c : argument) {
    // These four keep a special meaning inside double quotes, so each gets a backslash: a$b comes
    // out as "a\$b".
    if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
      escaped += QLatin1Char('\\');
    escaped += c;
  }
  return QLatin1Char('"') + escaped + QLatin1Char('"');
}
} // namespace

AutostartService::AutostartService(QString entryName, QString program, QStringList arguments) :
    m_entryName(std::move(entryName)), m_program(std::move(program)), m_arguments(std::move(arguments)) {}

QString AutostartService::entryPath() const {
  const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
  return config + QStringLiteral("/autostart/") + m_entryName + QStringLiteral(".desktop");
}

bool AutostartService::enable(QString* error) {
  QStringList exec{quoteExecArgument(m_program)};
  for (const QString& argument : m_arguments)
    exec << quoteExecArgument(argument);
  // Both values go into a single arg() call, so a "%2" inside the command line is not substituted
  // a second time.
  const QString text = QStringLiteral("[Desktop Entry]\nType=Application\nName=%1\nExec=%2\nTerminal=false\n"
                                      "X-GNOME-Autostart-enabled=true\n")
                           .arg(kProductName, exec.join(QLatin1Char(' ')));
  // QSaveFile does not create missing directories, so the autostart directory has to exist before
  // open().
  QDir().mkpath(QFileInfo(entryPath()).absolutePath());
  QSaveFile file(entryPath());
  // The text goes to a temporary file that replaces the entry only on commit(), so a failed write
  // leaves an existing entry as it was.
  if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0 || !file.commit()) {
    if (error)
      *error = file.errorString();
    return false;
  }
  return true;
}

bool AutostartService::disable(QString* error) {
  QFile file(entryPath());
  // An absent entry already counts as disabled, so a repeated call succeeds.
  if (!file.exists() || file.remove())
    return true;
  if (error)
    *error = file.errorString();
  return false;
}

bool AutostartService::isEnabled() const {
  return QFile::exists(entryPath());
}

QFuture<HostResult> AutostartService::call(const QString& operation, const QJsonObject&) {
  QString error;
  if (operation == QLatin1String("is_enabled"))
    return readyHostResult(HostResult::success(isEnabled()));
  if (operation == QLatin1String("enable"))
    return readyHostResult(enable(&error) ? HostResult::success() : HostResult::failure(error));
  if (operation == QLatin1String("disable"))
    return readyHostResult(disable(&error) ? HostResult::success() : HostResult::failure(error));
  return unsupported(name(), operation);
}

} // namespace murmela::host
