/*
 * Lets toolbar buttons be rearranged by drag and drop and keeps the result as a list of kinds. Two
 * drags exist, told apart by MIME type: a copy drag from the available buttons inserts a new one,
 * and a move drag from the row reorders or removes one. After such a change updateItems reads the
 * kinds back from the row's buttons and passes them by callback to the sheet's currentButtonTypes.
 * In the other direction initItems rebuilds the row from a list without calling back. QDrag::exec
 * returns only when the drag is over, so the drop handler runs before startDrag goes on.
 */
#include "settings/pref_osc_toolbar_settings_sheet_controller.h"

#include <QDrag>
#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "controls/osc_toolbar_button.h"
#include "settings/preference_controls.h"

namespace mirl {

namespace {

using Button = ToolbarItemsModel::Button;
using PreferenceControls::text;

// The kinds offered for dragging, in the order shown; a kind left out here could not be dragged
// in.
constexpr Button kAllKinds[] = {Button::settings, Button::fullScreen, Button::subTrack};

// The kind travels as the decimal text of its number, which decode reads back.
QByteArray encode(Button kind) { return QByteArray::number(static_cast<qlonglong>(kind)); }

// Gives nothing both when the format is absent and when its bytes are not a whole number, so
// callers treat a malformed payload like a drag of another type.
std::optional<std::int64_t> decode(const QMimeData& data, const char* type) {
    if (!data.hasFormat(type)) return std::nullopt;
    bool ok = false;
    const qlonglong value = data.data(type).toLongLong(&ok);
    if (!ok) return std::nullopt;
    return value;
}

// A button that starts a drag instead of clicking.
class DragButton : public QToolButton {
  public:
    std::function<void()> startDrag;

  protected:
    // The base class is not called, so a mouse press neither sinks the button nor leads to a
    // click. The handler returns only after the whole drag has ended.
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && startDrag) startDrag();
    }
};

QWidget* availableItem(Button kind, QWidget* source) {
    auto* item = new QWidget();
    auto* column = new QVBoxLayout(item);
    auto* button = new DragButton();
    // Only a copy is offered, so the item stays in place. Without an image the drag still runs,
    // just with no picture of the button.
    button->startDrag = [button, kind, source] {
        auto* drag = new QDrag(source);
        auto* data = new QMimeData();
        data->setData(PrefOSCToolbarSettingsSheetController::availableType, encode(kind));
        drag->setMimeData(data);
        if (auto image = OSCToolbarButton::buildDragItem(*button, kind))
            drag->setPixmap(image->image);
        drag->exec(Qt::CopyAction);
    };
    OSCToolbarButton::setStyle(*button, kind, false);
    column->addWidget(button, 0, Qt::AlignHCenter);
    auto* label = new QLabel(QString::fromStdString(preference::localizedDescription(kind)));
    column->addWidget(label, 0, Qt::AlignHCenter);
    return item;
}

}  // namespace

PrefOSCToolbarSettingsSheetController::PrefOSCToolbarSettingsSheetController(QWidget* parent)
    : QDialog(parent) {
    setObjectName("PrefOSCToolbarSettingsSheet");
    setWindowModality(Qt::WindowModal);
    auto* column = new QVBoxLayout(this);
    column->addWidget(new QLabel(text("osc_toolbar.sheet.drag_hint",
                                      "Drag buttons into the toolbar below. Drag a button out of "
                                      "the toolbar to remove it.")));
    auto* available = new QWidget();
    available->setObjectName("PrefOSCToolbarAvailableItemsView");
    auto* availableRow = new QHBoxLayout(available);
    for (Button kind : kAllKinds) availableRow->addWidget(availableItem(kind, available));
    availableRow->addStretch(1);
    column->addWidget(available);

    // Each change in the row overwrites currentButtonTypes at once, before OK or Cancel is
    // pressed, so the dialog's result decides whether the list may be used.
    currentItemsView_ = new PrefOSCToolbarCurrentItemsView(
        [this](const std::vector<Button>& items) { currentButtonTypes = items; });
    column->addWidget(currentItemsView_);

    auto* buttons = new QHBoxLayout();
    auto* restore = new QPushButton(text("osc_toolbar.sheet.restore_default", "Restore Default"));
    restore->setObjectName("RestoreDefaultButton");
    QObject::connect(restore, &QPushButton::clicked, this,
                     [this] { restoreDefaultButtonAction(); });
    buttons->addWidget(restore);
    buttons->addStretch(1);
    auto* cancel = new QPushButton(text("general.cancel", "Cancel"));
    QObject::connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(cancel);
    auto* ok = new QPushButton(text("general.ok", "OK"));
    ok->setDefault(true);
    QObject::connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addWidget(ok);
    column->addLayout(buttons);

    // initItems fills the row from currentButtonTypes, so the stored list has to be in place
    // first.
    currentButtonTypes = ToolbarItemsModel::storedButtons();
    initItems();
}

