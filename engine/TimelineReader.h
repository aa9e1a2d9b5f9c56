#pragma once

// The timeline part of a layout file (internal to the loader; brings nlohmann/json).

#include "engine/LayoutFileRead.h"
#include "engine/Timeline.h"

#include <memory>
#include <set>
#include <string>

namespace engine::layoutfile {

// Reads a "timeline" object. `ids` are the node ids of the file: a track addressing any other id is a
// fault. Throws FormatError.
std::shared_ptr<const TimelineData> readTimeline(const Json& j, const std::set<int>& ids,
                                                 const std::string& file);

} // namespace engine::layoutfile
