#pragma once
// Draws the current cue of a subtitle file, of the media's own text track,
// or the current live caption over the video, in the style the settings
// give (by default white text with a soft black edge): sized to the
// container, cut to two lines, placed by the alignment, margins and
// subtitle position, and draggable by the user. Main thread only.
//
// Geometry follows the container's width W and height H with the y axis
// pointing up from its lower-left corner (so a frame's y is the distance of
// its bottom edge from the container's bottom); the mouse handlers take Qt
// widget coordinates of the container and convert.
#include <QFont>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "subtitles/subtitle_file_reader.h"
#include "subtitles/subtitle_style.h"
#include "subtitles/subtitle_support.h"

class QWidget;

namespace mirl {

class SubtitleDisplayView;
class SubtitleTextLayer;

class ExternalSubtitleOverlay {
  public:
    ExternalSubtitleOverlay();
    ~ExternalSubtitleOverlay();
    ExternalSubtitleOverlay(const ExternalSubtitleOverlay&) = delete;
    ExternalSubtitleOverlay& operator=(const ExternalSubtitleOverlay&) = delete;

    // The host view, for attaching to the video view.
    QWidget* view() const;

    // Shows the subtitle file at `path` (a path, "~" allowed, or a URL). The
    // file is read in the background; `cuesLoaded` runs once its cues are in.
    // The same path again keeps its cues, unless the delay changed since
    // they were read.
    void load(const std::string& path, std::optional<double> delay, bool preservePosition);
    // Shows a ready cue list (live captions); `label` stands for the path.
    void load(std::vector<SubtitleSupport::Cue> cues, const std::string& label);
    void clear();
    void setVisible(bool visible);
    void resetUserPosition();

    // Chooses and lays out the cue for media time `t` in a container of the
    // given size.
    void update(double t, const QRectF& bounds);
    // Whether an update at `t` would show another cue, or none where one
    // shows, than the last update did; cheap enough for every picture.
    bool showsAnotherCueAt(double t) const;

    // Dragging; points in Qt coordinates of the container.
    bool contains(const QPointF& point) const;
    bool handleMouseDown(const QPointF& point, const QRectF& bounds);
    bool handleMouseDragged(const QPointF& point, const QRectF& bounds);
    void handleMouseUp();
    void endDrag();

    // Settings the engine copies in.
    double delay = 0;
    double verticalPosition = 100;
    double scale = 1.0;
    bool liveCaptionMode = false;
    // Height at the container's foot that the window's controls cover while
    // shown; the default place keeps the text's foot above it. The window
    // sets it, not the engine.
    double bottomInset = 0;
    // Font, size, colours and border; applied at the next update.
    SubtitleStyle style;
    // The encoding files are read in from the next reading on; empty to
    // find it from the bytes.
    std::string encoding;
    // Runs on the main thread when a file's cues have arrived.
    std::function<void()> cuesLoaded;

    // State, for the engine's checks and for tests.
    const std::vector<SubtitleSupport::Cue>& cues() const { return cues_; }
    const std::optional<std::string>& loadedPath() const { return loadedPath_; }
    bool isLoading() const { return reader_.isReading(); }
    bool isVisible() const { return visible_; }
    bool isDragging() const { return isDragging_; }
    const std::optional<QPointF>& userOrigin() const { return userOrigin_; }
    // The host view's frame as last laid out, y up: its y() is the bottom
    // edge's height above the container's bottom. Zero while hidden.
    const QRectF& currentFrame() const { return currentFrame_; }
    // Whether the host view is shown.
    bool isShown() const;
    QString displayedText() const;
    // The font size of the last layout, in container units.
    double fontSize() const { return fontSize_; }

    // The layout steps, exposed for their tests. A text longer than two
    // lines can ever show is cut to that before it is measured.
    QString limitedSubtitleText(const QString& text, double width, const QFont& font) const;
    static double estimatedTextHeight(const QString& text, double width, const QFont& font);
    static double maxTwoLineTextHeight(const QFont& font);
    QPointF defaultFrameOrigin(const QRectF& bounds, double layerWidth, double layerHeight) const;
    static QPointF clampedOrigin(const QPointF& origin, double layerWidth, double layerHeight,
                                 const QRectF& bounds);
    // The font for a container height at the current scale and style.
    QFont fontFor(double containerHeight) const;
    // The size of the usual font at a scale, for a container height.
    static double fontSizeFor(double scale, double containerHeight);

  private:
    // The height the text is sized for: the container's, unless the text
    // keeps one size whatever the window.
    double sizingHeight(double containerHeight) const;
    // The text's size in pixels for a container height, and the unit that
    // borders, shadows and letter spacing count in (the usual font size's
    // share of it), so that they follow the text.
    double textSizeFor(double containerHeight) const;
    double styleUnitFor(double containerHeight) const;
    void applyVisibility();
    void applyStyle(double containerHeight);
    void applyFrame(const QPointF& origin, const QSizeF& size);
    // The cue's text as two lines at most show it, for a width and the
    // current font; `cue` is one of `cues_`.
    const QString& laidOutText(const SubtitleSupport::Cue& cue, double width);
    void hide();
    // The cue an update at `t` shows; none when it shows nothing.
    const SubtitleSupport::Cue* cueAt(double t) const;
    // The cues changed: what was shown says nothing about them.
    void forgetShownCue();
    void startReading(const std::string& path);
    void finishReading(std::vector<SubtitleSupport::Cue> cues);

    QPointer<SubtitleDisplayView> hostView_;
    QPointer<SubtitleTextLayer> textLayer_;
    std::vector<SubtitleSupport::Cue> cues_;
    bool visible_ = true;
    std::optional<QPointF> userOrigin_;
    QSizeF lastContainerSize_{0, 0};
    std::optional<std::string> loadedPath_;
    std::optional<double> loadedDelay_;
    std::string loadedEncoding_;
    std::optional<std::string> lastLoggedLiveCaptionText_;
    QRectF currentFrame_;
    bool isDragging_ = false;
    std::optional<QPointF> dragStartMouse_;
    std::optional<QPointF> dragStartOrigin_;
    bool cursorPushed_ = false;
    QFont font_;
    double fontSize_ = 0;
    struct LaidOut {
        std::size_t cue;
        double width;
        QFont font;
        QString text;
    };
    // The last cue laid out; forgotten whenever the cues change.
    std::optional<LaidOut> laidOut_;
    // The index in `cues_` of the cue the last update showed; none when it
    // hid the text, unknown before the first update of these cues.
    static constexpr std::size_t noCue = SIZE_MAX;
    static constexpr std::size_t unknownCue = SIZE_MAX - 1;
    std::size_t shownCue_ = unknownCue;
    // Declared last: destroyed first, so no read completes into a
    // half-destroyed overlay.
    SubtitleFileReader reader_;
};

}  // namespace mirl
