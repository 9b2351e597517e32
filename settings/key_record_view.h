#pragma once

#include <QFrame>
#include <functional>
#include <string>

#include "key-bindings/key_event.h"

namespace mirl {

// The key recorder: takes focus on a click and reports every key press
// (none of them reaches the window's own handling).
class KeyRecordView : public QFrame {
  public:
    explicit KeyRecordView(QWidget* parent = nullptr);

    // Told about every key press.
    std::function<void(const KeyEvent&)> recordedKeyDown;
    const std::string& currentKey() const { return currentKey_; }

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool focusNextPrevChild(bool) override { return false; }

  private:
    void applyFocusAppearance(bool focused);
    std::string currentKey_;
};

}  // namespace mirl
