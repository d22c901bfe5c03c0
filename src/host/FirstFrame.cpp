/*
 * Reads the peak resident memory from the Linux process status and, on request, prints it at the
 * first swapped frame and quits.
 */
#include "FirstFrame.h"

#include <QCoreApplication>
#include <QFile>
#include <QQuickWindow>

#include <cstdio>

namespace murmela::host {

long peakResidentKiB() {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly))
    return -1;
  for (const QByteArray& line : status.readAll().split('\n')) {
    // From "VmHWM:   1234 kB" the six-character label is cut, and the first word left is 1234.
    if (line.startsWith("VmHWM:"))
      return line.mid(6).trimmed().split(' ').value(0).toLong();
  }
  return -1;
}

void exitAfterFirstFrameWhenAsked(QQuickWindow& window) {
  if (!qEnvironmentVariableIsSet("MURMELA_EXIT_AFTER_FIRST_FRAME"))
    return;
  QObject::connect(
      &window, &QQuickWindow::frameSwapped, &window,
      [] {
        std::printf("[app] first frame; peak RSS %ld KiB\n", peakResidentKiB());
        // Stdout is buffered when piped, so without the flush a reader would get the line late.
        std::fflush(stdout);
        QCoreApplication::exit(0);
      },
      Qt::SingleShotConnection);
}

} // namespace murmela::host
