#pragma once
// The makers' host calls (nothing in the game calls them). Each failure is logged and the call
// goes on; the two queries then give false. None is gated by AddFree.
class Platform {
 public:
  // Banner positions of ShowFeatureviewRect.
  static constexpr int LAND_BOTTOM = 1;
  static constexpr int LAND_BOTTOM_LEFT = 2;
  static constexpr int LAND_TOP_RIGHT = 3;

  static bool IsFullScreenSmallIsReady();
  static bool IsFullScreenSmallIsShowing();
  static void ShowExitAds();
  static void HideExitAds();
  static void ShowAds();
  static void HideAds();
  static void HideLoading();
  static void ShowFeatureview();
  static void ShowFeatureviewRect(int type);
  static void HideFeatureview();
  static void Purchase(int id);
};
