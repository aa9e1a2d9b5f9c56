#pragma once

#include <functional>

namespace engine {

// A small fixed pool of background threads for blocking work (file reads, image decoding, unpacking).
// A job reports back by posting to Completions; it never touches the node tree itself.
void runInBackground(std::function<void()> job);

// Blocks until every job queued so far has finished (tests and orderly shutdown).
void waitForBackgroundJobs();

} // namespace engine
