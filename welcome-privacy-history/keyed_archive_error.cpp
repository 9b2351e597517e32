/*
 * Maps each error code to one fixed English sentence; the empty string after the switch is reached
 * only when the stored code is none of the four named values.
 */
#include "welcome-privacy-history/keyed_archive_error.h"

namespace mirl {

std::string KeyedArchiveError::description() const {
    switch (code_) {
        case Code::notAPropertyList:
            return "The data is not a binary property list.";
        case Code::notAKeyedArchive:
            return "The property list is not a keyed archive.";
        case Code::missingRoot:
            return "The keyed archive has no root object.";
        case Code::badReference:
            return "The keyed archive refers to an object it does not hold.";
    }
    return {};
}

}  // namespace mirl
