#pragma once

// Runs the console: single-instance test, main window, start, event loop, shutdown. The
// application object must exist. Returns the exit code.
int RunProgram();
