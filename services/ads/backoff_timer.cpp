/*
 * Returns the stored delay and works out the following one in the same call.
 */
#include "services/ads/backoff_timer.h"

#include <algorithm>

namespace Vantor {

float BackoffTimer::GetSecondsAndIncrease() {
  const float seconds = _curentSeconds;
  // The initial 0 stays 0 when multiplied, so the lower bound starts the growth: with 2, 2 and 10
  // the delays are 0, 2, 4, 8, 10, 10.
  _curentSeconds = std::clamp(_curentSeconds * _factor, _startingSeconds, _maxSeconds);
  return seconds;
}

}  // namespace Vantor
