#pragma once
// The application: one Store, the main window, and the screenshot mode.
namespace sorvana::ui {

// Runs the application with the process's arguments; answers the exit status.
int runApp(int argc, char** argv);

}  // namespace sorvana::ui
