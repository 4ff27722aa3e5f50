#include "app_dir.h"

std::string AppDir;
