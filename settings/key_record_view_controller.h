#pragma once

#include <QWidget>
#include <functional>
#include <memory>
#include <string>

class QButtonGroup;
class QLabel;
class QLineEdit;

namespace mirl {

class KeyRecordView;
class NotificationObserverToken;
class RuleEditorRow;

// The binding editor: a key recorder, three media-key buttons, a rule
// editor that composes an action from the command tree, and the action
// text, which may also be typed. `ready` holds while both texts are set and
// a configuration file can hold them as they are (otherwise the reason is
// shown under the fields).
class KeyRecordViewController : public QWidget {
  public:
    explicit KeyRecordViewController(QWidget* parent = nullptr);
    ~KeyRecordViewController() override;

    std::string keyCode() const;
    void setKeyCode(const std::string& key);
    std::string action() const;
    void setAction(const std::string& action);
    bool ready() const { return ready_; }
    std::function<void(bool ready)> readyChanged;

    KeyRecordView& keyRecordView() const { return *keyRecordView_; }
    RuleEditorRow& ruleEditor() const { return *ruleEditor_; }
    QLineEdit& actionTextField() const { return *actionTextField_; }
    QLabel& problemLabel() const { return *problemLabel_; }

    // The media-key choice: 0 PLAY, 1 PREV, 2 NEXT.
    void chooseMediaKeyAction(int tag);
    void updateCommandField();

  private:
    void controlTextDidChange();

    KeyRecordView* keyRecordView_ = nullptr;
    QLineEdit* keyLabel_ = nullptr;
    QLineEdit* actionTextField_ = nullptr;
    RuleEditorRow* ruleEditor_ = nullptr;
    QLabel* problemLabel_ = nullptr;
    QButtonGroup* mediaKeys_ = nullptr;
    bool ready_ = false;
    std::unique_ptr<NotificationObserverToken> keyBindingInputObserver_;
    std::shared_ptr<KeyRecordViewController*> self_ =
        std::make_shared<KeyRecordViewController*>(this);
};

}  // namespace mirl
