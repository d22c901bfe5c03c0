#pragma once

#include <QFuture>
#include <QString>

#include <functional>

namespace murmela::host {

struct SaveChoice {
  enum class Outcome { Chosen, Cancelled, Failed };
  Outcome outcome = Outcome::Cancelled;
  QString path; // set when chosen

  static SaveChoice chosen(QString path) { return {Outcome::Chosen, std::move(path)}; }
  static SaveChoice cancelled() { return {Outcome::Cancelled, {}}; }
  static SaveChoice failed() { return {Outcome::Failed, {}}; }
};

// Asks the user where to save a file, offering `suggestedName`. The answer comes later; the UI thread is
// never blocked while the user decides. Tests put a scripted chooser in its place.
using SaveFileChooser = std::function<QFuture<SaveChoice>(const QString& suggestedName)>;

// The platform's save dialog (QFileDialog, native where the platform has one): no title, no starting
// folder, no filter, no parent window. It asks before replacing an existing file.
QFuture<SaveChoice> chooseWithSaveDialog(const QString& suggestedName);

} // namespace murmela::host
