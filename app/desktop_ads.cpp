/*
 * Draws the current ad state with ImGui: a banner strip along the bottom edge and, while one is
 * open, a full-screen ad over everything else. DrawAds reads a fresh AdScreen from the device's ad
 * network on each call and keeps nothing itself. It has to run inside an ImGui frame.
 */
#include "app/desktop_ads.h"

#include <algorithm>
#include <string>

#include <imgui.h>

#include "platform/device.h"

namespace hushwing::desktop {

namespace {
constexpr ImGuiWindowFlags kFlags =
    ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoNav;
}  // namespace

void DrawAds() {
  platform::Device& device = platform::Device::Current();
  const platform::AdScreen ad = device.adNetwork().screen();
  const ImVec2 display = ImGui::GetIO().DisplaySize;
  if (ad.bannerVisible) {
    // Keeps the strip tall enough for its line of text; the label still shows the size the network
    // reports.
    const float height = float(std::max(ad.bannerSize.height, 30));
    ImGui::SetNextWindowPos(ImVec2(0, display.y - height));
    ImGui::SetNextWindowSize(ImVec2(display.x, height));
    ImGui::SetNextWindowBgAlpha(0.85f);
    if (ImGui::Begin("##banner ad", nullptr, kFlags | ImGuiWindowFlags_NoInputs))
      ImGui::TextDisabled("Banner ad  %d x %d", ad.bannerSize.width, ad.bannerSize.height);
    // ImGui needs End even when Begin returns false.
    ImGui::End();
  }
  if (!ad.fullScreenOpen) return;
  ImGui::SetNextWindowPos(ImVec2(0, 0));
  ImGui::SetNextWindowSize(display);
  ImGui::SetNextWindowBgAlpha(0.92f);
  ImGui::SetNextWindowFocus();  // in front of the game's panels, which it covers until it closes
  if (ImGui::Begin("##full-screen ad", nullptr, kFlags)) {
    const bool rewarded = ad.fullScreenFormat == platform::AdFormat::Rewarded;
    ImGui::SetCursorPos(ImVec2(display.x * 0.5f - 160, display.y * 0.4f));
    ImGui::Text("%s", rewarded ? "Rewarded video" : "Interstitial ad");
    ImGui::SetCursorPosX(display.x * 0.5f - 160);
    ImGui::TextDisabled("%s", ad.fullScreenAdUnit.c_str());
    ImGui::SetCursorPosX(display.x * 0.5f - 160);
    // Only displays the time left, held at zero once it has passed; nothing here closes the ad
    // when it runs out.
    ImGui::Text("closes by itself in %.0f s", std::max(0.0, ad.closesAt - device.now()));
    ImGui::SetCursorPosX(display.x * 0.5f - 160);
    if (ImGui::Button(rewarded ? "Close (no reward before the end)" : "Close ad")) device.adNetwork().CloseShownAd();
  }
  ImGui::End();
}

}  // namespace hushwing::desktop
