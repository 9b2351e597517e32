/*
 * Builds three fixed-size widgets that let the user change speed or volume. Each builder reads the
 * model once to set up its controls, then installs an onChange handler that writes the slider's
 * new value back through a weak pointer. Nothing flows the other way after that: a model change
 * made elsewhere does not move an open panel's slider. The widgets are returned without a parent,
 * so the caller has to take them over.
 */
#include "controls/liquid_bar_panels.h"

#include <QLabel>
#include <QPushButton>
#include <algorithm>
#include <cmath>

#include "controls/double_slider.h"
#include "controls/player_controls_model.h"
#include "foundation/localization.h"
#include "foundation/ui/bar_symbol_painter.h"

namespace mirl::LiquidBarPanels {
namespace {

// Frames are given as the bar's designs give them, from the lower left of a
// container of height `containerHeight`; Qt places from the top left.
QRect fromBottom(int x, int y, int w, int h, int containerHeight) {
    // In the speed panel, 104 high, the label at y 74 with height 16 gets a top of 104 - 74 - 16 =
    // 14.
    return QRect(x, containerHeight - y - h, w, h);
}

QString volumeText() {
    return QString::fromStdString(Localization::string("player.volume", "Volume"));
}

DoubleSlider* volumeSlider(Qt::Orientation orientation, const PlayerControlsModel& model,
                           QWidget* parent) {
    // The lower bound of 1 keeps the range from being empty, in which case DoubleSlider would map
    // every value to position 0.
    auto* slider = new DoubleSlider(orientation, 0, std::max(model.maxVolume(), 1.0), parent);
    // A muted player shows 0 whatever its volume. Setting the value here does not write to the
    // model, as DoubleSlider does not report its own sets.
    slider->setDoubleValue(model.muted() ? 0 : model.volume());
    slider->setEnabled(model.hasAudio());
    slider->setAccessibleName(volumeText());
    slider->setObjectName("volumeSlider");
    return slider;
}

QPixmap speakerPixmap(double value) {
    // The slashed symbol is for exactly 0, which the slider does reach, since position 0 converts
    // to its minimum of 0.
    return BarSymbolPainter::pixmap(value == 0 ? "speaker.slash.fill" : "speaker.wave.2.fill", 18,
                                    Qt::white);
}

}  // namespace

QString speedLabel(double speed) { return QString::asprintf("%.2f×", speed); }

QString presetTitle(double preset) {
    // Gives 0.5×, 1×, 1.5× and 2.0×: only the preset 1 loses its decimal.
    return preset == 1 ? QString::asprintf("%.0f×", preset) : QString::asprintf("%.1f×", preset);
}

QWidget* speed(const std::shared_ptr<PlayerControlsModel>& model) {
    constexpr int height = 104;
    auto* panel = new QWidget;
    panel->setObjectName("speedPanel");
    panel->setFixedSize(196, height);

    auto* label = new QLabel(speedLabel(model->speed()), panel);
    label->setObjectName("speedLabel");
    QFont font = label->font();
    font.setPixelSize(11);
    font.setWeight(QFont::Medium);
    font.setStyleHint(QFont::Monospace);
    label->setFont(font);
    label->setAlignment(Qt::AlignCenter);
    label->setGeometry(fromBottom(14, 74, 168, 16, height));

    auto* slider = new DoubleSlider(Qt::Horizontal, 0, 5, panel);
    slider->setObjectName("speedSlider");
    slider->setDoubleValue(model->speed());
    slider->setEnabled(model->hasMedia());
    slider->setAccessibleName(
        QString::fromStdString(Localization::string("player.playback_speed", "Playback Speed")));
    slider->setGeometry(fromBottom(14, 44, 168, 22, height));

    const std::weak_ptr<PlayerControlsModel> weak = model;
    // Shared by the slider and the preset buttons, so either way the model, the label and the
    // handle end up agreeing. Moving the slider from inside its own handler does not recurse,
    // because setDoubleValue suppresses the report. The raw label and slider pointers hold because
    // both are children of the panel, as are the senders that keep this closure.
    auto change = [weak, label, slider](double value) {
        if (auto strong = weak.lock()) strong->setSpeed(value);
        label->setText(speedLabel(value));
        slider->setDoubleValue(value);
    };
    slider->onChange = change;

    int tag = 0;
    for (double preset : speedPresets) {
        auto* button = new QPushButton(presetTitle(preset), panel);
        button->setObjectName(QString("speedPreset%1").arg(tag));
        button->setEnabled(model->hasMedia());
        button->setFlat(true);
        // Buttons 40 wide every 43 start at 14, 57, 100 and 143, so the fourth ends at 183 within
        // the panel's 196. A fifth preset would not fit without a new layout.
        button->setGeometry(fromBottom(14 + 43 * tag, 12, 40, 22, height));
        QObject::connect(button, &QPushButton::clicked, panel,
                         [change, preset] { change(preset); });
        ++tag;
    }
    return panel;
}

QWidget* volume(const std::shared_ptr<PlayerControlsModel>& model) {
    constexpr int height = 148;
    auto* panel = new QWidget;
    panel->setObjectName("volumePanel");
    panel->setFixedSize(54, height);
    auto* slider = volumeSlider(Qt::Vertical, *model, panel);
    slider->setAccessibleDescription(
        QString::number(static_cast<long long>(slider->doubleValue())) + " percent");
    slider->setGeometry(fromBottom(14, 14, 26, 120, height));
    const std::weak_ptr<PlayerControlsModel> weak = model;
    // The handler goes in after volumeSlider has set the starting value and holds the model
    // weakly, so a panel outliving its model still moves but changes nothing.
    slider->onChange = [weak](double value) {
        if (auto strong = weak.lock()) strong->setVolume(value);
    };
    return panel;
}

QWidget* volumeMenuRow(const std::shared_ptr<PlayerControlsModel>& model) {
    constexpr int height = 30;
    auto* row = new QWidget;
    row->setObjectName("volumeMenuRow");
    row->setFixedSize(216, height);
    auto* image = new QLabel(row);
    image->setObjectName("volumeImage");
    image->setPixmap(speakerPixmap(1));
    image->setAccessibleName(volumeText());
    image->setGeometry(fromBottom(14, 6, 18, 18, height));
    auto* slider = volumeSlider(Qt::Horizontal, *model, row);
    slider->setGeometry(fromBottom(40, 4, 162, 22, height));
    const std::weak_ptr<PlayerControlsModel> weak = model;
    // The icon follows the slider's value, not the model, so it changes even if the model is gone.
    slider->onChange = [weak, image](double value) {
        if (auto strong = weak.lock()) strong->setVolume(value);
        image->setPixmap(speakerPixmap(value));
        // A pixmap cannot name the symbol it was drawn from, so the name is kept beside it as a
        // dynamic property. Both must use the same test against 0.
        image->setProperty("symbol", value == 0 ? "speaker.slash.fill" : "speaker.wave.2.fill");
    };
    image->setProperty("symbol", "speaker.wave.2.fill");
    return row;
}

}  // namespace mirl::LiquidBarPanels
