#pragma once

#include "core/api/MessageRecords.h"

#include <QList>

namespace murmela::reactions {

// Each option's share of all votes in whole percent, rounded to the nearest; 0 everywhere without votes.
QList<int> pollPercentages(const Poll& poll);
// Which options lead: only once the poll is closed, those with the highest count above 0.
QList<bool> pollLeaders(const Poll& poll);

} // namespace murmela::reactions
