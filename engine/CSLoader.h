#pragma once

#include "engine/Node.h"
#include "engine/Timeline.h"

#include <memory>
#include <string>

namespace engine {

// Loads layout files: JSON node trees with an optional timeline (the format is described in
// docs/layout-format.md). Files are found through the search paths; the client's ".csb" names are
// kept, the content is this JSON.
//
// - A missing or malformed file gives null and one log line naming the file and the fault.
// - A missing image, sheet or inlined file is logged; the node still exists with its declared size.
// - After loading, the layout pass has run once over the tree (percent sizes and positions resolved
//   against the declared sizes). Callers that resize the root run it again (doLayoutTree).
// - Every node gets its file id (NodeLayoutData::layoutId) and the root the file-root mark, so that a
//   timeline made from the same file binds to the tree when it is run on it.
class CSLoader {
public:
    static Node::Ptr createNode(const std::string& file);
    // The same from a text (`name` is used in log lines); inlined files are still read from disk.
    static Node::Ptr createNodeFromText(const std::string& text, const std::string& name);

    // A fresh timeline sharing the file's parsed frames. Null with a log line for a missing or
    // malformed file; a file without a timeline gives an empty timeline (length 0).
    static std::shared_ptr<ActionTimeline> createTimeline(const std::string& file);
    static std::shared_ptr<ActionTimeline> createTimelineFromText(const std::string& text,
                                                                  const std::string& name);
};

} // namespace engine
