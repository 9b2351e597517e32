#pragma once

#include <QDialog>
#include <optional>
#include <string>

#include "app/about_window_content.h"
#include "app/app_windows.h"

class QLabel;
class QPushButton;
class QTextBrowser;

namespace mirl {

// The About window: the application's name, version, the libraries this
// build runs on (read at run time), the development-build details and a
// short introduction. The shell makes it once and keeps it; it is filled
// once, with this build's content. Main thread only.
class AboutWindowController final : public QDialog, public AppWindow {
  public:
    explicit AboutWindowController(QWidget* parent = nullptr);

    void showWindow() override;

    // This build's content, with the versions the libraries report.
    static AboutWindowContent currentContent();

    QLabel* versionLabel() const { return versionLabel_; }
    QLabel* playbackEngineLabel() const { return playbackEngineLabel_; }
    QLabel* frameworkLabel() const { return frameworkLabel_; }
    QLabel* buildDateLabel() const { return buildDateLabel_; }
    QPushButton* buildBranchButton() const { return buildBranchButton_; }
    QTextBrowser* detailTextView() const { return detailTextView_; }

    void fill(const AboutWindowContent& content);
    // The build button and the introduction's link: the maker's page in the
    // user's browser; nothing when this build names none.
    void openCommitLink();

  private:
    QLabel* versionLabel_ = nullptr;
    QLabel* playbackEngineLabel_ = nullptr;
    QLabel* frameworkLabel_ = nullptr;
    QLabel* buildDateLabel_ = nullptr;
    QPushButton* buildBranchButton_ = nullptr;
    QTextBrowser* detailTextView_ = nullptr;
    std::optional<std::string> productPage_;
};

}  // namespace mirl
