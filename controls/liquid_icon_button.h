#pragma once

#include <QAbstractButton>
#include <memory>
#include <optional>
#include <string>

#include "controls/liquid_button_state.h"

namespace mirl {

// The bar's icon button: a symbol tinted by the bar's styling rule, with an
// accent-coloured selection chip behind it while it shows a toggle that is
// on. Acts on the first click even in an inactive window.
class LiquidIconButton : public QAbstractButton {
  public:
    explicit LiquidIconButton(QWidget* parent = nullptr);
    ~LiquidIconButton() override;

    // A handle the model holds weakly: it expires with the button.
    std::weak_ptr<void> handle() const { return life_; }

    const std::string& symbol() const { return symbol_; }
    void setSymbol(const std::string& symbol);
    double pointSize() const { return pointSize_; }
    void setPointSize(double pointSize);
    // The label is the tool tip and the accessibility label.
    void setLabel(const std::string& label);
    // Whether the pointer over the button brightens it (plain buttons); the
    // buttons the model restyles follow the pressed state only.
    void setHoverBrightens(bool brightens) { hoverBrightens_ = brightens; }

    bool isSelectedStyle() const { return isSelectedStyle_; }
    void setSelectedStyle(bool selected);
    bool isSelectionEnabled() const { return isSelectionEnabled_; }
    void setSelectionEnabled(bool enabled);
    // The chip's square, centred, side min(width, height, 26); empty while
    // the button shows no selection.
    QRectF chipRect() const;
    double chipAlpha() const { return isSelectionEnabled_ ? 1.0 : 0.45; }

    // "On"/"Off" for a toggle, nothing otherwise.
    void setToggleValue(std::optional<bool> selected);
    // Everything a restyle hands over at once.
    void applyState(const LiquidButtonState& state);

    // The tint the styling rule gives the symbol now.
    double tintAlpha() const;
    bool isHighlighted() const;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

  private:
    std::shared_ptr<int> life_ = std::make_shared<int>(0);
    std::string symbol_;
    double pointSize_ = 13;
    bool hoverBrightens_ = true;
    bool hovering_ = false;
    bool isSelectedStyle_ = false;
    bool isSelectionEnabled_ = true;
};

}  // namespace mirl
