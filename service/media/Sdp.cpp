/*
 * Reads and replaces the msid values of the media sections in an SDP text, matching sections by
 * their mid. Both public functions cut the text into sections and look up each section's mid; one
 * collects track ids, the other edits lines and joins the sections again. Element 0 of the cut
 * text is the session part, even for empty input, so both loops start at 1.
 */
#include "Sdp.h"

#include <QStringList>

namespace murmela::service::sdp {

namespace {

// The session part first, then one entry per "m=" section; each a list of lines without line ends.
QList<QStringList> sections(const QString& sdp) {
  QList<QStringList> out{QStringList{}};
  for (QString line : sdp.split(QLatin1Char('\n'))) {
    // Dropping the CR lets CRLF and LF input give the same lines; rewriteMsid puts CRLF back when
    // it joins them.
    if (line.endsWith(QLatin1Char('\r')))
      line.chop(1);
    if (line.isEmpty())
      continue;
    if (line.startsWith(QLatin1String("m=")))
      out.append(QStringList{});
    out.last().append(line);
  }
  return out;
}

QString midOf(const QStringList& section) {
  for (const QString& line : section)
    if (line.startsWith(QLatin1String("a=mid:")))
      return line.mid(6).trimmed();
  return {};
}

} // namespace

QHash<QString, QString> trackIdsByMid(const QString& sdp) {
  QHash<QString, QString> out;
  const QList<QStringList> all = sections(sdp);
  for (qsizetype i = 1; i < all.size(); ++i) {
    const QString mid = midOf(all[i]);
    if (mid.isEmpty())
      continue;
    // Held back until the section has been read, because an a=msid line further down wins over an
    // ssrc line.
    QString fromSsrc;
    for (const QString& line : all[i]) {
      if (line.startsWith(QLatin1String("a=msid:"))) {
        const QStringList parts = line.mid(7).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // "a=msid:s1 t1" splits into s1 and t1, and index 1 is the track. With a stream alone the
        // search goes on.
        if (parts.size() >= 2) {
          out.insert(mid, parts[1]);
          break;
        }
      } else if (line.startsWith(QLatin1String("a=ssrc:")) && fromSsrc.isEmpty()) {
        const qsizetype at = line.indexOf(QLatin1String(" msid:"));
        if (at > 0) {
          const QStringList parts = line.mid(at + 6).split(QLatin1Char(' '), Qt::SkipEmptyParts);
          if (parts.size() >= 2)
            fromSsrc = parts[1];
        }
      }
    }
    if (!out.contains(mid) && !fromSsrc.isEmpty())
      out.insert(mid, fromSsrc);
  }
  return out;
}

QString rewriteMsid(const QString& sdp, const QHash<QString, Msid>& byMid) {
  QList<QStringList> all = sections(sdp);
  for (qsizetype i = 1; i < all.size(); ++i) {
    const QString mid = midOf(all[i]);
    const auto it = byMid.constFind(mid);
    if (mid.isEmpty() || it == byMid.constEnd())
      continue;
    const QString value = it->stream + QLatin1Char(' ') + it->track;
    QStringList rewritten;
    for (const QString& line : std::as_const(all[i])) {
      if (line.startsWith(QLatin1String("a=msid:")))
        continue;
      if (line.startsWith(QLatin1String("a=ssrc:"))) {
        const qsizetype at = line.indexOf(QLatin1String(" msid:"));
        if (at > 0) {
          // Keeps the ssrc number: with stream S and track T, "a=ssrc:7 msid:x y" becomes
          // "a=ssrc:7 msid:S T".
          rewritten.append(line.left(at) + QLatin1String(" msid:") + value);
          continue;
        }
      }
      rewritten.append(line);
      // Hanging the new line on the mid line also serves sections that had no a=msid; midOf has
      // already found a mid here.
      if (line.startsWith(QLatin1String("a=mid:")))
        rewritten.append(QLatin1String("a=msid:") + value);
    }
    all[i] = rewritten;
  }
  QString out;
  for (const QStringList& section : std::as_const(all))
    for (const QString& line : section)
      out += line + QLatin1String("\r\n");
  return out;
}

} // namespace murmela::service::sdp
