#pragma once

#include <QLabel>

namespace mirl {

// A line of explanation under a control: smaller and lighter than the
// control's own text, yet at least 4.5:1 against the window it lies on (the
// web's accessibility guidelines for body text), in light and dark themes
// alike; it follows a change of theme.
class HelpTextLabel final : public QLabel {
    Q_OBJECT

  public:
    explicit HelpTextLabel(const QString& text = {}, QWidget* parent = nullptr);

  protected:
    void changeEvent(QEvent* event) override;

  private:
    void applyColour();
};

// The colour of secondary text on `background`: three quarters of the way
// from it to the primary `text` colour, which keeps 4.5:1 in the light and
// the dark theme where the half-way placeholder colour reads at about 3:1.
QColor secondaryTextColour(const QColor& background, const QColor& text);

}  // namespace mirl