void PrefOSCToolbarSettingsSheetController::initItems() {
    currentItemsView_->initItems(currentButtonTypes);
}

// Replaces the working list and the row only; the stored buttons are not written here.
void PrefOSCToolbarSettingsSheetController::restoreDefaultButtonAction() {
    currentButtonTypes = ToolbarItemsModel::defaultButtons();
    initItems();
}

PrefOSCToolbarCurrentItemsView::PrefOSCToolbarCurrentItemsView(
    std::function<void(const std::vector<Button>&)> updated, QWidget* parent)
    : QWidget(parent), updated_(std::move(updated)) {
    setObjectName("PrefOSCToolbarCurrentItemsView");
    setAcceptDrops(true);
    // Keeps an empty row tall enough to drop a button into.
    setMinimumHeight(40);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
    row_ = new QHBoxLayout(this);
    row_->setSpacing(0);
    row_->addStretch(1);
    // The placeholder is a child of the row but joins its layout only during a drag. It is hidden
    // explicitly, as it would otherwise appear together with its parent.
    placeholder_ = new QWidget(this);
    placeholder_->setFixedSize(ToolbarItemsModel::slotWidth, ToolbarItemsModel::slotWidth);
    placeholder_->hide();
}

void PrefOSCToolbarCurrentItemsView::initItems(const std::vector<Button>& items) {
    items_ = items;
    removePlaceholder();
    // buttons() returns a separate list, so the layout can be changed during the loop.
    for (QAbstractButton* button : buttons()) {
        row_->removeWidget(button);
        button->deleteLater();
        // deleteLater destroys the button only once control is back in the event loop; dropping
        // the parent takes it off the row now.
        button->setParent(nullptr);
    }
    for (Button kind : items_) row_->addWidget(makeButton(kind));
}

// Returns the buttons in layout order. The cast skips both the stretch, which has no widget, and
// the placeholder, which is a plain QWidget.
std::vector<QAbstractButton*> PrefOSCToolbarCurrentItemsView::buttons() const {
    std::vector<QAbstractButton*> result;
    for (int index = 0; index < row_->count(); ++index) {
        if (auto* button = qobject_cast<QAbstractButton*>(row_->itemAt(index)->widget())) {
            result.push_back(button);
        }
    }
    return result;
}

// The button has no parent yet; adding it to the row's layout gives it one.
QAbstractButton* PrefOSCToolbarCurrentItemsView::makeButton(Button kind) {
    auto* button = new DragButton();
    button->startDrag = [this, button] { startDrag(button); };
    OSCToolbarButton::setStyle(*button, kind, false);
    return button;
}

void PrefOSCToolbarCurrentItemsView::startDrag(QAbstractButton* button) {
    // A button with an unknown tag or no drag image is left alone, before anything in the row has
    // changed.
    const auto kind = ToolbarItemsModel::button(OSCToolbarButton::tag(*button));
    if (!kind) return;
    const auto image = OSCToolbarButton::buildDragItem(*button, *kind);
    if (!image) return;
    // Set before exec because dropEvent runs during it and clears this pointer when it takes the
    // button back.
    itemBeingDragged_ = button;
    auto* drag = new QDrag(this);
    auto* data = new QMimeData();
    data->setData(PrefOSCToolbarSettingsSheetController::currentType, encode(*kind));
    drag->setMimeData(data);
    drag->setPixmap(image->image);
    // The position is read before the button leaves the layout, so the placeholder opens the gap
    // exactly where the button was.
    const int index = row_->indexOf(button);
    row_->removeWidget(button);
    button->hide();
    row_->insertWidget(index, placeholder_);
    placeholder_->show();
    const Qt::DropAction action = drag->exec(Qt::MoveAction);
    removePlaceholder();
    // A drop in the row has already cleared itemBeingDragged_, so a pointer still set here marks a
    // button that was not put back. It is deleted later, not at once, because this code runs
    // inside that button's own mouse press handler.
    if (action != Qt::MoveAction && itemBeingDragged_) {
        // Dropped where nothing takes it, or cancelled: the button goes.
        itemBeingDragged_->deleteLater();
        itemBeingDragged_->setParent(nullptr);
        itemBeingDragged_ = nullptr;
        updateItems();
    }
}

// A new button must also be acceptable beside the kinds already in items_, while one from the row
// is judged by its format alone since it adds nothing.
bool PrefOSCToolbarCurrentItemsView::accepts(const QMimeData& data) const {
    if (const auto raw = decode(data, PrefOSCToolbarSettingsSheetController::availableType)) {
        return ToolbarItemsModel::acceptsNew(items_, *raw);
    }
    return data.hasFormat(PrefOSCToolbarSettingsSheetController::currentType);
}

