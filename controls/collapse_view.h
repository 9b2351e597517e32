#pragma once

#include <QWidget>

class QAbstractButton;

namespace mirl {

// A section that folds its content away under a trigger button (the quick
// settings panel's optional parts). A checkable trigger's state says whether
// the content shows; clicking it folds or unfolds and still runs whatever
// else the button is connected to.
class CollapseView : public QWidget {
  public:
    CollapseView(QAbstractButton* trigger, QWidget* content, QWidget* parent = nullptr);

    bool isFolded() const { return folded_; }
    void triggerAction();

  private:
    void updateContentView();

    QAbstractButton* trigger_;
    QWidget* content_;
    bool folded_ = true;
};

}  // namespace mirl
