#pragma once

#include "platform/defaults/user_defaults.h"
#include "player/playback_audio_device.h"
#include "settings/preference_view_controller.h"

class QComboBox;

namespace mirl {

class LanguageTokenField;

// The Video/Audio pane: video, audio and ReplayGain settings, the active
// player's output devices with the chosen one kept visible when it is
// absent, and the preferred audio languages. It offers nothing of colour
// management, HDR, tone mapping, a second audio driver or S/PDIF
// pass-through: pictures are drawn as 8-bit sRGB and sound goes to the one
// sound server as PCM. Nor does it offer hardware decoding (decoding is in
// software only) or gapless audio (each player plays one file, so there is
// no next file's sound to join). Those settings, though still stored,
// change nothing here.
class PrefCodecViewController : public PreferenceViewController {
  public:
    PrefCodecViewController();
    ~PrefCodecViewController() override;

    QString preferenceTabTitle() const override;
    QIcon preferenceTabImage() const override;

    QComboBox* audioDevicePopUp() const { return audioDevicePopUp_; }
    LanguageTokenField* audioLangTokenField() const { return audioLangTokenField_; }

    // The device list follows the active player each time it is shown.
    void viewWillAppear() override { updateAudioDevicePopUp(); }
    void updateAudioDevicePopUp();
    void audioDeviceAction(int index);
    void preferredLanguageAction();

  protected:
    void loadView(QWidget& root) override;
    std::vector<QWidget*> sectionViews() override;
    void viewDidLoad() override;

  private:
    QWidget* buildVideoSection();
    QWidget* buildAudioSection();
    QWidget* buildReplayGainSection();

    std::vector<QWidget*> sections_;
    QComboBox* audioDevicePopUp_ = nullptr;
    // What each item of the device pop-up stands for.
    std::vector<PlaybackAudioDevice> audioDevices_;
    LanguageTokenField* audioLangTokenField_ = nullptr;
    platform::defaults::UserDefaults::Observation driverObservation_;
    std::shared_ptr<PrefCodecViewController*> self_ =
        std::make_shared<PrefCodecViewController*>(this);
};

}  // namespace mirl
