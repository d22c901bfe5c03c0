#pragma once

#include <QHash>
#include <QString>

namespace murmela::service::sdp {

// mid of each media section → the track id of its "a=msid:<stream> <track>" line (or of an ssrc msid
// line when the section has no msid line). Sections without a mid are skipped.
QHash<QString, QString> trackIdsByMid(const QString& sdp);

struct Msid {
  QString stream;
  QString track;
};

// Gives each media section whose mid is in `byMid` exactly that msid, replacing what the offerer wrote
// (in "a=msid" and "a=ssrc:N msid:" lines) or adding an msid line after the mid. Line ends stay CRLF.
QString rewriteMsid(const QString& sdp, const QHash<QString, Msid>& byMid);

} // namespace murmela::service::sdp
