#pragma once

#include <QLabel>
#include <QMessageBox>
#include <QString>
#include <QTextDocument>

// Text that comes from outside (a service's error message, a file, track,
// chapter or page name, a stream's metadata) is shown as its own
// characters. Qt guesses that text which looks like markup is rich text, so
// a name such as "<h1>x</h1>" would be drawn as a heading, a message could
// dress itself as another, and an <img> could read a local file.
namespace mirl {

inline void showAsPlainText(QLabel* label) {
    if (!label) return;
    label->setTextFormat(Qt::PlainText);
    label->setOpenExternalLinks(false);
}

// The alert's message and its informative text, whose label Qt makes when
// that text is first set (rich, with links that open).
inline void setPlainText(QMessageBox* box, const QString& text) {
    box->setTextFormat(Qt::PlainText);
    box->setText(text);
}

inline void setPlainInformativeText(QMessageBox* box, const QString& text) {
    box->setInformativeText(text);
    showAsPlainText(box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel")));
}

// A tool tip is rich whenever its text looks like markup; such a text is
// made into markup that shows it as it is.
inline QString plainToolTip(const QString& text) {
    return Qt::mightBeRichText(text) ? Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal) : text;
}

}  // namespace mirl
