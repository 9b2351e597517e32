#pragma once

#include <QLineEdit>

namespace mirl {

// A text field with rounded-bezel padding: 4 points across, 2 down.
class RoundedTextField : public QLineEdit {
  public:
    explicit RoundedTextField(QWidget* parent = nullptr) : QLineEdit(parent) {
        setTextMargins(4, 2, 4, 2);
    }
};

}  // namespace mirl
