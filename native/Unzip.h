#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace native {

// Unpacks the archive into the folder on a background thread; the result (1 when every entry was
// written, else 0 with the reason logged) comes back on the main thread. Every entry is checked before
// anything is written (see ArchiveCheck.h). The archive unpacks into a staging folder inside the target;
// only when all of it was written are the entries moved into the target (folders made, existing files
// overwritten). On failure the target is left as it was.
void unZipAsync(const std::string& archive, const std::string& folder, std::function<void(int result)> fn);

// The same work, blocking the calling thread. Gives true on success.
bool unzipArchive(const std::string& archive, const std::string& folder);

// Removes the staging folders that unpacks cut short by the end of the process left anywhere under the
// folder. Run at start, before anything is unpacked.
void clearStaleStaging(const std::string& folder);

// Cap on the total unpacked size of one archive (default 1 GiB).
void setUnzipSizeCap(uint64_t bytes);
uint64_t unzipSizeCap();

} // namespace native
