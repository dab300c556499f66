#include "commands/app_version.hpp"
