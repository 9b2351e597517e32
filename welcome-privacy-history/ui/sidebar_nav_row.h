#pragma once

// One action row of the welcome sidebar: a symbol, a title and, when given,
// the shortcut's text in a small box (a label only: the row installs no
// key equivalent). The pointer over it tints the symbol and the row.

#include <QAbstractButton>
#include <optional>
#include <string>

namespace mirl {

class SidebarNavRow final : public QAbstractButton {
  public:
    SidebarNavRow(std::string icon, const std::string& title, std::optional<std::string> shortcut,
                  QWidget* parent = nullptr);

    const std::optional<std::string>& shortcut() const { return shortcut_; }
    bool hovering() const { return hovering_; }
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

  private:
    std::string icon_;
    std::optional<std::string> shortcut_;
    bool hovering_ = false;
};

}  // namespace mirl
