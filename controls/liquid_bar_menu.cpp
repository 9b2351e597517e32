/*
 * Turns the plain Item list from items() into a QMenu and hands a chosen row back to perform().
 * The list is computed once per build, so titles and enabled states are a snapshot, whereas a
 * triggered action works on the live model. present() builds the menu and places it over its
 * anchor.
 */
#include "controls/liquid_bar_menu.h"

#include <QWidgetAction>

#include "controls/liquid_bar_panels.h"
#include "controls/player_controls_model.h"
#include "foundation/ui/bar_symbol_painter.h"
#include "foundation/ui/plain_text.h"

namespace mirl::LiquidBarMenu {

QMenu* build(const std::shared_ptr<PlayerControlsModel>& model, Layout layout, QWidget* parent) {
    auto* menu = new QMenu(parent);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setObjectName("moreControlsMenu");
    // The action handlers hold the model weakly, so an open menu does not prolong its life and a
    // late trigger does nothing.
    const std::weak_ptr<PlayerControlsModel> weak = model;
    const QColor iconColor = menu->palette().color(QPalette::WindowText);
    for (const Item& item : items(*model, layout)) {
        switch (item.kind) {
            case Item::Kind::separator:
                menu->addSeparator();
                break;
            case Item::Kind::volumeRow: {
                auto* row = new QWidgetAction(menu);
                // QWidgetAction takes ownership of the row widget, which therefore goes away with
                // the menu.
                row->setDefaultWidget(LiquidBarPanels::volumeMenuRow(model));
                menu->addAction(row);
                break;
            }
            case Item::Kind::label: {
                QAction* label = menu->addAction(QString::fromStdString(item.title));
                label->setEnabled(false);
                break;
            }
            case Item::Kind::action: {
                const QString title = QString::fromStdString(item.title);
                QAction* action = menu->addAction(
                    QIcon(BarSymbolPainter::pixmap(item.symbol, 32, iconColor)), title);
                action->setEnabled(item.enabled);
                action->setToolTip(plainToolTip(title));
                // item.action is copied into the closure because the item list is destroyed when
                // the loop ends, long before a click.
                QObject::connect(action, &QAction::triggered, menu, [weak, what = item.action] {
                    if (auto strong = weak.lock()) perform(*strong, what);
                });
                break;
            }
        }
    }
    return menu;
}

void present(QWidget* anchor, const std::shared_ptr<PlayerControlsModel>& model, Layout layout) {
    QMenu* menu = build(model, layout, anchor);
    const QSize size = menu->sizeHint();
    // popup() takes the top left corner, so the menu's height is needed first: a menu 200 high
    // starts 206 above the anchor's top edge, leaving a gap of 6.
    menu->popup(anchor->mapToGlobal(QPoint(0, -size.height() - 6)));
}

}  // namespace mirl::LiquidBarMenu
