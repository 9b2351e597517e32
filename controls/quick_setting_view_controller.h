#pragma once

#include <QWidget>
#include <optional>

namespace mirl {

class PlayerCore;

// The side-bar panel of a player window with the settings a viewer changes
// while watching: speed (video tab), audio track, external audio and delay
// (audio tab), subtitle tracks, files, delay, position, scale, style, live
// captions and visibility (subtitles tab). The window creates one on first
// use, keeps it for its life and shows it as its settings side bar. The
// panel builds its controls the first time it is shown.
class QuickSettingViewController : public QWidget {
  public:
    enum class TabViewType { video, audio, sub };
    // The tab's index among the tab pages and the tag of its tab button.
    static int buttonTag(TabViewType tab) { return static_cast<int>(tab); }

    explicit QuickSettingViewController(PlayerCore& player, QWidget* parent = nullptr);
    ~QuickSettingViewController() override;

    PlayerCore& player() const { return player_; }
    TabViewType currentTab() const { return currentTab_; }
    // True once the controls have been built (the first showing).
    bool isViewLoaded() const { return loaded_; }
    // Builds the controls now, as the first showing would.
    void loadView();

    // How far the tab buttons sit below the panel's top edge; the window
    // sets it to the height of its title bar each time it shows the panel.
    double downShift() const { return downShift_; }
    void setDownShift(double downShift);

    // Switches now when loaded; otherwise the panel opens on that tab (the
    // last request wins).
    void pleaseSwitchToTab(TabViewType tab);
    void switchToTab(TabViewType tab);
    // Refreshes the current tab from the player; nothing before loading.
    void reload();
    // Refreshes all three tabs.
    void updateControlsState();
    void setHdrAvailability(bool available);
    // The menu of loaded tracks (when asked for) and matched subtitle files,
    // popped up at the widget.
    void showSubChooseMenu(QWidget* anchor, bool showLoadedSubs);

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    PlayerCore& player_;
    TabViewType currentTab_ = TabViewType::video;
    std::optional<TabViewType> pendingSwitchRequest_;
    double downShift_ = 0;
    bool loaded_ = false;
};

}  // namespace mirl
