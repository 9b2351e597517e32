/*
 * Builds menu actions and reads back the tag that addItem stores on them as a dynamic property.
 */
#include "foundation/ui/menu_extensions.h"

#include "foundation/ui/image_extensions.h"

namespace mirl::MenuExtensions {

QAction* addItem(QMenu* menu, const std::string& withTitle,
                 const std::optional<std::vector<std::string>>& image, std::function<void()> action,
                 std::optional<int> tagValue, const QVariant& obj, bool stateOn, bool enabled) {
    auto* item = new QAction(QString::fromStdString(withTitle), menu);
    item->setProperty(kTagProperty, tagValue.value_or(-1));
    item->setData(obj);
    // Only a checkable action can be checked, so this comes before setChecked.
    item->setCheckable(stateOn);
    item->setChecked(stateOn);
    item->setEnabled(enabled);
    if (image) {
        if (auto icon = ImageExtensions::findSFSymbol(*image)) item->setIcon(*icon);
    }
    if (action) QObject::connect(item, &QAction::triggered, item, [action] { action(); });
    menu->addAction(item);
    return item;
}

int tag(const QAction* item) {
    QVariant value = item->property(kTagProperty);
    // An action that never got the property reads as -1, just like one added without a tag.
    return value.isValid() ? value.toInt() : -1;
}

}  // namespace mirl::MenuExtensions
