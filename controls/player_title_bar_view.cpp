/*
 * Lays out the title strip for a given bar width and keeps it in step with the model. The
 * constructor and setBarWidth both go through build, which throws away the content widget and
 * makes the chip, title and pin afresh, so a part fetched earlier must not be used after a width
 * change. build ends in refresh, and the model's observer calls refresh too, to push the privacy
 * state and the title into whichever parts exist. The pin takes its look from a callback
 * registered with the model instead. Clicks travel the other way, straight to the model.
 */
#include "controls/player_title_bar_view.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include "controls/liquid_icon_button.h"
#include "controls/player_controls_model.h"
#include "foundation/localization.h"
#include "foundation/ui/bar_symbol_painter.h"

namespace mirl {
namespace {

// The tiers nest, since each test is a plain less-than: a tiny width is also small and narrow. A
// width of 220 is small and narrow but not tiny, so it gets a chip without text and no title,
// while exactly 240 is no longer small.
struct Widths {
    bool tiny, small, narrow;
    explicit Widths(double width) : tiny(width < 200), small(width < 240), narrow(width < 320) {}
};

// The privacy chip: a green (private) or orange capsule with the shield
// symbol and, unless narrow, the mode's word.
class PrivacyChip : public QAbstractButton {
  public:
    PrivacyChip(PlayerControlsModel& model, bool narrow, QWidget* parent)
        : QAbstractButton(parent), model_(model), narrow_(narrow) {
        setObjectName("privacyChip");
        const QString title =
            QString::fromStdString(Localization::string("player.privacy_center", "Privacy Center"));
        setToolTip(title);
        setAccessibleName(title);
        setCursor(Qt::ArrowCursor);
        QFont font = this->font();
        font.setPixelSize(10);
        font.setWeight(QFont::DemiBold);
        setFont(font);
        // Comes after setFont because refresh measures the label with the current font to fix the
        // chip's width.
        refresh();
    }

    void refresh() {
        const QString label =
            QString::fromStdString(PlayerTitleBarView::privacyLabel(model_.privacyOn()));
        if (accessibleDescription() != label) setAccessibleDescription(label);
        if (text() != label || width() == 0) {
            setText(label);
            // The 5 is the gap between symbol and word. A word 40 pixels wide gives 11 + 45 + 20 =
            // 76 in all; the narrow form is 11 + 0 + 12 = 23.
            const int textWidth = narrow_ ? 0 : fontMetrics().horizontalAdvance(label) + 5;
            const int padding = narrow_ ? 6 : 10;
            setFixedSize(11 + textWidth + 2 * padding, 24);
        }
        // Repaints even when the size stays the same, because paintEvent takes the colour and the
        // symbol from the model.
        update();
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Pulled in by half a pixel so that the outline, which straddles the path, stays inside
        // the widget.
        const QRectF capsule = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath path;
        path.addRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
        QColor fill = model_.privacyOn() ? QColor(52, 199, 89) : QColor(255, 149, 0);
        fill.setAlphaF(0.28f);
        painter.fillPath(path, fill);
        painter.strokePath(path, QPen(QColor::fromRgbF(1, 1, 1, 0.12f), 0.5));
        const QColor ink = QColor::fromRgbF(1, 1, 1, 0.95f);
        const int padding = narrow_ ? 6 : 10;
        BarSymbolPainter::paint(painter, QRectF(padding, 0, 11, height()),
                                model_.privacyOn() ? "lock.shield.fill" : "shield.slash", 11, ink,
                                true);
        if (narrow_) return;
        painter.setPen(ink);
        // The text starts 16 after the padding, the 11 of the symbol plus the gap of 5. These
        // numbers and the paddings repeat those in refresh, so change them together or the word no
        // longer fits its chip.
        painter.drawText(QRectF(padding + 16, 0, width() - padding - 16, height()),
                         Qt::AlignVCenter | Qt::AlignLeft, text());
    }

  private:
    PlayerControlsModel& model_;
    bool narrow_;
};

// The title on one line, shortened in the middle when it does not fit.
class TitleLabel : public QWidget {
  public:
    explicit TitleLabel(QWidget* parent) : QWidget(parent) {
        setObjectName("title");
        QFont font = this->font();
        font.setPixelSize(13);
        font.setWeight(QFont::Medium);
        setFont(font);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setFixedHeight(20);
    }
    void setText(const QString& text) {
        // The observer sets the title on any model change, so an unchanged one must cost no
        // repaint.
        if (text == text_) return;
        text_ = text;
        setAccessibleName(text);
        update();
    }
    const QString& text() const { return text_; }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setPen(QColor::fromRgbF(1, 1, 1, 0.92f));
        // Shortened at paint time from the full text, so a wider label shows more again; the
        // accessible name keeps the whole title.
        painter.drawText(rect(), Qt::AlignVCenter | Qt::AlignLeft,
                         fontMetrics().elidedText(text_, Qt::ElideMiddle, width()));
    }

