// The game binary: everything it does is app::run_binary, so that tests can run it too.
#include <iostream>

#include "app/cli.hpp"

int main(int argc, char** argv) { return app::run_binary(argc, argv, std::cout, std::cerr); }
