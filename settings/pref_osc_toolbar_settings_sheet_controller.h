#pragma once

#include <QDialog>
#include <QPointer>
#include <vector>

#include "settings/toolbar_items_model.h"

class QAbstractButton;
class QHBoxLayout;
class QMimeData;

namespace mirl {

class PrefOSCToolbarCurrentItemsView;

// The sheet that rearranges the control bar's toolbar buttons: the
// available kinds above, dragged (copied) into the current row below, whose
// buttons are reordered by dragging and removed by dragging them out. The
// result stays in currentButtonTypes; the Interface pane stores it on OK.
class PrefOSCToolbarSettingsSheetController : public QDialog {
  public:
    static constexpr const char* availableType =
        "com.quorvant.mirl.mirlOSCAvailableToolbarButtonType";
    static constexpr const char* currentType = "com.quorvant.mirl.mirlOSCCurrentToolbarButtonType";

    explicit PrefOSCToolbarSettingsSheetController(QWidget* parent = nullptr);

    std::vector<ToolbarItemsModel::Button> currentButtonTypes;

    PrefOSCToolbarCurrentItemsView& currentItemsView() const { return *currentItemsView_; }
    // Refills the current row from currentButtonTypes.
    void initItems();
    void restoreDefaultButtonAction();

  private:
    PrefOSCToolbarCurrentItemsView* currentItemsView_ = nullptr;
};

// The current row: right-aligned buttons, a drop target for both kinds of
// drag, and the source of the drags that move or remove its buttons.
class PrefOSCToolbarCurrentItemsView : public QWidget {
  public:
    explicit PrefOSCToolbarCurrentItemsView(
        std::function<void(const std::vector<ToolbarItemsModel::Button>&)> updated,
        QWidget* parent = nullptr);

    const std::vector<ToolbarItemsModel::Button>& items() const { return items_; }
    void initItems(const std::vector<ToolbarItemsModel::Button>& items);
    // Takes a new button at the slot under x (row coordinates), as a drop
    // from the available row does; false when it is refused.
    bool dropNew(std::int64_t rawValue, double x);
    // Moves the button at `from` to the slot under x, as a drag in the row.
    void moveItem(std::size_t from, double x);
    // Takes the button at `index` out, as a drag out of the row does.
    void removeItem(std::size_t index);
    std::vector<QAbstractButton*> buttons() const;

  protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    bool accepts(const QMimeData& data) const;
    QAbstractButton* makeButton(ToolbarItemsModel::Button kind);
    void startDrag(QAbstractButton* button);
    void updateItems();
    void showPlaceholderAt(double x);
    void removePlaceholder();
    std::size_t viewCount() const;

    std::function<void(const std::vector<ToolbarItemsModel::Button>&)> updated_;
    std::vector<ToolbarItemsModel::Button> items_;
    QHBoxLayout* row_ = nullptr;
    QWidget* placeholder_ = nullptr;
    QPointer<QAbstractButton> itemBeingDragged_;
};

}  // namespace mirl