  private:
    QString text_;
};

}  // namespace

std::string PlayerTitleBarView::privacyLabel(bool privacyOn) {
    return privacyOn ? Localization::string("player.privacy_on", "Private")
                     : Localization::string("player.privacy_off", "Traces on");
}

PlayerTitleBarView::PlayerTitleBarView(std::shared_ptr<PlayerControlsModel> model, double barWidth,
                                       QWidget* parent)
    : QWidget(parent), model_(std::move(model)), barWidth_(barWidth) {
    setObjectName("playerTitleBarView");
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedHeight(preferredHeight);
    new QHBoxLayout(this);
    layout()->setContentsMargins(0, 0, 0, 0);
    build();
    // The callback holds a bare pointer to this view, so the id is kept for the destructor to take
    // it back.
    observer_ = model_->addObserver([this] { refresh(); });
}

// The model is shared and can outlive the strip; a callback left behind would run on a destroyed
// widget.
PlayerTitleBarView::~PlayerTitleBarView() { model_->removeObserver(observer_); }

// Rebuilds even when the width stays within its tier.
void PlayerTitleBarView::setBarWidth(double width) {
    barWidth_ = width;
    build();
}

int PlayerTitleBarView::leadingSpace() const { return Widths(barWidth_).tiny ? 60 : 68; }

void PlayerTitleBarView::build() {
    // Deleting the content takes its child widgets along, and on the first call it is null, which
    // delete ignores. The chip and title pointers are cleared because some tiers do not make them
    // again; pin_ is always set anew below.
    delete content_;
    chip_ = nullptr;
    title_ = nullptr;
    const Widths widths(barWidth_);
    content_ = new QWidget(this);
    layout()->addWidget(content_);
    auto* row = new QHBoxLayout(content_);
    const int sides = widths.small ? 4 : 12;
    row->setContentsMargins(sides, 2, sides, 0);
    row->setSpacing(widths.small ? 6 : 10);
    row->setAlignment(Qt::AlignTop);
    row->addSpacing(leadingSpace());

    // The callbacks below hold this bare pointer; model_ keeps the model alive for as long as the
    // strip exists.
    PlayerControlsModel* model = model_.get();
    if (!widths.tiny) {
        auto* chip = new PrivacyChip(*model, widths.narrow, content_);
        QObject::connect(chip, &QAbstractButton::clicked, chip,
                         [model] { model->openPrivacyCenter(); });
        chip_ = chip;
        row->addWidget(chip, 0, Qt::AlignVCenter);
    }
    if (widths.small) {
        // Takes the title's place as the part that grows, so the pin stays at the right end.
        row->addStretch(1);
    } else {
        title_ = new TitleLabel(content_);
        row->addWidget(title_, 1, Qt::AlignVCenter);
    }

    auto* slot = new QWidget(content_);
    slot->setFixedSize(widths.small ? 30 : 36, 30);
    pin_ = new LiquidIconButton(slot);
    pin_->setObjectName("pin");
    pin_->setPointSize(12);
    pin_->setHoverBrightens(false);
    // Flush with the slot's right side: x is 6 in the 36 wide slot and 0 in the 30 wide one.
    pin_->setGeometry(slot->width() - 30, 0, 30, 30);
    QObject::connect(pin_, &QAbstractButton::clicked, pin_, [model] { model->toggleOnTop(); });
    LiquidIconButton* pin = pin_;
    model_->registerStyledButton(pin_->handle(), [pin, model] {
        pin->applyState({model->effectiveOnTop() ? "pin.fill" : "pin", model->ordinaryOnTopLabel(),
                         model->isOrdinaryPinEnabled(), model->effectiveOnTop(), false});
    });
    row->addWidget(slot, 0, Qt::AlignVCenter);
    // A child made when its parent is already on screen starts hidden, as happens when setBarWidth
    // rebuilds a visible strip.
    content_->show();
    refresh();
}

void PlayerTitleBarView::refresh() {
    // The cast of a null pointer gives null, so a part that this tier leaves out is skipped.
    if (auto* chip = dynamic_cast<PrivacyChip*>(chip_)) chip->refresh();
    if (auto* title = dynamic_cast<TitleLabel*>(title_)) {
        title->setText(QString::fromStdString(model_->title()));
    }
}

void PlayerTitleBarView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QLinearGradient fade(0, 0, 0, height());
    fade.setColorAt(0, QColor::fromRgbF(0, 0, 0, 0.55f));
    fade.setColorAt(1, QColor::fromRgbF(0, 0, 0, 0));
    painter.fillRect(rect(), fade);
}

}  // namespace mirl
