#pragma once

// Runs the console: single-instance test, main window, start, event loop, shutdown. The
// application object must exist. Returns the exit code: 0, or 1 when the configuration or the
// map package could not be written at the end. A termination signal ends it as a close does,
// from any state, without waiting for an operator.
int RunProgram();
