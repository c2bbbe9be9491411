// The main window and the program's start-up.
#pragma once

/// Runs the window program: creates the application and the long-lived windows, and returns
/// the exit status.
int RunelMain(int argc, char** argv);
