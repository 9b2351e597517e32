/*
 * Lays out the welcome window's main column over a background of two slowly circling glows. Phase
 * steps request a repaint, and paintEvent copies a cached image that background() renders again
 * only when its pixel size, phase or transparency setting has changed. Rendering goes through a
 * small image that is then stretched to full size. Button clicks go straight to the model, and the
 * model's observer shows or hides the privacy indicator.
 */
#include "welcome-privacy-history/ui/welcome_main_content.h"

#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QShowEvent>
#include <QVBoxLayout>
#include <cmath>

#include "welcome-privacy-history/ui/application_icon.h"
#include "welcome-privacy-history/ui/drop_zone_card.h"
#include "welcome-privacy-history/ui/pill_button.h"
#include "welcome-privacy-history/ui/welcome_text.h"

namespace mirl {
namespace {

// One turn of the glows every twelve seconds.
Animator::Change circlingGlows() {
    // The value is the angle in radians. Linear easing keeps the speed even, so each glowStep,
    // 1/120 of a turn, takes 100 ms.
    return {.to = 2 * M_PI, .durationMs = 12000, .easing = Animator::Easing::linear};
}

// Ten steps a second. A glow moves by a few pixels in one, and its colours
// change by less than a tenth of a level per pixel it moves: a step changes
// no pixel by more than the gradient's banding does at any move.
constexpr double glowStep = 2 * M_PI / (12 * 10);

// The glows have no sharp edge: drawn at a quarter of the pixels and
// smoothed up they come within two levels of drawing them in full.
constexpr int glowReduction = 4;

QLabel* label(const QString& text, double points, QFont::Weight weight, double whiteOpacity,
              QWidget* parent) {
    QLabel* result = welcomeLabel(text, points, weight, parent);
    QPalette palette = result->palette();
    // Changes only this label's own palette: the background is dark in every theme, so the text is
    // white rather than the theme's text colour.
    palette.setColor(QPalette::WindowText, WelcomeViewContext::faded(Qt::white, whiteOpacity));
    result->setPalette(palette);
    return result;
}

// The icon on an accent glow.
class HeroIcon final : public QWidget {
  public:
    explicit HeroIcon(QWidget* parent) : QWidget(parent) { setFixedSize(110, 110); }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QPointF centre = QRectF(rect()).center();
        // The radius is half of the 110-pixel side, so the glow reaches full transparency at the
        // middle of each edge instead of being cut off there.
        QRadialGradient glow(centre, 55);
        const QColor accent = WelcomeViewContext::accent(*this);
        // Stops are fractions of the radius. Inside the first one, 15 pixels from the centre, the
        // colour is constant, and it fades from there outwards.
        glow.setColorAt(15.0 / 55, WelcomeViewContext::faded(accent, 0.25));
        glow.setColorAt(1, Qt::transparent);
        painter.fillRect(rect(), glow);
        // The icon spans 15 to 95. Its shadow, shifted down by 4, ends at 99 and so still fits in
        // the widget.
        const QRectF icon(centre.x() - 40, centre.y() - 40, 80, 80);
        QPainterPath shadow;
        shadow.addRoundedRect(icon.translated(0, 4), 18, 18);
        painter.fillPath(shadow, QColor(0, 0, 0, 77));
        ApplicationIcon::paint(painter, icon);
    }
};

// Keys in a small box, then what they do (labels only: no key equivalents).
class KeyboardHint final : public QWidget {
  public:
    KeyboardHint(QString keys, QString label, QWidget* parent)
        : QWidget(parent), keys_(std::move(keys)), label_(std::move(label)) {
        // sizeHint measures keys_ and label_, which the initialiser list has already set. The size
        // is taken once, here, and does not follow a later font change.
        setFixedSize(sizeHint());
    }
    QSize sizeHint() const override {
        // Rounded up so the text is not cut: keys of 38.4 and a label of 20.3 need 38.4 + 10 + 4 +
        // 20.3 = 73.1, hence 74.
        return {static_cast<int>(std::ceil(keysWidth() + 10 + 4 + labelWidth())), 18};
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box(0, 0, keysWidth() + 10, height());
        QPainterPath shape;
        // Inset by half of the 0.5-wide pen, which keeps the outline inside the box.
        shape.addRoundedRect(box.adjusted(0.25, 0.25, -0.25, -0.25), 3, 3);
        painter.fillPath(shape, WelcomeViewContext::faded(Qt::white, 0.06));
        painter.strokePath(shape, QPen(WelcomeViewContext::faded(Qt::white, 0.08), 0.5));
        painter.setFont(keysFont());
        painter.setPen(WelcomeViewContext::faded(Qt::white, 0.4));
        painter.drawText(box, Qt::AlignCenter, keys_);
        painter.setFont(labelFont());
        painter.setPen(WelcomeViewContext::faded(Qt::white, 0.3));
        painter.drawText(QRectF(box.right() + 4, 0, labelWidth() + 1, height()),
                         Qt::AlignVCenter | Qt::AlignLeft, label_);
    }