void PrefOSCToolbarCurrentItemsView::dragEnterEvent(QDragEnterEvent* event) {
    if (accepts(*event->mimeData())) return event->acceptProposedAction();
    event->ignore();
}

void PrefOSCToolbarCurrentItemsView::dragMoveEvent(QDragMoveEvent* event) {
    if (!accepts(*event->mimeData())) return event->ignore();
    event->acceptProposedAction();
    showPlaceholderAt(event->position().x());
}

void PrefOSCToolbarCurrentItemsView::dragLeaveEvent(QDragLeaveEvent*) {
    // While one of the row's own buttons is dragged outside, the gap stays open; startDrag closes
    // it when the drag ends.
    if (!itemBeingDragged_) removePlaceholder();
}

void PrefOSCToolbarCurrentItemsView::dropEvent(QDropEvent* event) {
    const double x = event->position().x();
    if (const auto raw =
            decode(*event->mimeData(), PrefOSCToolbarSettingsSheetController::availableType)) {
        if (dropNew(*raw, x)) return event->acceptProposedAction();
    } else if (event->mimeData()->hasFormat(PrefOSCToolbarSettingsSheetController::currentType) &&
               itemBeingDragged_) {
        // The placeholder must leave the layout before the insert. With it at position 1, a drop
        // at slot 1 would insert at position 2 and land before the first button instead of after
        // it.
        removePlaceholder();
        const std::size_t index = ToolbarItemsModel::dropIndex(width(), x, viewCount());
        row_->insertWidget(static_cast<int>(index) + 1, itemBeingDragged_);
        itemBeingDragged_->show();
        itemBeingDragged_ = nullptr;
        updateItems();
        // The proposed action is the move that startDrag offered, so exec reports MoveAction
        // there.
        return event->acceptProposedAction();
    }
    removePlaceholder();
    event->ignore();
}

bool PrefOSCToolbarCurrentItemsView::dropNew(std::int64_t rawValue, double x) {
    removePlaceholder();
    // Checked again because dropNew can be called without a drag. The insert below dereferences
    // the looked-up kind, so it relies on this test to refuse numbers that name no button.
    if (!ToolbarItemsModel::acceptsNew(items_, rawValue)) return false;
    const std::size_t index = ToolbarItemsModel::dropIndex(width(), x, viewCount());
    // Index 0 of the layout is the stretch that right-aligns the row.
    row_->insertWidget(static_cast<int>(index) + 1,
                       makeButton(*ToolbarItemsModel::button(rawValue)));
    updateItems();
    return true;
}

// The button is taken out before the slot is worked out, as in a real drag: of three buttons two
// remain, and viewCount adds the moving one back to give 3. An index past the end does nothing.
void PrefOSCToolbarCurrentItemsView::moveItem(std::size_t from, double x) {
    auto all = buttons();
    if (from >= all.size()) return;
    QAbstractButton* button = all[from];
    row_->removeWidget(button);
    const std::size_t index = ToolbarItemsModel::dropIndex(width(), x, viewCount());
    row_->insertWidget(static_cast<int>(index) + 1, button);
    updateItems();
}

// An index past the end does nothing and does not call back.
void PrefOSCToolbarCurrentItemsView::removeItem(std::size_t index) {
    auto all = buttons();
    if (index >= all.size()) return;
    row_->removeWidget(all[index]);
    all[index]->deleteLater();
    all[index]->setParent(nullptr);
    updateItems();
}

// Rebuilds items_ from the buttons' tags, so it must run after each finished change to the layout;
// a stale items_ would mislead the acceptsNew checks.
void PrefOSCToolbarCurrentItemsView::updateItems() {
    items_.clear();
    for (QAbstractButton* button : buttons()) {
        if (auto kind = ToolbarItemsModel::button(OSCToolbarButton::tag(*button))) {
            items_.push_back(*kind);
        }
    }
    if (updated_) updated_(items_);
}

void PrefOSCToolbarCurrentItemsView::showPlaceholderAt(double x) {
    // Taken out first so that a repeated move event shifts the one placeholder and the index again
    // counts buttons only.
    removePlaceholder();
    const std::size_t index = ToolbarItemsModel::dropIndex(width(), x, viewCount());
    row_->insertWidget(static_cast<int>(index) + 1, placeholder_);
    placeholder_->show();
}

// May be called when the placeholder is not in the layout; it is then only hidden.
void PrefOSCToolbarCurrentItemsView::removePlaceholder() {
    if (row_->indexOf(placeholder_) >= 0) row_->removeWidget(placeholder_);
    placeholder_->hide();
}

// The row's buttons and the placeholder, which stands in the row while a
// drag is over it and so counts wherever a drop lands.
std::size_t PrefOSCToolbarCurrentItemsView::viewCount() const { return buttons().size() + 1; }

}  // namespace mirl
