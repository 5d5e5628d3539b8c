// Delays between retries of a failed load: 0 the first time, then doubling from the starting value
// up to the maximum; Reset after a success starts the next run of failures at the starting value.
#pragma once

namespace Vantor {

class BackoffTimer {
 public:
  BackoffTimer(float startingSeconds, float factor, float maxSeconds)
      : _startingSeconds(startingSeconds), _factor(factor), _maxSeconds(maxSeconds) {}

  // The current delay; the next one is this times the factor, kept within [starting, maximum].
  float GetSecondsAndIncrease();
  void Reset() { _curentSeconds = _startingSeconds; }

 private:
  float _startingSeconds;
  float _factor;
  float _maxSeconds;
  float _curentSeconds = 0;
};

}  // namespace Vantor
