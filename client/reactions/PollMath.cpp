/*
 * Works out the percentages and leaders of a poll, each in two passes over the options: one for
 * the total or the maximum, one for the results in option order.
 */
#include "PollMath.h"

#include <cmath>

namespace murmela::reactions {

QList<int> pollPercentages(const Poll& poll) {
  qint64 total = 0;
  for (const PollOption& o : poll.options)
    total += qMax(0, o.voteCount);
  QList<int> out;
  out.reserve(poll.options.size());
  // Shares are rounded one by one and need not add up to 100: three options with one vote each
  // give 33, 33 and 33.
  for (const PollOption& o : poll.options)
    out.append(total > 0 ? int(std::lround(qMax(0, o.voteCount) * 100.0 / double(total))) : 0);
  return out;
}

QList<bool> pollLeaders(const Poll& poll) {
  int highest = 0;
  for (const PollOption& o : poll.options)
    highest = qMax(highest, o.voteCount);
  QList<bool> out;
  out.reserve(poll.options.size());
  // Options tied at the highest count all lead.
  for (const PollOption& o : poll.options)
    out.append(poll.isClosed && highest > 0 && o.voteCount == highest);
  return out;
}

} // namespace murmela::reactions
