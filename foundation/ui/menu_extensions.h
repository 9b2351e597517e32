#pragma once

#include <QAction>
#include <QMenu>
#include <QVariant>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// Menu items, table-column identifiers and drag types. Main thread only.
namespace mirl::MenuExtensions {

// The item's tag lives in this property of the action (-1 when none given).
constexpr const char* kTagProperty = "mirlTag";

// Appends an item: title, optional action, tag, represented object, check
// state, enabled flag and, for a list of image names, the first image found.
QAction* addItem(QMenu* menu, const std::string& withTitle,
                 const std::optional<std::vector<std::string>>& image = std::nullopt,
                 std::function<void()> action = {}, std::optional<int> tag = std::nullopt,
                 const QVariant& obj = {}, bool stateOn = false, bool enabled = true);
int tag(const QAction* item);

// Drag types accepted besides the standard URL list.
inline constexpr const char* kPasteboardTypeNSURL = "NSURL";
inline constexpr const char* kPasteboardTypeNSFilenames = "NSFilenamesPboardType";
// Columns of the quick settings panel's track tables.
inline constexpr const char* kIdentifierIsChosen = "IsChosen";
inline constexpr const char* kIdentifierTrackId = "TrackId";
inline constexpr const char* kIdentifierTrackName = "TrackName";

}  // namespace mirl::MenuExtensions
