#pragma once

#include <QWidget>
#include <memory>
#include <optional>
#include <vector>

#include "player/playback_track.h"

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QSlider;
class QStackedWidget;
class QTableWidget;
class QVBoxLayout;

namespace mirl {

class DoubleSlider;
class NotificationObserverToken;
class PlayerCore;

// The side-bar panel of a player window with the settings a viewer changes
// while watching: speed (video tab), audio track, external audio and delay
// (audio tab), subtitle tracks, files, delay, position, scale, style, live
// captions and visibility (subtitles tab). The window creates one on first
// use, keeps it for its life and shows it as its settings side bar. The
// panel builds its controls the first time it is shown (or on loadView), and
// acts on the player only through PlayerCore. Main thread only.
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

    // The controls, for tests; null before loading.
    QAbstractButton* tabButton(TabViewType tab) const;
    DoubleSlider* speedSlider() const { return speedSlider_; }
    QLineEdit* speedField() const { return speedField_; }
    QPushButton* speedResetButton() const { return speedResetBtn_; }
    QLabel* speedIndicator() const { return speedIndicator_; }
    DoubleSlider* audioDelaySlider() const { return audioDelaySlider_; }
    QLineEdit* audioDelayField() const { return audioDelayField_; }
    QLabel* audioDelayIndicator() const { return audioDelayIndicator_; }
    DoubleSlider* subDelaySlider() const { return subDelaySlider_; }
    DoubleSlider* subScaleSlider() const { return subScaleSlider_; }
    QSlider* subPosSlider() const { return subPosSlider_; }
    QTableWidget* table(PlaybackTrack::TrackType type) const;
    QAbstractButton* secondarySegment() const;
    // The six subtitle style controls, in the order text colour, size,
    // background colour, border colour, border width, font.
    std::vector<QWidget*> styleControls() const;

    // The menu the subtitle button or toolbar shows, built but not popped up;
    // the caller owns it.
    QMenu* buildSubChooseMenu(bool showLoadedSubs);

  protected:
    void showEvent(QShowEvent* event) override;
    // A click on the panel's background stays in the panel.
    void mousePressEvent(QMouseEvent* event) override;

  private:
    void buildTabs(QVBoxLayout* root);
    QWidget* buildVideoTab();
    QWidget* buildAudioTab();
    QWidget* buildSubTab();
    QTableWidget* makeTable(const QString& accessibleName);
    void observePlayer();
    void updateTabActiveStatus();

    void updateVideoTabControl();
    void updateAudioTabControl();
    void updateSubTabControl();
    void reloadTable(PlaybackTrack::TrackType type);
    void tableSelectionDidChange();
    std::vector<PlaybackTrack> tracksOf(PlaybackTrack::TrackType type) const;
    std::optional<std::int64_t> selectedIdOf(PlaybackTrack::TrackType type) const;
    bool isPrimary() const;

    void updateSpeed(double speed);
    void speedChanged();
    void customSpeedEditFinished();
    void audioDelayChanged(bool fromMouse);
    void applyAudioDelayOnRelease();
    void customAudioDelayEditFinished();
    void subDelayChanged();
    void customSubDelayEditFinished();
    void loadExternalAudio();
    void loadExternalSub();
    void chooseColor(int which);
    void redraw(QLabel* indicator, DoubleSlider* slider, const QString& value);
    std::string startFolder() const;

    PlayerCore& player_;
    TabViewType currentTab_ = TabViewType::video;
    std::optional<TabViewType> pendingSwitchRequest_;
    double downShift_ = 0;
    bool loaded_ = false;
    bool refreshing_ = false;
    std::vector<std::unique_ptr<NotificationObserverToken>> observers_;

    QVBoxLayout* root_ = nullptr;
    std::vector<QPushButton*> tabButtons_;
    QStackedWidget* tabView_ = nullptr;
    QTableWidget* audioTable_ = nullptr;
    QTableWidget* subTable_ = nullptr;
    QTableWidget* secSubTable_ = nullptr;
    DoubleSlider* speedSlider_ = nullptr;
    QLabel* speedIndicator_ = nullptr;
    QLineEdit* speedField_ = nullptr;
    QPushButton* speedResetBtn_ = nullptr;
    DoubleSlider* audioDelaySlider_ = nullptr;
    QLabel* audioDelayIndicator_ = nullptr;
    QLineEdit* audioDelayField_ = nullptr;
    QCheckBox* hideSwitch_ = nullptr;
    QCheckBox* secHideSwitch_ = nullptr;
    QPushButton* primarySegment_ = nullptr;
    QPushButton* secondarySegment_ = nullptr;
    DoubleSlider* subDelaySlider_ = nullptr;
    QLabel* subDelayIndicator_ = nullptr;
    QLineEdit* subDelayField_ = nullptr;
    DoubleSlider* subScaleSlider_ = nullptr;
    QSlider* subPosSlider_ = nullptr;
    std::vector<QWidget*> styleControls_;
    QComboBox* subTextSizePopUp_ = nullptr;
    QComboBox* subTextBorderWidthPopUp_ = nullptr;
};

}  // namespace mirl
