#pragma once

// Thread priority of the calling thread from system.conf [Config].
namespace System::Process {

// Reads the key ("MainThreadPriority", "WorkerThreadPriority") as the system's priority number,
// by look-up only so that worker threads can call it while the UI thread reads the store; 0 or
// absent leaves the priority alone. Failures are logged and never reach the caller.
void SetThreadPriority(const char* key);

} // namespace System::Process
