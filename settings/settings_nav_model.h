#pragma once

#include <QIcon>
#include <QString>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace mirl {

// The settings sidebar's state: the panes' titles and images and which one
// is selected, and how the rows fall into headed sections.
class SettingsNavModel {
  public:
    struct Item {
        QString title;
        QIcon image;
    };
    // A header (empty for none) over the half-open range [begin, end).
    struct Section {
        std::string header;
        std::size_t begin = 0;
        std::size_t end = 0;
        bool operator==(const Section&) const = default;
    };

    explicit SettingsNavModel(std::vector<Item> items) : items_(std::move(items)) {}

    const std::vector<Item>& items() const { return items_; }
    std::size_t selected() const { return selected_; }
    void setSelected(std::size_t index);
    // Called after every change of the selection.
    std::function<void()> selectionChanged;

    // One headless section below eight panes; else PLAYBACK (0-3),
    // INTERFACE (4-6) and UTILITIES (7 on), by localisation key.
    static std::vector<Section> sections(std::size_t paneCount);

  private:
    std::vector<Item> items_;
    std::size_t selected_ = 0;
};

}  // namespace mirl
