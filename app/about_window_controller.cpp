/*
 * Builds the About dialog's widgets once in the constructor and then pours an AboutWindowContent
 * into them. fill can run again at any time: it replaces the texts, the visibility of the build
 * details, the introduction and the stored page address. Both the build button and a click on the
 * introduction's link end in openCommitLink, which reads that stored address.
 */
#include "app/about_window_controller.h"

#include <QApplication>
#include <QDateTime>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTextBrowser>
#include <QTextCursor>
#include <QVBoxLayout>

#include "foundation/ui/web_page_opener.h"
#include "platform/crypto/crypto_library_version.h"
#include "platform/media/media_library_version.h"

namespace mirl {

namespace {

QLabel* centredLabel(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setAlignment(Qt::AlignHCenter);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

// Fractions of a second are dropped. fromSecsSinceEpoch yields local time, so the same build can
// show a different hour, or even day, in another time zone.
std::string formattedBuildDate(std::chrono::system_clock::time_point date) {
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(date.time_since_epoch()).count();
    const QDateTime local = QDateTime::fromSecsSinceEpoch(seconds);
    return QLocale().toString(local, QLocale::ShortFormat).toStdString();
}

}  // namespace

AboutWindowController::AboutWindowController(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("About MirlPlay"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);

    auto* icon = new QLabel(this);
    icon->setAlignment(Qt::AlignHCenter);
    icon->setPixmap(QApplication::windowIcon().pixmap(96, 96));
    layout->addWidget(icon);

    auto* name = centredLabel(this);
    name->setText(QStringLiteral("MirlPlay"));
    QFont nameFont = name->font();
    nameFont.setPointSize(24);
    nameFont.setWeight(QFont::Light);
    name->setFont(nameFont);
    layout->addWidget(name);

    versionLabel_ = centredLabel(this);
    playbackEngineLabel_ = centredLabel(this);
    frameworkLabel_ = centredLabel(this);
    buildDateLabel_ = centredLabel(this);
    buildBranchButton_ = new QPushButton(this);
    buildBranchButton_->setFlat(true);
    connect(buildBranchButton_, &QPushButton::clicked, this, [this] { openCommitLink(); });
    // The casts give the braced list one element type; a mix of QLabel and QPushButton pointers
    // would not deduce.
    for (QWidget* widget :
         {static_cast<QWidget*>(versionLabel_), static_cast<QWidget*>(playbackEngineLabel_),
          static_cast<QWidget*>(frameworkLabel_), static_cast<QWidget*>(buildDateLabel_),
          static_cast<QWidget*>(buildBranchButton_)}) {
        layout->addWidget(widget);
    }
    buildDateLabel_->hide();
    buildBranchButton_->hide();

    detailTextView_ = new QTextBrowser(this);
    detailTextView_->setReadOnly(true);
    detailTextView_->setFrameShape(QFrame::NoFrame);
    // Keeps the text browser from navigating to a clicked address and replacing the introduction.
    // anchorClicked is still emitted, and the handler below does the opening.
    detailTextView_->setOpenLinks(false);
    connect(detailTextView_, &QTextBrowser::anchorClicked, this,
            [this](const QUrl&) { openCommitLink(); });
    // Lets the dialog's own background show behind the text.
    detailTextView_->viewport()->setAutoFillBackground(false);
    detailTextView_->setMinimumSize(420, 200);
    layout->addWidget(detailTextView_);
    // Must stay after the widgets are made, since fill dereferences all of them.
    fill(currentContent());
}

void AboutWindowController::showWindow() {
    show();
    // show() does nothing for a window that is already visible, so raising and activating bring
    // one hidden behind others to the front.
    raise();
    activateWindow();
}

AboutWindowContent AboutWindowController::currentContent() {
    // The braces fill LibraryVersions in declaration order: media, toolkit, crypto. qVersion()
    // reports the Qt loaded at run time, not the one compiled against.
    return AboutWindowContent::make(InfoDictionary::shared(),
                                    {platform::media::mediaLibraryVersion(), qVersion(),
                                     platform::crypto::cryptoLibraryVersion()},
                                    formattedBuildDate);
}

void AboutWindowController::openCommitLink() {
    // Without a page for this build the button only names the build.
    if (!productPage_) return;
    openWebPage(*productPage_);
}

void AboutWindowController::fill(const AboutWindowContent& content) {
    // Copied even when empty, so a page from an earlier fill cannot stay behind the button.
    productPage_ = content.productPage;
    versionLabel_->setText(QString::fromStdString(content.versionText));
    playbackEngineLabel_->setText(QString::fromStdString(content.playbackEngineText));
    frameworkLabel_->setText(QString::fromStdString(content.frameworkText));
    // Visibility is set on every fill, in both directions. A label without a value keeps its old
    // text but is hidden.
    buildDateLabel_->setVisible(content.buildDate.has_value());
    buildBranchButton_->setVisible(content.buildTitle.has_value());
    if (content.buildDate) buildDateLabel_->setText(QString::fromStdString(*content.buildDate));
    if (content.buildTitle) {
        buildBranchButton_->setText(QString::fromStdString(*content.buildTitle));
    }

    // Without this a second fill would append its introduction to the first.
    detailTextView_->clear();
    QTextCursor cursor(detailTextView_->document());
    QTextBlockFormat spacing;
    spacing.setLineHeight(4, QTextBlockFormat::LineDistanceHeight);
    // Set on the first, still empty block. Each line break inserted below starts a block that
    // takes over the current block's format, so the spacing reaches the whole text.
    cursor.setBlockFormat(spacing);
    for (const auto& piece : content.intro) {
        using Style = AboutWindowContent::IntroPiece::Style;
        QTextCharFormat format;
        const bool body = piece.style == Style::body;
        format.setFontPointSize(body ? 13 : 12);
        format.setForeground(palette().color(body ? QPalette::WindowText
                                             : piece.style == Style::link
                                                 ? QPalette::Link
                                                 : QPalette::PlaceholderText));
        if (piece.style == Style::link) {
            format.setAnchor(true);
            format.setAnchorHref(QString::fromStdString(piece.address));
        }
        cursor.insertText(QString::fromStdString(piece.text), format);
    }
    // The introduction is read from its first line.
    detailTextView_->moveCursor(QTextCursor::Start);
}

}  // namespace mirl
