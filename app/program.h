#pragma once
// korvane's start as main runs it: the application object, the first start, the login and the main
// window, until the program ends. Its own function so that a test can start the program as it is.

namespace kv {

int runKorvane(int &argc, char **argv);

} // namespace kv