  private:
    // Both fonts are derived from the widget's font on each call and used for measuring and
    // painting alike, so the painted text matches the widths that placed it.
    QFont keysFont() const {
        QFont result = font();
        setDesignSize(result, 10);
        result.setWeight(QFont::Medium);
        return result;
    }
    QFont labelFont() const {
        QFont result = font();
        setDesignSize(result, 10);
        return result;
    }
    double keysWidth() const { return QFontMetricsF(keysFont()).horizontalAdvance(keys_); }
    double labelWidth() const { return QFontMetricsF(labelFont()).horizontalAdvance(label_); }

    QString keys_;
    QString label_;
};

// The green dot of the privacy indicator.
class GreenDot final : public QWidget {
  public:
    explicit GreenDot(QWidget* parent) : QWidget(parent) { setFixedSize(6, 6); }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0x34, 0xc7, 0x59));
        painter.drawEllipse(QRectF(rect()));
    }
};

QWidget* heroSection(QWidget* parent) {
    auto* hero = new QWidget(parent);
    auto* column = new QVBoxLayout(hero);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(new HeroIcon(hero), 0, Qt::AlignHCenter);
    column->addWidget(label(welcomeText("MirlPlay", "MirlPlay"), 28, QFont::Bold, 1, hero), 0,
                      Qt::AlignHCenter);
    column->addWidget(
        label(welcomeText("mirl.welcome.tagline", "Private, distraction-free playback"), 13,
              QFont::Medium, 0.6, hero),
        0, Qt::AlignHCenter);
    return hero;
}

}  // namespace

// Built once, on first use. The first colour also serves as the base of the background; the glows
// use all four.
const std::array<QColor, 4>& WelcomeMainContent::gradientColors() {
    static const std::array<QColor, 4> colors{
        QColor::fromRgbF(0.10f, 0.08f, 0.22f), QColor::fromRgbF(0.14f, 0.10f, 0.28f),
        QColor::fromRgbF(0.08f, 0.14f, 0.24f), QColor::fromRgbF(0.16f, 0.08f, 0.20f)};
    return colors;
}

