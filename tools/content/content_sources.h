// Reads all four content sources into the images the viewer is built with.
#pragma once

#include <string>

#include "content_images.h"

struct ContentSourcePaths {
  std::string Font, Panel, Info, Credits;
};

// Stops at the first fault; `error` is then one line "FILE:LINE:COLUMN: problem".
bool ReadContentSources(const ContentSourcePaths& paths, ContentImages& images, std::string& error);
