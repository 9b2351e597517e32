/*
 * Turns a list of timed cues into one text box over the video. Cues come from a background file
 * reading or ready made; each update picks the cue for the media time, derives font and style from
 * the container's height, cuts the text to two lines and places the box. Frames are kept with y
 * pointing up and flipped when they reach Qt. The index of the shown cue and a cached layout both
 * refer to positions in the cue list, so whatever replaces the list must reset them. A place the
 * user dragged the box to wins over the computed one until it is reset.
 */
#include "subtitles/ui/external_subtitle_overlay.h"

#include <QFontMetricsF>
#include <QGraphicsDropShadowEffect>
#include <QGuiApplication>
#include <QScreen>
#include <algorithm>
#include <cmath>

#include "platform/text/unicode_properties.h"
#include "subtitles/directory_listing.h"
#include "subtitles/subtitle_log.h"
#include "subtitles/subtitle_text_scan.h"
#include "subtitles/ui/subtitle_display_view.h"
#include "subtitles/ui/subtitle_text_layer.h"

namespace mirl {

namespace {

using SubtitleSupport::Cue;

const SubtitleLog& captionLog() {
    static const SubtitleLog log("live-caption");
    return log;
}

const SubtitleLog& subtitleLog() {
    static const SubtitleLog log("subtitle");
    return log;
}

// The buffer bounds the result: a huge value such as 1e300 is cut to 63 characters rather than
// overrunning it.
std::string twoDecimals(double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.2f", value);
    return buffer;
}

// More than two lines hold at the smallest text in the widest window: the
// rest of a longer cue is never shown, and laying it out would take the main
// thread for as long as the text is long.
constexpr std::size_t maxLaidOutCharacters = 8192;

// The text's first characters, up to the most that two lines can show.
QString capped(std::string_view text) {
    // A character takes at least one byte, so a text of at most 8192 bytes can't exceed the limit
    // and needs no splitting.
    if (text.size() <= maxLaidOutCharacters)
        return QString::fromUtf8(text.data(), qsizetype(text.size()));
    // A character takes at most four bytes: only that much is cut into
    // characters, however long the text.
    const std::string head(text.substr(0, 4 * maxLaidOutCharacters));
    const std::vector<std::string_view> characters = platform::text::graphemeClusters(head);
    // Adds up whole clusters, so the cut falls between two of them. Of 40,000 ASCII bytes, 32,768
    // are split and the first 8192 kept.
    std::size_t bytes = 0;
    for (std::size_t i = 0; i < std::min(characters.size(), maxLaidOutCharacters); ++i) {
        bytes += characters[i].size();
    }
    return QString::fromStdString(head.substr(0, bytes));
}

QString capped(const QString& text) {
    // A character is at least one UTF-16 unit.
    if (text.size() <= qsizetype(maxLaidOutCharacters)) return text;
    // These units come to at most 24,576 bytes of UTF-8, within the 32,768 that the other overload
    // looks at.
    return capped(text.left(qsizetype(maxLaidOutCharacters)).toStdString());
}

QString trimmed(const QString& text) {
    // Needs a name of its own: the trimmed view points into it until the copy is made.
    const std::string utf8 = text.toStdString();
    return QString::fromStdString(std::string(TextScan::trimWhitespaceAndNewlines(utf8)));
}

// Qt sizes fonts in points of the screen's resolution; the layout works in
// the container's pixels, so a size of n means a line about n pixels high.
double pixelsPerPoint() {
    // Without a screen, 96 dots per inch is assumed. That gives 4/3 pixels per point, so a 24
    // pixel text is set as 18 points.
    const QScreen* screen = QGuiApplication::primaryScreen();
    const double dpi = screen != nullptr ? screen->logicalDotsPerInchY() : 96.0;
    return dpi > 0 ? dpi / 72.0 : 96.0 / 72.0;
}

QColor qColor(const PlaybackColor& color) {
    const auto unit = [](double value) { return static_cast<float>(std::clamp(value, 0.0, 1.0)); };
    return QColor::fromRgbF(unit(color.red), unit(color.green), unit(color.blue),
                            unit(color.alpha));
}

}  // namespace

// The text layer is a child of the host view and the shadow belongs to the text layer, so deleting
// the host view frees all three.
ExternalSubtitleOverlay::ExternalSubtitleOverlay()
    : hostView_(new SubtitleDisplayView), textLayer_(new SubtitleTextLayer(hostView_)) {
    auto* shadow = new QGraphicsDropShadowEffect(textLayer_);
    shadow->setColor(QColor(0, 0, 0, static_cast<int>(0.9 * 255)));
    shadow->setBlurRadius(4 * 2);  // Qt's blur radius spans both sides of the shadow
    shadow->setOffset(0, 0);
    textLayer_->setGraphicsEffect(shadow);
    hostView_->hide();
    textLayer_->hide();
}

ExternalSubtitleOverlay::~ExternalSubtitleOverlay() {
    // A drag still under way has changed the application's cursor, which would otherwise outlast
    // the overlay.
    endDrag();
    delete hostView_.data();  // null when the video view already deleted it
}

QWidget* ExternalSubtitleOverlay::view() const { return hostView_; }

bool ExternalSubtitleOverlay::isShown() const { return hostView_ && !hostView_->isHidden(); }

QString ExternalSubtitleOverlay::displayedText() const {
    return textLayer_ ? textLayer_->text() : QString();
}

// Decides from the cue list and the visible flag alone. Whether a cue is due at the current time
// is settled by the next update.
void ExternalSubtitleOverlay::applyVisibility() {
    const bool hidden = cues_.empty() || !visible_;
    if (hostView_) hostView_->setHidden(hidden);
    if (textLayer_) textLayer_->setHidden(hidden);
}

// Records that no cue is shown, so showsAnotherCueAt stays false through a gap between cues and
// turns true when the next one begins.
void ExternalSubtitleOverlay::hide() {
    shownCue_ = noCue;
    if (hostView_) hostView_->hide();
    if (textLayer_) textLayer_->hide();
    currentFrame_ = QRectF();
}

void ExternalSubtitleOverlay::clear() {
    // Stops a running reading first, since its cues would fill the list again after it was
    // emptied.
    reader_.cancel();
    cues_.clear();
    laidOut_.reset();
    forgetShownCue();
    loadedPath_.reset();
    loadedDelay_.reset();
    currentFrame_ = QRectF();
    if (textLayer_) textLayer_->clear();
    hide();
    endDrag();
}

void ExternalSubtitleOverlay::load(const std::string& path, std::optional<double> newDelay,
                                   bool preservePosition) {
    if (newDelay) delay = *newDelay;
    // A URL is kept as it is; other paths get their "~" expanded before the comparison below, so
    // both spellings of a file count as the same.
    const std::string resolved =
        path.find("://") != std::string::npos
            ? path
            : DirectoryListing::expandTilde(path, DirectoryListing::homeFolder());
    // The same file keeps its cues; only a changed delay makes them be read
    // again, so that the overlay shows the delay the engine already uses.
    if (loadedPath_ == resolved &&
        (reader_.isReading() || (loadedDelay_ == delay && loadedEncoding_ == encoding))) {
        applyVisibility();
        return;
    }
    // The old cues go before the new reading begins, so the previous file's text isn't shown while
    // it runs.
    loadedPath_ = resolved;
    if (!preservePosition) userOrigin_.reset();
    cues_.clear();
    laidOut_.reset();
    applyVisibility();
    startReading(resolved);
}

void ExternalSubtitleOverlay::startReading(const std::string& path) {
    // Notes the values this reading starts with. If the delay changes meanwhile, load() leaves the
    // reading alone, but the next call after it ends sees the difference and reads again.
    loadedDelay_ = delay;
    loadedEncoding_ = encoding;
    reader_.read(
        path, delay,
        [this, path](std::vector<Cue> cues, std::optional<SubtitleFileError> error) {
            // A failed reading is logged and then finished like any other, so cuesLoaded runs for
            // it too and a caller waiting on it isn't left hanging.
            if (error) {
                subtitleLog().warning([&] {
                    return "Subtitle file not shown: " + SubtitleLog::safeURL(path) + " " +
                           error->description();
                });
            }
            finishReading(std::move(cues));
        },
        encoding);
}

// The new list and the reset state are in place before cuesLoaded runs, so the callback can call
// update() straight away. The layout cache is keyed by cue index, and the same index may now mean
// another text.
void ExternalSubtitleOverlay::finishReading(std::vector<Cue> cues) {
    cues_ = std::move(cues);
    laidOut_.reset();
    forgetShownCue();
    applyVisibility();
    if (cuesLoaded) cuesLoaded();
}

void ExternalSubtitleOverlay::load(std::vector<Cue> cues, const std::string& label) {
    // A file reading still under way would later replace this list with its own cues.
    reader_.cancel();
    loadedPath_ = label;
    // No file delay applies to a ready list. Being empty, it also never equals `delay`, so loading
    // a file whose path matches the label does read it.
    loadedDelay_.reset();
    cues_ = std::move(cues);
    laidOut_.reset();
    forgetShownCue();
    applyVisibility();
}

void ExternalSubtitleOverlay::setVisible(bool visible) {
    visible_ = visible;
    applyVisibility();
}

void ExternalSubtitleOverlay::resetUserPosition() { userOrigin_.reset(); }

// The scale is held to 0.5 to 3, and 3% of the height to 14 to 24. At scale 1 a height of 720
// gives 21.6, 1080 gives 24 and 300 gives 14. The comparison is written so that a NaN scale ends
// up as 3.
double ExternalSubtitleOverlay::fontSizeFor(double scale, double containerHeight) {
    const double s = scale < 3 ? std::max(scale, 0.5) : 3.0;
    const double base = std::clamp(containerHeight * 0.03, 14.0, 24.0);
    return s * base;
}

double ExternalSubtitleOverlay::sizingHeight(double containerHeight) const {
    return style.scaleWithWindow ? containerHeight : SubtitleStyle::fontReferenceHeight;
}

// With the style's size at the usual one this is fontSizeFor's result; twice the usual size
// doubles it. Sizes below 1 count as 1, so the text can't vanish.
double ExternalSubtitleOverlay::textSizeFor(double containerHeight) const {
    return fontSizeFor(scale, sizingHeight(containerHeight)) * std::max(style.fontSize, 1.0) /
           SubtitleStyle::usualFontSize;
}

// Leaves style.fontSize out: a larger font chosen in the style doesn't thicken borders or widen
// the spacing, while the scale and the window's height do.
double ExternalSubtitleOverlay::styleUnitFor(double containerHeight) const {
    return fontSizeFor(scale, sizingHeight(containerHeight)) / SubtitleStyle::usualFontSize;
}

QFont ExternalSubtitleOverlay::fontFor(double containerHeight) const {
    QFont font;  // the application's system font
    // The default style's font name stands for the system font, so it isn't passed to Qt as a
    // family.
    if (!style.fontName.empty() && style.fontName != SubtitleStyle().fontName)
        font.setFamily(QString::fromStdString(style.fontName));
    font.setWeight(style.bold ? QFont::Bold : QFont::Medium);
    font.setItalic(style.italic);
    font.setPointSizeF(textSizeFor(containerHeight) / pixelsPerPoint());
    if (style.spacing != 0)
        font.setLetterSpacing(QFont::AbsoluteSpacing,
                              style.spacing * styleUnitFor(containerHeight));
    return font;
}

// Border, outline and soft edge work together. Half the usual border gives a blur of 4 and no
// outline; the usual one a blur of 8; twice the usual keeps the blur at 8 and adds one usual
// border's width of outline, times the unit.
void ExternalSubtitleOverlay::applyStyle(double containerHeight) {
    // Border sizes count in the units of the font size, at the usual size:
    // they follow the window as the text does.
    const double unit = styleUnitFor(containerHeight);
    const double border = std::max(style.borderSize, 0.0);
    SubtitleTextLayer::Look look;
    look.text = qColor(style.textColor);
    look.background = qColor(style.backgroundColor);
    look.outline = qColor(style.borderColor);
    // The usual border is the soft edge alone; a wider one adds a solid
    // outline of the difference under it.
    look.outlineWidth = std::max(border - SubtitleStyle::usualBorderSize, 0.0) * unit;
    look.shadow = qColor(style.shadowColor);
    look.shadowOffset = std::max(style.shadowSize, 0.0) * unit;
    textLayer_->setLook(look);
    if (auto* edge = dynamic_cast<QGraphicsDropShadowEffect*>(textLayer_->graphicsEffect())) {
        QColor color = look.outline;
        color.setAlphaF(color.alphaF() * 0.9);
        edge->setColor(color);
        // Qt's blur radius spans both sides of the edge.
        edge->setBlurRadius(4 * 2 * std::min(border / SubtitleStyle::usualBorderSize, 1.0));
        // At zero blur the effect would still draw a hard copy of the text, so without a border it
        // is switched off.
        edge->setEnabled(border > 0);
    }
}

// The result must point into `cues_`, because callers subtract the list's start to get an index.
// It is valid until the list changes.
const SubtitleSupport::Cue* ExternalSubtitleOverlay::cueAt(double t) const {
    if (!visible_ || cues_.empty()) return nullptr;
    return liveCaptionMode ? SubtitleSupport::activeLiveCaption(cues_, t, 5.0)
                           : SubtitleSupport::activeCue(cues_, t);
}

// The marker equals neither a cue's index nor noCue, so showsAnotherCueAt is true until the next
// update, even if the new cue has the old one's index.
void ExternalSubtitleOverlay::forgetShownCue() { shownCue_ = unknownCue; }

bool ExternalSubtitleOverlay::showsAnotherCueAt(double t) const {
    const Cue* cue = cueAt(t);
    return (cue ? static_cast<std::size_t>(cue - cues_.data()) : noCue) != shownCue_;
}

void ExternalSubtitleOverlay::update(double t, const QRectF& bounds) {
    if (!visible_ || cues_.empty()) return hide();
    const Cue* cue = cueAt(t);
    if (cue == nullptr) {
        // Logged once on the change from shown to hidden; the reset keeps later updates in the
        // same gap quiet.
        if (liveCaptionMode && lastLoggedLiveCaptionText_) {
            captionLog().verbose([&] {
                return "overlay hidden at t=" + twoDecimals(t) +
                       " cueCount=" + std::to_string(cues_.size());
            });
            lastLoggedLiveCaptionText_.reset();
        }
        return hide();
    }
    // An empty optional differs from any text, so the first caption is logged as well. The log
    // gets the time and the length, not the words.
    if (liveCaptionMode && lastLoggedLiveCaptionText_ != cue->text) {
        captionLog().debug([&] {
            return "overlay show t=" + twoDecimals(t) +
                   " characters=" + std::to_string(platform::text::graphemeCount(cue->text));
        });
        lastLoggedLiveCaptionText_ = cue->text;
    }
    const double width = bounds.width();
    const double height = bounds.height();
    // A dragged place is measured in the old container's size, so a resize drops it, except in
    // mid-drag, when the box would jump away from the mouse. The stored size is also what
    // applyFrame and contains flip y with, so it must be set before them.
    if (QSizeF(width, height) != lastContainerSize_) {
        if (userOrigin_ && !isDragging_) userOrigin_.reset();
        lastContainerSize_ = QSizeF(width, height);
    }
    fontSize_ = textSizeFor(height);
    // Must be set before laidOutText is called, which compares the cached layout with `font_`.
    font_ = fontFor(height);
    applyStyle(height);
    textLayer_->setFont(font_);
    // From a width of 400 down, the fixed 40 outweighs the 10%: 1000 gives 900, but 300 gives 260.
    // The 16 taken off below is the box's padding of 8 on each side.
    const double widest = std::min(width * 0.9, width - 40);
    const QString text = laidOutText(*cue, widest - 16);
    // Kept to one side, the box is as wide as its text, so that it can
    // stand at the margin; centred, it spans the usual width.
    double layerWidth = widest;
    if (style.alignX != SubtitleStyle::AlignX::center) {
        layerWidth = std::min(
            widest, std::ceil(SubtitleTextLayer::measuredWidth(text, widest - 16, font_)) + 16);
    }
    const double textWidth = layerWidth - 16;
    textLayer_->setAlignment(style.alignX == SubtitleStyle::AlignX::left    ? Qt::AlignLeft
                             : style.alignX == SubtitleStyle::AlignX::right ? Qt::AlignRight
                                                                            : Qt::AlignHCenter);
    textLayer_->setText(text);
    // Takes the lower of the two heights, so the box never exceeds two lines plus its padding of 4
    // above and below.
    const double layerHeight =
        std::min(estimatedTextHeight(text, textWidth, font_), maxTwoLineTextHeight(font_)) + 8;
    QPointF origin =
        userOrigin_ ? *userOrigin_ : defaultFrameOrigin(bounds, layerWidth, layerHeight);
    // Applied to the dragged place too, as another cue may have a larger box. The clamped value
    // isn't stored back, so a smaller cue later returns to where the user put it.
    origin = clampedOrigin(origin, layerWidth, layerHeight, bounds);
    currentFrame_ = QRectF(origin, QSizeF(layerWidth, layerHeight));
    applyFrame(origin, QSizeF(layerWidth, layerHeight));
    hostView_->show();
    textLayer_->show();
    // Without a parent the view would be a window of its own; inside the video view it has to stay
    // above its siblings.
    if (hostView_->parentWidget() != nullptr) hostView_->raise();
    shownCue_ = static_cast<std::size_t>(cue - cues_.data());
}

const QString& ExternalSubtitleOverlay::laidOutText(const Cue& cue, double width) {
    // The engine asks several times a second; a cue is cut to its lines
    // once for each width and font.
    const auto index = static_cast<std::size_t>(&cue - cues_.data());
    // All three keys count: a new index means another text, while a new width or font moves the
    // line breaks. The returned reference lasts until the next layout or reset.
    if (!laidOut_ || laidOut_->cue != index || laidOut_->width != width ||
        laidOut_->font != font_) {
        laidOut_ =
            LaidOut{index, width, font_, limitedSubtitleText(capped(cue.text), width, font_)};
    }
    return laidOut_->text;
}

void ExternalSubtitleOverlay::applyFrame(const QPointF& origin, const QSizeF& size) {
    const double containerHeight = lastContainerSize_.height();
    // Flips y, since Qt wants the distance from the top: in a container 720 high, a box 60 high at
    // y 100 gets its top at 560.
    const QRectF frame(origin.x(), containerHeight - origin.y() - size.height(), size.width(),
                       size.height());
    hostView_->setGeometry(frame.toRect());
    textLayer_->setGeometry(QRectF(8, 4, size.width() - 16, size.height() - 8).toRect());
}

// Finds the longest run of whole characters that still fits in two lines with "..." added, by
// binary search on their number. With at most 8192 characters that takes 14 measurements or fewer.
// It relies on a longer prefix not being lower than a shorter one.
QString ExternalSubtitleOverlay::limitedSubtitleText(const QString& text, double width,
                                                     const QFont& font) const {
    const QString whole = trimmed(capped(text));
    if (whole.isEmpty() || width <= 0) return whole;
    const double maxHeight = maxTwoLineTextHeight(font);
    if (estimatedTextHeight(whole, width, font) <= maxHeight) return whole;
    const std::string utf8 = whole.toStdString();
    const std::vector<std::string_view> characters = platform::text::graphemeClusters(utf8);
    auto prefix = [&](std::size_t count) {
        std::size_t bytes = 0;
        for (std::size_t i = 0; i < count; ++i) bytes += characters[i].size();
        // Trimmed before the dots are added, so a cut after a space gives "word..." and not "word
        // ...".
        return trimmed(QString::fromStdString(utf8.substr(0, bytes))) + "...";
    };
    // Signed, because `high` reaches -1 when not even the dots alone fit. `best` is then empty and
    // the dots are returned anyway.
    std::ptrdiff_t low = 0;
    std::ptrdiff_t high = static_cast<std::ptrdiff_t>(characters.size());
    QString best;
    while (low <= high) {
        const std::ptrdiff_t mid = (low + high) / 2;
        const QString candidate = prefix(static_cast<std::size_t>(mid));
        if (estimatedTextHeight(candidate, width, font) <= maxHeight) {
            best = candidate;
            low = mid + 1;
        } else {
            high = mid - 1;
        }
    }
    return best.isEmpty() ? QStringLiteral("...") : best;
}

double ExternalSubtitleOverlay::estimatedTextHeight(const QString& text, double width,
                                                    const QFont& font) {
    return std::ceil(SubtitleTextLayer::measuredHeight(text, width, font));
}

double ExternalSubtitleOverlay::maxTwoLineTextHeight(const QFont& font) {
    const QFontMetricsF metrics(font);
    return std::ceil(2 * (metrics.ascent() + metrics.descent() + metrics.leading()));
}

// Margins are given for a reference height and grow with the container. Since y points up, the top
// alignment subtracts from the height. The subtitle position and the controls' inset count for the
// bottom alignment alone.
QPointF ExternalSubtitleOverlay::defaultFrameOrigin(const QRectF& bounds, double layerWidth,
                                                    double layerHeight) const {
    const double unit = bounds.height() / SubtitleStyle::marginReferenceHeight;
    const double marginX = std::max(style.marginX, 0.0) * unit;
    const double marginY = std::max(style.marginY, 0.0) * unit;
    double x = (bounds.width() - layerWidth) * 0.5;
    if (style.alignX == SubtitleStyle::AlignX::left) x = marginX;
    if (style.alignX == SubtitleStyle::AlignX::right) x = bounds.width() - layerWidth - marginX;
    switch (style.alignY) {
        case SubtitleStyle::AlignY::top:
            return {x, bounds.height() - layerHeight - marginY};
        case SubtitleStyle::AlignY::center:
            return {x, (bounds.height() - layerHeight) * 0.5};
        case SubtitleStyle::AlignY::bottom:
            break;
    }
    // The position lifts the text from its margin at the foot; the shown
    // controls keep it above them.
    const double lift =
        verticalPosition >= 0 ? std::min(verticalPosition, 100.0) / 100.0 * 0.16 : 0.0;
    return {x, std::max(marginY + bounds.height() * lift, std::max(bottomInset, 0.0))};
}

// The inner maximum matters for a box larger than the container: the limit would be negative, so
// the box is put at 0 instead. A box 900 wide in 1000 can have x from 0 to 100.
QPointF ExternalSubtitleOverlay::clampedOrigin(const QPointF& origin, double layerWidth,
                                               double layerHeight, const QRectF& bounds) {
    double x = origin.x() <= 0 ? 0 : origin.x();
    x = std::min(x, std::max(bounds.width() - layerWidth, 0.0));
    double y = origin.y() <= 0 ? 0 : origin.y();
    y = std::min(y, std::max(bounds.height() - layerHeight, 0.0));
    return {x, y};
}

bool ExternalSubtitleOverlay::contains(const QPointF& point) const {
    if (!isShown()) return false;
    const QPointF up(point.x(), lastContainerSize_.height() - point.y());
    // With y pointing up, top() is the frame's lower edge on screen. The far edges are excluded,
    // so an empty frame contains no point.
    return up.x() >= currentFrame_.left() && up.x() < currentFrame_.right() &&
           up.y() >= currentFrame_.top() && up.y() < currentFrame_.bottom();
}

bool ExternalSubtitleOverlay::handleMouseDown(const QPointF& point, const QRectF& bounds) {
    if (!contains(point)) return false;
    isDragging_ = true;
    dragStartMouse_ = QPointF(point.x(), bounds.height() - point.y());
    // Starts from where the box stands now, so that the first movement doesn't make it jump.
    dragStartOrigin_ = userOrigin_ ? *userOrigin_ : currentFrame_.topLeft();
    // Qt stacks override cursors, so a second press during a drag must not push another: endDrag
    // restores just one.
    if (!cursorPushed_) {
        QGuiApplication::setOverrideCursor(Qt::ClosedHandCursor);
        cursorPushed_ = true;
    }
    return true;
}

bool ExternalSubtitleOverlay::handleMouseDragged(const QPointF& point, const QRectF& bounds) {
    if (!isDragging_ || !dragStartMouse_ || !dragStartOrigin_) return false;
    const QPointF up(point.x(), bounds.height() - point.y());
    // Counted from the start of the drag rather than from the last event, so after being held at
    // an edge the box lines up with the mouse again. From (100, 50), moving 30 right and 20 up
    // proposes (130, 70).
    const QPointF proposed = *dragStartOrigin_ + (up - *dragStartMouse_);
    const QPointF origin =
        clampedOrigin(proposed, currentFrame_.width(), currentFrame_.height(), bounds);
    userOrigin_ = origin;
    const QRectF frame(origin.x(), bounds.height() - origin.y() - currentFrame_.height(),
                       currentFrame_.width(), currentFrame_.height());
    // Moving the host view carries its child text layer along; the size is unchanged, so nothing
    // is laid out again.
    hostView_->setGeometry(frame.toRect());
    return true;
}

void ExternalSubtitleOverlay::handleMouseUp() { endDrag(); }

// Does nothing without a drag, so mouse-up, clear() and the destructor can all call it. The
// dragged place in `userOrigin_` stays, and the next update uses it.
void ExternalSubtitleOverlay::endDrag() {
    if (!isDragging_) return;
    isDragging_ = false;
    dragStartMouse_.reset();
    dragStartOrigin_.reset();
    if (cursorPushed_) {
        QGuiApplication::restoreOverrideCursor();
        cursorPushed_ = false;
    }
}

}  // namespace mirl