WelcomeMainContent::WelcomeMainContent(WelcomeViewContext context, QWidget* parent)
    : QWidget(parent),
      context_(std::move(context)),
      gradientPhase_(context_.animator, circlingGlows(), glowStep, [this] { update(); }) {
    // Every pixel is painted: nothing behind needs painting first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(40, 20, 40, 20);
    column->setSpacing(0);
    // This stretch and the one after the buttons share the spare height, which centres the middle
    // group above the bottom bar.
    column->addStretch();
    column->addWidget(heroSection(this), 0, Qt::AlignHCenter);
    column->addSpacing(32);
    dropZone_ = new DropZoneCard(context_, this);
    column->addWidget(dropZone_);
    column->addSpacing(20);
    auto* buttonRow = new QHBoxLayout;
    buttonRow->setSpacing(12);
    buttonRow->addStretch();
    // The click handlers keep this reference, so the model must stay alive for as long as the
    // buttons can be clicked.
    WelcomeModel& model = *context_.model;
    buttons_[0] = new PillButton(context_, "folder.badge.plus",
                                 welcomeText("mirl.welcome.open_file", "Open File"), true, this);
    buttons_[1] = new PillButton(context_, "link", welcomeText("mirl.welcome.open_url", "Open URL"),
                                 false, this);
    buttons_[2] = new PillButton(context_, "globe",
                                 welcomeText("mirl.welcome.open_web", "Open Web"), false, this);
    connect(buttons_[0], &QAbstractButton::clicked, this, [&model] { model.openFile(); });
    connect(buttons_[1], &QAbstractButton::clicked, this, [&model] { model.openURL(); });
    connect(buttons_[2], &QAbstractButton::clicked, this, [&model] { model.openWeb(); });
    for (PillButton* button : buttons_) buttonRow->addWidget(button);
    buttonRow->addStretch();
    column->addLayout(buttonRow);
    column->addStretch();
    column->addWidget(bottomBar());
    column->addSpacing(4);
    // Needs privacyIndicator_, which bottomBar() creates, so the bar has to be built first. The
    // call after it sets the initial visibility.
    observer_ = context_.model->addObserver(
        [this] { privacyIndicator_->setVisible(context_.model->privacyOn()); });
    privacyIndicator_->setVisible(context_.model->privacyOn());
}

// The observer captures this and must not outlive the widget.
WelcomeMainContent::~WelcomeMainContent() { context_.model->removeObserver(observer_); }

QWidget* WelcomeMainContent::bottomBar() {
    auto* bar = new QWidget(this);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    // Dot and text share one widget, so a single setVisible hides both. The stretch after it keeps
    // the hints at the right either way.
    privacyIndicator_ = new QWidget(bar);
    auto* indicator = new QHBoxLayout(privacyIndicator_);
    indicator->setContentsMargins(0, 0, 0, 0);
    indicator->setSpacing(5);
    indicator->addWidget(new GreenDot(privacyIndicator_));
    indicator->addWidget(label(welcomeText("mirl.welcome.privacy_active", "Privacy mode active"),
                               11, QFont::Normal, 0.5, privacyIndicator_));
    row->addWidget(privacyIndicator_);
    row->addStretch();
    auto* hints = new QHBoxLayout;
    hints->setSpacing(16);
    // The main menu's shortcuts for these commands.
    hints->addWidget(new KeyboardHint("Ctrl+O", "File", bar));
    hints->addWidget(new KeyboardHint("Ctrl+Shift+O", "URL", bar));
    hints->addWidget(new KeyboardHint("Ctrl+,", "Settings", bar));
    row->addLayout(hints);
    return bar;
}

// isHidden tells whether the indicator itself was hidden. isVisible would also be false whenever
// the window is not on screen.
bool WelcomeMainContent::privacyIndicatorShown() const { return !privacyIndicator_->isHidden(); }

QColor WelcomeMainContent::backgroundColor() const {
    // Without a material behind windows, the translucent background is the
    // first colour let through a little.
    return context_.reduceTransparency() ? gradientColors()[0]
                                         : WelcomeViewContext::faded(gradientColors()[0], 0.92);
}

void WelcomeMainContent::updateGradientAnimation() {
    gradientPhase_.restart(context_.reduceMotion());
}

void WelcomeMainContent::setAnimationPaused(bool paused) { gradientPhase_.setPaused(paused); }

void WelcomeMainContent::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A window coming back from the taskbar shows its widgets again: the
    // glows go on where they were rather than starting over.
    if (!event->spontaneous()) updateGradientAnimation();
}

void WelcomeMainContent::paintEvent(QPaintEvent*) {
    // Other repaints (the dashes, a hover) only copy the part they need.
    QPainter painter(this);
    // The image carries the device pixel ratio, so drawing it at the origin covers the widget in
    // logical coordinates.
    painter.drawImage(QPointF(0, 0), background());
}

