#pragma once

// A localised text of the welcome windows with its English default.

#include <QFont>
#include <QString>
#include <QtMath>

class QLabel;
class QWidget;

#include "foundation/localization.h"

namespace mirl {

inline QString welcomeText(const char* key, const char* english) {
    return QString::fromStdString(Localization::string(key, std::string(english)));
}

// The layouts are measured in points of one pixel each at scale 1, so the
// texts are sized in pixels: desktop point sizes would come out a third
// larger at 96 dots per inch and overflow them.
inline void setDesignSize(QFont& font, double points) { font.setPixelSize(qRound(points)); }

// A label of the text at that size and weight.
QLabel* welcomeLabel(const QString& text, double points, QFont::Weight weight, QWidget* parent);

}  // namespace mirl
