namespace System { int probeHarness() { return 0; } }
