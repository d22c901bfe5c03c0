/*
 * Shows a save dialog and turns its signals into one SaveChoice delivered through a future. The
 * dialog owns itself after opening, and the promise is shared by the signal handlers, so both
 * outlive the function.
 */
#include "SaveFileChooser.h"

#include <QApplication>
#include <QDebug>
#include <QFileDialog>
#include <QPromise>

#include <memory>

namespace murmela::host {

QFuture<SaveChoice> chooseWithSaveDialog(const QString& suggestedName) {
  auto promise = std::make_shared<QPromise<SaveChoice>>();
  promise->start();
  // The first answer wins. After a file is chosen the dialog is also destroyed, and without this
  // check that later signal would add a second, cancelled result.
  const auto answer = [promise](SaveChoice choice) {
    if (promise->future().isFinished())
      return;
    promise->addResult(std::move(choice));
    promise->finish();
  };
  // A dialog needs the widgets application; without it there is nothing to show.
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
    qWarning() << "[commands] no widgets application for the save dialog";
    answer(SaveChoice::failed());
    return promise->future();
  }

  auto* dialog = new QFileDialog(nullptr);
  // Closing deletes the dialog, which nothing else owns, and so also fires the destroyed handler
  // below.
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setAcceptMode(QFileDialog::AcceptSave);
  dialog->setFileMode(QFileDialog::AnyFile);
  dialog->selectFile(suggestedName);
  QObject::connect(dialog, &QFileDialog::fileSelected, dialog,
                   [answer](const QString& path) { answer(SaveChoice::chosen(path)); });
  QObject::connect(dialog, &QDialog::rejected, dialog, [answer] { answer(SaveChoice::cancelled()); });
  // Closed some other way (the application quits): nothing was chosen.
  QObject::connect(dialog, &QObject::destroyed, [answer] { answer(SaveChoice::cancelled()); });
  // Returns at once, unlike exec(), so the future is handed out while the dialog is still showing.
  dialog->open();
  return promise->future();
}

} // namespace murmela::host
