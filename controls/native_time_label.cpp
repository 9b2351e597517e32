/*
 * Shows the model's time text in a label sized to fit it. Construction hands the model a refresh
 * callback, and each run of it pulls the current text and updates the label only if the text
 * differs.
 */
#include "controls/native_time_label.h"

#include <QFontDatabase>
#include <algorithm>

#include "controls/player_controls_model.h"

namespace mirl {

NativeTimeLabel::NativeTimeLabel(const std::shared_ptr<PlayerControlsModel>& model,
                                 int minimumWidth, QWidget* parent)
    : QLabel(parent), model_(model), minimumWidth_(minimumWidth) {
    setObjectName("timeLabel");
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(11);
    font.setWeight(QFont::Medium);
    setFont(font);
    setAlignment(Qt::AlignCenter);
    setStyleSheet("color: rgba(255, 255, 255, 166);");
    setAccessibleName("Playback Time");
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The callback holds a bare pointer to the label, so life_ goes with it as a handle that
    // expires with the label.
    model->registerTimeLabel(life_, [this] { refresh(); });
}

void NativeTimeLabel::refresh() {
    auto model = model_.lock();
    // The label does not keep the model alive; once the model is gone the last text stays.
    if (!model) return;
    const QString text = QString::fromStdString(model->timeLabel());
    if (text == this->text()) return;
    setText(text);
    setAccessibleDescription(text);
    const int natural = fontMetrics().horizontalAdvance(text) + 4;
    // With a minimum of 90, a text 70 wide keeps 90, while one 100 wide gets 104.
    setFixedWidth(std::max(minimumWidth_, natural));
}

}  // namespace mirl
