#pragma once

#include <functional>
#include <optional>

#include "foundation/playback_color.h"
#include "platform/defaults/value.h"

namespace mirl {

// Converts settings written by earlier versions into their current form, at
// every launch, after the defaults are registered: archived subtitle colours
// become colour strings, toolbar entries that no longer exist are dropped,
// and click actions stored in the old numbering are renumbered once. Running
// it again changes nothing more.
class LegacyMigration {
  public:
    // Turns an archived legacy colour into its components, or nothing when
    // the data is no readable colour.
    using LegacyColorDecoder =
        std::function<std::optional<PlaybackColor>(const platform::defaults::Value::Bytes&)>;

    // With the reader of the old archive format.
    LegacyMigration();
    explicit LegacyMigration(LegacyColorDecoder decoder);

    // The instance the launch uses.
    static LegacyMigration& shared();

    void migrateLegacyPreferences();

  private:
    void migrateRemovedUIControlPreferences();
    void migrateMouseClickNumbering();

    LegacyColorDecoder decoder_;
};

}  // namespace mirl
