#pragma once

// The welcome window's sidebar: the application's icon, name and version,
// the quick actions and tools, and the privacy badge at its foot.

#include <QWidget>
#include <vector>

#include "welcome-privacy-history/ui/welcome_view_context.h"

namespace mirl {

class PrivacyStatusBadge;
class SidebarNavRow;

class WelcomeSidebar final : public QWidget {
  public:
    static constexpr int width = 240;

    explicit WelcomeSidebar(WelcomeViewContext context, QWidget* parent = nullptr);

    // Open File, Open URL, Open Web, Privacy Center, Settings.
    const std::vector<SidebarNavRow*>& rows() const { return rows_; }
    PrivacyStatusBadge& badge() const { return *badge_; }
    // The background: opaque under reduced transparency, else translucent.
    QColor backgroundColor() const;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    SidebarNavRow* addRow(const char* icon, const char* key, const char* english,
                          std::optional<std::string> shortcut);

    WelcomeViewContext context_;
    std::vector<SidebarNavRow*> rows_;
    PrivacyStatusBadge* badge_;
};

}  // namespace mirl
