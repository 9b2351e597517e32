/*
 * Makes a label that is set to plain text before it receives its text, then sizes a copy of its
 * own font, keeping the family.
 */
#include "welcome-privacy-history/ui/welcome_text.h"

#include <QLabel>

#include "foundation/ui/plain_text.h"

namespace mirl {

QLabel* welcomeLabel(const QString& text, double points, QFont::Weight weight, QWidget* parent) {
    auto* label = new QLabel(parent);
    showAsPlainText(label);
    label->setText(text);
    QFont font = label->font();
    setDesignSize(font, points);
    font.setWeight(weight);
    label->setFont(font);
    return label;
}

}  // namespace mirl