const QImage& WelcomeMainContent::background() {
    const double ratio = devicePixelRatioF();
    // Physical pixels: 900 by 600 at a ratio of 1.5 gives 1350 by 900.
    const QSize pixels = (QSizeF(size()) * ratio).toSize();
    const BackgroundKey key{pixels, gradientPhase_.value(), context_.reduceTransparency()};
    // The empty case returns early because an image without pixels cannot be painted on, and the
    // scale below would divide by a zero width or height.
    if (pixels.isEmpty() || (background_.size() == pixels && backgroundKey_ == key)) {
        return background_;
    }
    backgroundKey_ = key;
    // Rounds up, so a non-empty widget gets at least one pixel each way: 1350 by 900 becomes 338
    // by 225.
    const QSize reduced((pixels.width() + glowReduction - 1) / glowReduction,
                        (pixels.height() + glowReduction - 1) / glowReduction);
    if (reducedBackground_.size() != reduced) {
        reducedBackground_ = QImage(reduced, QImage::Format_RGB32);
    }
    // The buffers are kept between phase steps and allocated again only on a change of size.
    if (background_.size() != pixels) background_ = QImage(pixels, QImage::Format_RGB32);
    // Must be set before the painter below opens on the image: it makes that painter work in
    // logical units, so rect() spans the whole image.
    background_.setDevicePixelRatio(ratio);
    {
        // The inner scope ends this painter before the reduced image is read as a source.
        QPainter painter(&reducedBackground_);
        // Maps the widget's logical coordinates onto the reduced image, so paintBackground can use
        // rect(), width() and height() as if it drew on the widget.
        painter.scale(reduced.width() / double(width()), reduced.height() / double(height()));
        paintBackground(painter);
    }
    QPainter painter(&background_);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(rect()), reducedBackground_);
    return background_;
}

void WelcomeMainContent::paintBackground(QPainter& painter) const {
    // The opaque fill comes first because backgroundColor() may be translucent and the reduced
    // image still holds the previous step, which would otherwise show through.
    painter.fillRect(rect(), QColor(8, 8, 16));
    painter.fillRect(rect(), backgroundColor());
    const double phi = gradientPhase_.value();
    const auto& colors = gradientColors();
    // The centre is given as fractions of the widget and the radii in logical pixels, so resizing
    // moves a glow without changing its size.
    const auto glow = [&](QPointF unitCentre, double startRadius, double endRadius, QColor inner,
                          double innerOpacity, QColor middle, double middleOpacity) {
        const QPointF centre(unitCentre.x() * width(), unitCentre.y() * height());
        QRadialGradient gradient(centre, endRadius);
        gradient.setColorAt(startRadius / endRadius,
                            WelcomeViewContext::faded(inner, innerOpacity));
        // Halfway between the start and end radius: for 40 and 350 the inner colour holds up to
        // 40, the middle one is reached at 195, and the glow is gone at 350.
        gradient.setColorAt((1 + startRadius / endRadius) / 2,
                            WelcomeViewContext::faded(middle, middleOpacity));
        gradient.setColorAt(1, Qt::transparent);
        // Screen only lightens what lies beneath, so the glows add up where they overlap. The mode
        // stays set on the painter, which is why both base fills come before the first glow.
        painter.setCompositionMode(QPainter::CompositionMode_Screen);
        painter.fillRect(rect(), gradient);
    };
    // Stays in the upper left, with x within 0.15 to 0.45 and y within 0.2 to 0.4. At phase 0 in a
    // 900 by 600 widget its centre is (405, 180).
    glow({0.3 + 0.15 * std::cos(phi), 0.3 + 0.1 * std::sin(0.7 * phi)}, 40, 350, colors[0], 0.4,
         colors[1], 0.2);
    // Stays in the lower right, with x within 0.58 to 0.82 and y within 0.55 to 0.85. The
    // differing factors on phi keep the two glows from moving in step.
    glow({0.7 + 0.12 * std::sin(0.8 * phi), 0.7 + 0.15 * std::cos(0.6 * phi)}, 30, 300, colors[2],
         0.3, colors[3], 0.15);
}

}  // namespace mirl
