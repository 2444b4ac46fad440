#pragma once

#include "system/Seam.h"

#include <functional>

// Thread priority of the calling thread from system.conf [Config].
namespace System::Process {

// Reads the key ("MainThreadPriority", "WorkerThreadPriority") as the system's priority number,
// by look-up only so that worker threads can call it while the UI thread reads the store; 0 or
// absent leaves the priority alone. Failures are logged and never reach the caller.
void SetThreadPriority(const char* key);

using PriorityLookup = std::function<int(const char* key)>;

// The setting service installs how a key is read when it is built and removes it when it goes;
// the default reads 0 for every key. The look-up may throw.
Seam<PriorityLookup>& priorityLookup();

} // namespace System::Process
