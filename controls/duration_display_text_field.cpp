/*
 * Renders one of three stored times as label text. Callers push all three times together, and the
 * mode picks which one is formatted, so a mode change can redraw from the stored values without
 * waiting for new ones. The precision is not kept per label but read from DurationDisplayPrecision
 * at each redraw. A left click changes the mode and the context menu changes the precision, and
 * both write their choice to the preferences.
 */
#include "controls/duration_display_text_field.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QWheelEvent>

#include "foundation/localization.h"
#include "platform/defaults/value.h"
#include "player/duration_display_precision.h"
#include "player/player_core.h"
#include "preferences/preference.h"

namespace mirl {

DurationDisplayTextField::DurationDisplayTextField(QWidget* parent) : QLabel(parent) {
    setObjectName("durationDisplay");
    updateText();
}

void DurationDisplayTextField::setMode(DisplayMode mode) {
    mode_ = mode;
    updateText();
}

void DurationDisplayTextField::updateText() {
    const auto precision = static_cast<unsigned>(DurationDisplayPrecision::value());
    std::string text;
    switch (mode_) {
        case DisplayMode::current:
            text = current_.stringRepresentationWithPrecision(precision);
            break;
        case DisplayMode::duration:
            text = duration_.stringRepresentationWithPrecision(precision);
            break;
        case DisplayMode::remaining:
            text = "-" + remaining_.stringRepresentationWithPrecision(precision);
            break;
    }
    setText(QString::fromStdString(text));
}

void DurationDisplayTextField::updateText(const VideoTime& duration, const VideoTime& current,
                                          const VideoTime& remaining) {
    duration_ = duration;
    current_ = current;
    remaining_ = remaining;
    updateText();
}

void DurationDisplayTextField::switchMode() {
    setMode(mode_ == DisplayMode::duration ? DisplayMode::remaining : DisplayMode::duration);
}

void DurationDisplayTextField::mousePressEvent(QMouseEvent* event) {
    QLabel::mousePressEvent(event);
    // A label in current mode ignores clicks, since switchMode would turn it into a duration
    // label.
    if (event->button() != Qt::LeftButton || mode_ == DisplayMode::current) return;
    switchMode();
    // Must follow switchMode: the stored flag describes the new mode, so a click on a duration
    // label stores true.
    Preference::set(platform::defaults::Value(mode_ == DisplayMode::remaining),
                    Preference::Key::showRemainingTime);
}

// Accepting the event keeps Qt from passing the wheel on to the parent widget.
void DurationDisplayTextField::wheelEvent(QWheelEvent* event) { event->accept(); }

void DurationDisplayTextField::setPrecision(int digits) {
    // The shared value has to change before the players are asked to refresh, or their labels
    // would be formatted with the old precision.
    DurationDisplayPrecision::set(digits);
    Preference::set(platform::defaults::Value(std::int64_t{digits}),
                    Preference::Key::timeDisplayPrecision);
    for (PlayerCore* player : PlayerCore::playerCores()) player->refreshSyncUITimer();
}

QMenu* DurationDisplayTextField::buildPrecisionMenu() {
    auto* menu = new QMenu("Time label settings");
    QAction* header =
        menu->addAction(QString::fromStdString(Localization::string("osc.precision", "Precision")));
    header->setEnabled(false);
    const char* keys[] = {"osc.1s", "osc.100ms", "osc.10ms", "osc.1ms"};
    const char* english[] = {"1s", "100ms", "10ms", "1ms"};
    // The tag is both the index into the two arrays and the number of fractional digits: tag 2 is
    // "10ms", a hundredth of a second, hence two digits.
    for (int tag = 0; tag < 4; ++tag) {
        QAction* item =
            menu->addAction(QString::fromStdString(Localization::string(keys[tag], english[tag])));
        item->setCheckable(true);
        item->setChecked(DurationDisplayPrecision::value() == tag);
        connect(item, &QAction::triggered, this, [tag] { setPrecision(tag); });
    }
    return menu;
}

void DurationDisplayTextField::contextMenuEvent(QContextMenuEvent* event) {
    QMenu* menu = buildPrecisionMenu();
    // The menu has no parent and popup() returns at once, so closing is what frees it.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

}  // namespace mirl
