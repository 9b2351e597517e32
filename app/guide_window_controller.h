#pragma once

#include <QDialog>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/app_windows.h"
#include "browser/guide_page_view.h"

class QFrame;
class QLabel;
class QProgressBar;
class QTimer;

namespace mirl {

class GuideWindowButtonCell;

// The guide window: the maker's product page in one web view that every
// show reloads, a spinner while it loads, a failure box when it cannot, a
// Continue button that closes the window and one that opens the page in
// the user's browser. Navigation stays on the maker's site; links elsewhere
// open in the browser. The shell makes it once and keeps it. Main thread.
class GuideWindowController final : public QDialog,
                                    public AppWindow,
                                    private GuidePageView::Delegate {
  public:
    enum class Page { highlights };
    enum class LoadState { none, loading, shown, failed };

    struct Options {
        std::optional<std::string> productPage;
        // "https://host/"; what starts with it loads in the window.
        std::string siteRoot;
        GuidePageViewFactory makePageView;
        std::function<void(const std::string& url)> openInBrowser;
        std::chrono::milliseconds loadTimeout{60000};
    };

    // This build's product page and site, the web module's page view, and
    // the desktop's default browser.
    static Options standardOptions();

    explicit GuideWindowController(Options options, QWidget* parent = nullptr);
    ~GuideWindowController() override;

    // Loads the product page (whatever the pages) and shows the window.
    void show(const std::vector<Page>& pages);
    void showWindow() override { show({Page::highlights}); }
    void continueBtnAction();
    void visitMirlWebsite();

    LoadState loadState() const { return state_; }
    GuidePageView* highlightsWebView() const { return webView_.get(); }
    QWidget* highlightsContainerView() const { return container_; }
    QProgressBar* highlightsLoadingIndicator() const { return spinner_; }
    QFrame* highlightsLoadingFailedBox() const { return failedBox_; }
    GuideWindowButtonCell* continueButton() const { return continueButton_; }
    GuideWindowButtonCell* visitButton() const { return visitButton_; }

  private:
    // GuidePageView::Delegate
    bool decidePolicyFor(const std::optional<std::string>& url, bool isMainFrame) override;
    void didFinish() override;
    void didFail() override;

    void loadHighlightsPage();
    void setState(LoadState state);

    Options options_;
    std::unique_ptr<GuidePageView> webView_;
    QWidget* container_ = nullptr;
    QProgressBar* spinner_ = nullptr;
    QFrame* failedBox_ = nullptr;
    GuideWindowButtonCell* continueButton_ = nullptr;
    GuideWindowButtonCell* visitButton_ = nullptr;
    QTimer* loadTimer_ = nullptr;
    LoadState state_ = LoadState::none;
};

}  // namespace mirl
