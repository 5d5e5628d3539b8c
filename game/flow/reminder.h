// The reminder: at every start, one notification channel and one notification a minute ahead.
#pragma once

#include "engine/core/world.h"

namespace hushwing::flow {

class NotificationController : public engine::Behaviour {
 public:
  void Awake() override;
  void SetChannel();
  void SetNotification();
};

}  // namespace hushwing::flow
