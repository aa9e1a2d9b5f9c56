#pragma once

namespace base {

// Modules that both the launcher package and the client package carry have one implementation here;
// this says which package's copy a call stands for, where the copies differ.
enum class PackageCopy { Launcher, Client };

} // namespace base
