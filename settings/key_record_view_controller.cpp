/*
 * Edits one binding as two texts, a key and an action. Recorded keys, media buttons and
 * setKeyCode() fill the key; the rule editor, typing and setAction() fill the action. Changes from
 * these routes end in controlTextDidChange(), which tests the pair as a configuration file entry,
 * shows any problem and reports when readiness flips.
 */
#include "settings/key_record_view_controller.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "foundation/localization.h"
#include "foundation/notification_center.h"
#include "foundation/notification_names.h"
#include "foundation/ui/help_text_label.h"
#include "key-bindings/key_binding_data_loader.h"
#include "key-bindings/key_binding_translator.h"
#include "key-bindings/key_code_helper.h"
#include "key-bindings/key_mapping.h"
#include "platform/dispatch/main_queue.h"
#include "settings/key_record_view.h"
#include "settings/rule_editor_row.h"

namespace mirl {

namespace {

QString text(const std::string& key, const std::string& english) {
    return QString::fromStdString(Localization::string(key, english));
}

}  // namespace

KeyRecordViewController::KeyRecordViewController(QWidget* parent) : QWidget(parent) {
    setObjectName("KeyRecordViewController");
    auto* column = new QVBoxLayout(this);

    keyRecordView_ = new KeyRecordView();
    // The layout is installed on the recorder itself, which places the label inside its frame.
    auto* recorderRow = new QVBoxLayout(keyRecordView_);
    keyLabel_ = new QLineEdit();
    keyLabel_->setObjectName("keyLabel");
    keyLabel_->setReadOnly(true);
    keyLabel_->setFrame(false);
    keyLabel_->setAlignment(Qt::AlignCenter);
    // Keeps keyboard focus with the surrounding recorder, whose key handler fills this label.
    keyLabel_->setFocusPolicy(Qt::NoFocus);
    recorderRow->addWidget(keyLabel_);
    column->addWidget(keyRecordView_);
    keyRecordView_->recordedKeyDown = [this](const KeyEvent& event) {
        keyLabel_->setText(QString::fromStdString(KeyCodeHelper::playbackKeyCode(event)));
        keyRecordView_->setAccessibleDescription(keyLabel_->text());
        // No signal of the label is connected, so code that sets its text has to ask for the check
        // itself.
        controlTextDidChange();
    };

    auto* media = new QWidget();
    auto* mediaRow = new QHBoxLayout(media);
    mediaRow->setContentsMargins(0, 0, 0, 0);
    // The button ids are the indexes chooseMediaKeyAction() uses for its names, so the two lists
    // must keep the same order.
    mediaKeys_ = new QButtonGroup(this);
    const std::pair<QString, int> mediaButtons[] = {{text("keymapping.media_play", "Play"), 0},
                                                    {text("keymapping.media_prev", "Previous"), 1},
                                                    {text("keymapping.media_next", "Next"), 2}};
    for (const auto& [title, tag] : mediaButtons) {
        auto* button = new QPushButton(title);
        mediaKeys_->addButton(button, tag);
        mediaRow->addWidget(button);
    }
    QObject::connect(mediaKeys_, &QButtonGroup::idClicked, this,
                     [this](int tag) { chooseMediaKeyAction(tag); });
    column->addWidget(media);

    ruleEditor_ = new RuleEditorRow(KeyBindingDataLoader::load());
    ruleEditor_->setAccessibleName(text("keymapping.action", "Shortcut action"));
    // The callback writes to actionTextField_, which is created just below, so nothing may trigger
    // it before then.
    ruleEditor_->rowsDidChange = [this] { updateCommandField(); };
    column->addWidget(ruleEditor_);

    actionTextField_ = new QLineEdit();
    actionTextField_->setObjectName("actionTextField");
    actionTextField_->setAccessibleName(text("keymapping.playback_command", "Playback command"));
    // Fires for setText() as well as for typing, which is why setAction() and updateCommandField()
    // do not run the check themselves.
    QObject::connect(actionTextField_, &QLineEdit::textChanged, this,
                     [this] { controlTextDidChange(); });
    column->addWidget(actionTextField_);

    problemLabel_ = new HelpTextLabel();
    problemLabel_->setObjectName("problemLabel");
    column->addWidget(problemLabel_);

    // Delivered on the main queue, holding the editor only while it exists.
    std::weak_ptr<KeyRecordViewController*> weak = self_;
    keyBindingInputObserver_ = NotificationObserverToken::observe(
        NotificationCenter::defaultCenter(), notification_names::mirlKeyBindingInputChanged(),
        [weak](const Notification&) {
            // The strong pointer dies with the editor, so a block still queued at that point gets
            // nothing from lock() and returns. The lock does not keep the widget alive, so the
            // editor has to be destroyed on the main thread too.
            if (auto self = weak.lock()) (*self)->updateCommandField();
        },
        [](std::function<void()> block) { platform::dispatch::MainQueue::post(std::move(block)); });
    controlTextDidChange();
}

// Defined here because destroying the observer token needs its complete type, which the header
// only declares.
KeyRecordViewController::~KeyRecordViewController() = default;

std::string KeyRecordViewController::keyCode() const { return keyLabel_->text().toStdString(); }

void KeyRecordViewController::setKeyCode(const std::string& key) {
    keyLabel_->setText(QString::fromStdString(key));
    keyRecordView_->setAccessibleDescription(keyLabel_->text());
    controlTextDidChange();
}

std::string KeyRecordViewController::action() const {
    return actionTextField_->text().toStdString();
}

void KeyRecordViewController::setAction(const std::string& action) {
    actionTextField_->setText(QString::fromStdString(action));
}

void KeyRecordViewController::chooseMediaKeyAction(int tag) {
    static const char* const names[] = {"PLAY", "PREV", "NEXT"};
    // Tag 1 gives PREV, for example; a tag outside 0 to 2 leaves the key as it was.
    if (tag >= 0 && tag <= 2) keyLabel_->setText(names[tag]);
    keyRecordView_->setAccessibleDescription(keyLabel_->text());
    controlTextDidChange();
}

void KeyRecordViewController::updateCommandField() {
    const auto& criteria = ruleEditor_->criteria();
    // With no rule chosen, the action already in the field is kept; otherwise the composed command
    // replaces it.
    if (criteria.empty()) return;
    actionTextField_->setText(QString::fromStdString(KeyBindingTranslator::string(criteria)));
}

void KeyRecordViewController::controlTextDidChange() {
    const std::string key = keyCode();
    const std::string typed = action();
    std::optional<std::string> problem;
    // A half-filled form is not ready but shows no problem either, since there is no full entry to
    // test yet.
    if (!key.empty() && !typed.empty()) {
        // The key is escaped before the test, while the action goes in as typed.
        KeyMapping candidate(KeyCodeHelper::escapeReservedPlaybackKeys(key), "", false,
                             std::nullopt);
        candidate.setRawAction(typed);
        problem = candidate.confFileProblem();
    }
    problemLabel_->setText(QString::fromStdString(problem.value_or("")));
    const bool ready = !key.empty() && !typed.empty() && !problem;
    // Listeners hear about flips alone: typing more characters into an action that stays valid
    // calls nothing. At construction both texts are empty, so ready stays false and no call is
    // made.
    if (ready == ready_) return;
    // Stored before the callback, so a listener that calls ready() sees the new value.
    ready_ = ready;
    if (readyChanged) readyChanged(ready_);
}

}  // namespace mirl
