/*
 * Only configures the widget: it paints no background, lets clicks through and cannot take the
 * keyboard focus.
 */
#include "subtitles/ui/subtitle_display_view.h"

namespace mirl {

SubtitleDisplayView::SubtitleDisplayView(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_TranslucentBackground);
    setAutoFillBackground(false);
    setFocusPolicy(Qt::NoFocus);
}

}  // namespace mirl
