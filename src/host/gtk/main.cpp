#include "host/gtk/application.hpp"

int main(int argc, char **argv) {
  meme::host::run_application(argc, argv);
}
