/*
 * Runs the guide window as a small state machine around one page view. Each show starts a load and
 * a timer; the view answers through the delegate methods, and whichever of finish, failure or
 * timeout comes first ends the loading state. State changes go through setState, which keeps the
 * visible widget and the timer in step with the state. Navigation requests from the view are
 * settled by GuideNavigationPolicy, and the browser is opened from here when it says so.
 */
#include "app/guide_window_controller.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>

#include "app/guide_navigation_policy.h"
#include "app/guide_window_button_cell.h"
#include "browser/web_module_loader.h"
#include "foundation/info_dictionary.h"
#include "foundation/localization.h"
#include "foundation/logger.h"
#include "foundation/ui/web_page_opener.h"

namespace mirl {

namespace {

using Decision = GuideNavigationPolicy::Decision;

// The box belongs to its parent and the label to the box, so neither needs deleting by the caller.
QFrame* makeFailedBox(QWidget* parent) {
    auto* box = new QFrame(parent);
    box->setFrameShape(QFrame::StyledPanel);
    auto* layout = new QVBoxLayout(box);
    auto* text = new QLabel(
        QStringLiteral("The page could not be loaded. Check the network connection, or open "
                       "the page in your browser."),
        box);
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignCenter);
    layout->addWidget(text);
    box->setMaximumWidth(420);
    return box;
}

}  // namespace

GuideWindowController::Options GuideWindowController::standardOptions() {
    Options options;
    options.productPage = InfoDictionary::shared().websiteURL();
    options.siteRoot = InfoDictionary::shared().websiteRootURL().value_or("");
    // The module is asked for only when a window first needs a view. A null result is passed on
    // and ends in the failure box.
    options.makePageView = [](QWidget* parent) -> std::unique_ptr<GuidePageView> {
        WebModule* module = WebModuleLoader::load();
        return module ? module->makeGuidePageView(parent) : nullptr;
    };
    options.openInBrowser = openWebPage;
    return options;
}

GuideWindowController::GuideWindowController(Options options, QWidget* parent)
    : QDialog(parent), options_(std::move(options)) {
    resize(800, 600);
    auto* layout = new QVBoxLayout(this);
    container_ = new QWidget(this);
    // The view, the spinner and the failure box share one place.
    auto* stack = new QGridLayout(container_);
    stack->setContentsMargins(0, 0, 0, 0);
    spinner_ = new QProgressBar(container_);
    // An equal minimum and maximum makes a progress bar show a busy indicator instead of a
    // percentage.
    spinner_->setRange(0, 0);
    spinner_->setTextVisible(false);
    spinner_->setMaximumWidth(160);
    spinner_->hide();
    failedBox_ = makeFailedBox(container_);
    failedBox_->hide();
    stack->addWidget(spinner_, 0, 0, Qt::AlignCenter);
    stack->addWidget(failedBox_, 0, 0, Qt::AlignCenter);
    layout->addWidget(container_, 1);

    auto* buttons = new QHBoxLayout();
    visitButton_ = new GuideWindowButtonCell(QStringLiteral("Visit Website"), this);
    continueButton_ = new GuideWindowButtonCell(QStringLiteral("Continue"), this);
    // Enter in the dialog presses Continue.
    continueButton_->setDefault(true);
    buttons->addStretch(1);
    buttons->addWidget(visitButton_);
    buttons->addWidget(continueButton_);
    layout->addLayout(buttons);
    connect(continueButton_, &QPushButton::clicked, this, [this] { continueBtnAction(); });
    connect(visitButton_, &QPushButton::clicked, this, [this] { visitMirlWebsite(); });

    loadTimer_ = new QTimer(this);
    loadTimer_->setSingleShot(true);
    connect(loadTimer_, &QTimer::timeout, this, [this] {
        // A timeout counts only against a load still under way.
        if (state_ != LoadState::loading) return;
        Logger::log("The guide page did not load in time", Logger::Level::warning);
        if (webView_) webView_->stop();
        setState(LoadState::failed);
    });
}

// The members are destroyed before the QDialog base deletes its child widgets, so the page view
// goes while its container still exists.
GuideWindowController::~GuideWindowController() {
    // The view must not call back into a window being destroyed.
    if (webView_) webView_->setDelegate(nullptr);
}

void GuideWindowController::show(const std::vector<Page>&) {
    // The state is set before the window appears, so it opens with the right widget already
    // chosen.
    loadHighlightsPage();
    QDialog::show();
    raise();
    activateWindow();
}

void GuideWindowController::loadHighlightsPage() {
    setWindowTitle(QString::fromStdString(Localization::string("guide.highlights", "Highlights")));
    // One view serves every show: each would otherwise keep a page and its
    // renderer alive for as long as the window lives.
    if (!webView_ && options_.makePageView) {
        // If the factory returns null, webView_ stays empty and the next show tries again.
        webView_ = options_.makePageView(container_);
        if (webView_) {
            webView_->setDelegate(this);
            static_cast<QGridLayout*>(container_->layout())->addWidget(webView_->widget(), 0, 0);
            // The view shares the grid cell with the spinner and the failure box, so it is placed
            // beneath them.
            webView_->widget()->lower();
        }
    }
    if (!webView_ || !options_.productPage) {
        Logger::log(!webView_ ? "No web view for the guide" : "No product page for the guide",
                    Logger::Level::warning);
        setState(LoadState::failed);
        return;
    }
    // The state and the timer are set before load is called: didFinish is ignored outside the
    // loading state, and an answer given during the call must find a running timer to stop.
    // Starting the timer again on a repeated show gives the new load its full time.
    setState(LoadState::loading);
    loadTimer_->start(options_.loadTimeout);
    webView_->load(*options_.productPage);
}

void GuideWindowController::setState(LoadState state) {
    state_ = state;
    spinner_->setVisible(state == LoadState::loading);
    failedBox_->setVisible(state == LoadState::failed);
    // The view is hidden during loading as well as after a failure, so a reloaded page does not
    // show its old content behind the spinner.
    if (webView_) webView_->widget()->setVisible(state == LoadState::shown);
    if (state != LoadState::loading) loadTimer_->stop();
}

// Closing only hides the window, so the view is kept for the next show.
void GuideWindowController::continueBtnAction() { close(); }

void GuideWindowController::visitMirlWebsite() {
    if (options_.productPage && options_.openInBrowser)
        options_.openInBrowser(*options_.productPage);
}

bool GuideWindowController::decidePolicyFor(const std::optional<std::string>& url,
                                            bool isMainFrame) {
    switch (GuideNavigationPolicy::decide(url, options_.siteRoot)) {
        case Decision::allow:
            return true;
        case Decision::cancel:
            return false;
        case Decision::openInBrowser:
            // A frame of another site embedded in the page is left out; only
            // what the user follows opens in the browser, or loading the
            // page would open browser tabs by itself.
            if (isMainFrame && options_.openInBrowser) options_.openInBrowser(*url);
            return false;
    }
    return false;
}

void GuideWindowController::didFinish() {
    // A finish that arrives after the timeout is ignored: with a limit of 60 seconds, a page
    // finishing at 61 leaves the failure box up.
    if (state_ == LoadState::loading) setState(LoadState::shown);
}

void GuideWindowController::didFail() { setState(LoadState::failed); }

}  // namespace mirl
