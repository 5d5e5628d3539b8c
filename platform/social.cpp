/*
 * Simulates sign-in and score reports. Each request is logged and its outcome fixed at once, while
 * Deliver hands the result to the callback later. authenticated_ changes only in that delivery, so
 * a score reported before the first sign-in has been delivered fails.
 */
#include "platform/social.h"

#include "engine/core/format.h"

namespace platform {

// The clock and the network are held by reference and must outlive this object; the profile is
// copied.
LocalUser::LocalUser(const SocialGamingProfile& profile, const Clock& now, const Network& network)
    : profile_(profile), now_(now), network_(network) {}

void LocalUser::Deliver(bool success, std::function<void(bool)> then) {
  DeliverOnMainThread(now_, now_() + profile_.seconds, alive_, [success, then = std::move(then)] { then(success); });
}

void LocalUser::Authenticate(std::function<void(bool)> done) {
  calls_.Add("Authenticate()");
  bool success = profile_.signInSucceeds && network_.reachable();
  Deliver(success, [this, done = std::move(done)](bool ok) {
    // A later failed attempt does not sign the user out.
    authenticated_ = authenticated_ || ok;
    if (done) done(ok);
  });
}

void LocalUser::ReportScore(int64_t score, std::string_view board, std::function<void(bool)> done) {
  calls_.Add("ReportScore(" + engine::ToString(score) + ", " + std::string(board) + ")");
  bool success = authenticated_ && network_.reachable();
  Deliver(success, [done = std::move(done)](bool ok) {
    if (done) done(ok);
  });
}

}  // namespace platform
